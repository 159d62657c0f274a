/*
 * Pins the text format of the call log and the ways of selecting lines from it, which other tests
 * rely on when they compare recorded calls. A call becomes one line through text(), with its
 * string arguments already quoted by Quote or QuoteData. The log then picks lines by kind, area,
 * window or position. DiffLines and SameLines turn two such lists into a readable failure message.
 */
#include "platform/sim/call_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/expect_lines.h"

namespace kestavo::sim {
namespace {

TEST(CallLogTest, CallsPrintAsOneLineEach) {
  struct Row {
    Call call;
    const char* expected;
  };
  // The window number in the third field is not printed by itself; 1002 appears because it is also
  // the first argument. An empty result leaves out the equals sign, and an error number prints as
  // "raises" instead.
  const Row rows[] = {
      {{Area::kWindows, "FindWindowExA", 1002, {"1002", "0", Quote("QWidget"), Quote("Search")}, "1005"},
       R"(FindWindowExA(1002, 0, "QWidget", "Search") = 1005)"},
      {{Area::kWindows, "keybd_event", 0, {"0x11", "0", "0x2", "0"}},
       "keybd_event(0x11, 0, 0x2, 0)"},
      {{Area::kClock, "PumpMessages", 0, {}}, "PumpMessages()"},
      {{Area::kProcesses, "Shell", 0, {Quote(""), "0"}, "", kErrInvalidCall},
       R"(Shell("", 0) raises 5)"},
      {{Area::kFiles, "AppendFile", 0, {Quote(R"(C:\kestavo.txt)"), QuoteData("startge\r\n")}},
       R"(AppendFile("C:\kestavo.txt", "startge\r\n"))"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.call.text(), row.expected);
}

TEST(CallLogTest, QuotingEscapesWhatWouldBreakALine) {
  struct Row {
    std::string in;
    std::string expected;
  };
  // Backslashes stay single so that paths remain readable. The string with an embedded NUL is
  // given its length, 5, because a plain literal would stop after "a".
  const Row rows[] = {
      {"plain", R"("plain")"},
      {R"(C:\Program Files\)", R"("C:\Program Files\")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {std::string("a\0b\x1f\t", 5), R"("a\x00b\x1f\t")"},
      {"\xe4", "\"\xe4\""},  // ANSI bytes stay as they are
  };
  for (const Row& row : rows) EXPECT_EQ(Quote(row.in), row.expected) << row.expected;
  EXPECT_EQ(QuoteData(std::string(64, 'x')), Quote(std::string(64, 'x')));
  // Data of 64 bytes is still quoted whole; from 65 on only the size is logged.
  EXPECT_EQ(QuoteData(std::string(65, 'x')), "65 bytes");
  EXPECT_EQ(Hex(0), "0");
  EXPECT_EQ(Hex32(-1), "0xffffffff");
  EXPECT_EQ(Number(0.1), "0.1");
}

TEST(CallLogTest, FiltersByKindAreaWindowAndMark) {
  CallLog log;
  log.add({Area::kWindows, "FindWindowA", 0, {"NULL", Quote("Drivolan")}, "1001"});
  log.add({Area::kRegistry, "RegCloseKey", 0, {"0x100"}, "0"});
  log.add({Area::kWindows, "ShowWindow", 1003, {"1003", "5"}, "0"});
  // The mark is the log's size, here 3, so lines_since returns the fourth and fifth calls.
  const std::size_t mark = log.size();
  log.add({Area::kWindows, "PostMessageA", 1003, {"1003", "0x10", "0", "0"}, "1"});
  log.add({Area::kClock, "Sleep", 0, {"50"}});

  EXPECT_EQ(log.lines({"ShowWindow", "Sleep"}),
            (std::vector<std::string>{"ShowWindow(1003, 5) = 0", "Sleep(50)"}));
  EXPECT_EQ(log.lines(Area::kRegistry), (std::vector<std::string>{"RegCloseKey(0x100) = 0"}));
  // The window field decides here, so FindWindowA, recorded with window 0, is absent.
  EXPECT_EQ(log.lines_on(1003), (std::vector<std::string>{"ShowWindow(1003, 5) = 0",
                                                          "PostMessageA(1003, 0x10, 0, 0) = 1"}));
  EXPECT_EQ(log.lines_since(mark),
            (std::vector<std::string>{"PostMessageA(1003, 0x10, 0, 0) = 1", "Sleep(50)"}));
  EXPECT_EQ(log.count(Area::kWindows), 3u);
  EXPECT_EQ(log.count("Sleep"), 1u);
  EXPECT_EQ(log.count(Area::kFiles), 0u);
  log.clear();
  EXPECT_TRUE(log.lines().empty());
}

TEST(CallLogTest, DiffShowsWhatIsMissingAndWhatIsExtra) {
  EXPECT_EQ(DiffLines({"a", "b"}, {"a", "b"}), "");
  // Lines found only in the first list get a minus and those only in the second a plus. After the
  // b/x mismatch, c and d line up again as common lines.
  EXPECT_EQ(DiffLines({"a", "b", "c", "d"}, {"a", "x", "c", "d", "e"}),
            "  a\n- b\n+ x\n  c\n  d\n+ e\n");
  EXPECT_EQ(DiffLines({"a"}, {}), "- a\n");
  const std::vector<std::string> head{"h1", "h2"};
  const std::vector<std::string> tail{"t1"};
  EXPECT_EQ(Concat({head, tail}), (std::vector<std::string>{"h1", "h2", "t1"}));

  // SameLines takes the actual lines before the expected ones, yet its message puts the expected
  // line first with a minus, so 1000 is the minus line and 0 the plus line.
  const auto result = SameLines("actual", "kExpected", {"SetParent(1, 2) = 0"},
                                {"SetParent(1, 2) = 1000"});
  ASSERT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("- SetParent(1, 2) = 1000\n+ SetParent(1, 2) = 0"),
            std::string::npos)
      << result.message();
}

}  // namespace
}  // namespace kestavo::sim
