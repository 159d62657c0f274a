/*
 * Covers the zoom table from text to use: ParseZoomTable turns a file's content into rows of
 * threshold and range, LoadZoomTable finds and reads the file in the extension folder and stores
 * the rows in the shared state, and ZoomRangeForSpeed picks a range from them. Most tests are
 * tables of named rows, and the name is printed when a row fails. The loading tests run on a
 * simulated desktop, whose call log and fault switches show which file calls were made and what
 * happens when one fails.
 */
#include "camera/zoom_table.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/context.h"
#include "core/log.h"
#include "core/shared_state.h"
#include "platform/sim/desktop.h"
#include "sim_apps/rig.h"
#include "support/expect_lines.h"

namespace kestavo::camera {
namespace {

using Rows = std::vector<ZoomRow>;

// The table that stands when a file gives no data line or cannot be read: 300 at every speed.
const Rows kDefault = {{0, 300}};
const Rows kTownTable = {{0, 300}, {30, 600}, {50, 900}};

struct ParseRow {
  const char* name;
  std::string content;
  Rows expected;
};

void ExpectRows(const std::vector<ParseRow>& table) {
  for (const ParseRow& row : table) {
    EXPECT_EQ(ParseZoomTable(row.content), row.expected) << "row: " << row.name;
  }
}

TEST(ParseZoomTableTest, LineKinds) {
  // Only the first character of a line makes it a comment. " /30=600" starts with a blank, so it
  // is data, and its threshold "/30" has no leading number and reads 0. Blanks and tabs inside a
  // number are skipped, so "4 5" is 45. The NUL case passes its length of 9 because a plain
  // literal would end at the NUL, and "\xE9" stands apart from "600" because the digits would
  // otherwise join the hexadecimal escape.
  ExpectRows({
      {"empty file", "", kDefault},
      {"example of five lines", "// town\r\n0=300\r\n30=600\r\n50 = 900\r\n90=950\r\n",
       {{0, 300}, {30, 600}, {50, 900}, {90, 950}}},
      {"comments and blank lines only", "// town\r\n\r\n/5=1\r\n   \r\n", kDefault},
      {"one data line replaces the default", "30=600\r\n", {{30, 600}}},
      {"slash first is a comment", "/30=600\r\n", kDefault},
      {"blank before slash is data", " /30=600\r\n", {{0, 600}}},
      {"further equals signs ignored", "60=800=900\r\n", {{60, 800}}},
      {"texts without numbers", "abc=x\r\n", {{0, 0}}},
      {"line without equals skipped", "abc\r\n5=6\r\n", {{5, 6}}},
      {"blanks inside numbers", "4 5=6 00\r\n", {{45, 600}}},
      {"tabs ignored", "\t30\t=\t600\t\r\n", {{30, 600}}},
      {"empty range reads 0", "5=\r\n", {{5, 0}}},
      {"equals sign alone", "=\r\n", {{0, 0}}},
      {"file order kept, falling and repeated", "90=1\r\n30=2\r\n30=3\r\n0=4\r\n",
       {{90, 1}, {30, 2}, {30, 3}, {0, 4}}},
      {"comment between data lines", "0=300\r\n/ fast\r\n90=950\r\n", {{0, 300}, {90, 950}}},
      {"NUL byte ends a number", std::string("3\0" "9=600\r\n", 9), {{3, 600}}},
      {"bytes above 127 end a number", "7\xB0=\xE9" "600\r\n", {{7, 0}}},
  });
}

TEST(ParseZoomTableTest, NumberConversion) {
  // Ties go to the even neighbour: 12.5 gives 12, 13.5 gives 14, and both 700.5 and 699.5 give
  // 700. &O1130 is 512 + 64 + 24 = 600. Four hexadecimal digits are read as a signed 16-bit
  // number, so &HFFFF is -1 and not 65535.
  ExpectRows({
      {"halves to even", "12.5=700.5\r\n13.5=699.5\r\n", {{12, 700}, {14, 700}}},
      {"negative values", "-5=-300\r\n", {{-5, -300}}},
      {"exponent", "1e1=2.5E2\r\n", {{10, 250}}},
      {"hexadecimal and octal", "&H1E=&O1130\r\n", {{30, 600}}},
      {"hexadecimal 16- and 32-bit minus one", "&HFFFF=&HFFFFFFFF\r\n", {{-1, -1}}},
      {"32-bit limits fit", "2147483647=-2147483648\r\n", {{2147483647, INT32_MIN}}},
      {"tie at the 32-bit minimum fits", "-2147483648.5=1\r\n", {{INT32_MIN, 1}}},
  });
}

TEST(ParseZoomTableTest, ValuesBeyond32BitsKeepTheCell) {
  // A cell whose value does not fit keeps what its row started with: 0 and 300 in row 0, 0 and 0
  // in a later row. So "30=2147483648" gives {30, 300} when it comes first, while "30=1e99" gives
  // {30, 0} as a second line. Rounding comes before the range check, which is why 2147483647.5 is
  // already too large.
  ExpectRows({
      {"threshold of row 0 keeps 0", "2147483648=600\r\n", {{0, 600}}},
      {"range of row 0 keeps 300", "30=2147483648\r\n", {{30, 300}}},
      {"rounding up beyond 32 bits", "30=2147483647.5\r\n", {{30, 300}}},
      {"hexadecimal beyond 32 bits", "&H100000000=5\r\n", {{0, 5}}},
      {"range of a later row keeps 0", "0=300\r\n30=1e99\r\n", {{0, 300}, {30, 0}}},
      {"threshold of a later row keeps 0", "0=300\r\n-1e99=600\r\n", {{0, 300}, {0, 600}}},
      {"overflowing line alone leaves the default row", "1e99=1e99\r\n", kDefault},
      {"overflowing line still counts as a row", "1e99=1e99\r\n50=900\r\n",
       {{0, 300}, {50, 900}}},
  });
}

TEST(ParseZoomTableTest, LineEnds) {
  // CR LF is one line end, but LF CR is two with an empty line between them, which is skipped. In
  // "1=2\n=3" the second line has an empty threshold that reads 0, so it gives {0, 3}.
  ExpectRows({
      {"CR LF", "0=300\r\n30=600\r\n", {{0, 300}, {30, 600}}},
      {"lone LF", "0=300\n30=600\n", {{0, 300}, {30, 600}}},
      {"lone CR", "0=300\r30=600\r", {{0, 300}, {30, 600}}},
      {"mixed", "0=1\r\n1=2\n2=3\r3=4", {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
      {"LF CR is two line ends", "0=1\n\r1=2\n\r", {{0, 1}, {1, 2}}},
      {"no line end after the last line", "0=300\r\n30=600", {{0, 300}, {30, 600}}},
      {"comment after a lone CR", "1=2\r/3=4\r5=6", {{1, 2}, {5, 6}}},
      {"comment after a lone LF", "1=2\n/3=4\n5=6", {{1, 2}, {5, 6}}},
      {"second equals sign on the next line is not the end", "1=2\n=3", {{1, 2}, {0, 3}}},
  });
}

TEST(ParseZoomTableTest, HugeInputsInOnePass) {
  // Work that grows with the square of these sizes would not end within the timeout.
  const std::size_t kMega = 1 << 20;
  ExpectRows({
      {"range of a megabyte of digits", "30=" + std::string(kMega, '9') + "\r\n", {{30, 300}}},
      {"megabyte of blanks before a line", std::string(kMega, ' ') + "30=600", {{30, 600}}},
      {"megabyte without equals", std::string(kMega, 'x'), kDefault},
      {"megabyte of equals signs", std::string(kMega, '='), {{0, 0}}},
      {"megabyte of line ends", std::string(kMega, '\n'), kDefault},
      {"megabyte of slashes", std::string(kMega, '/'), kDefault},
  });

  std::string one_line;  // a file without line ends is one line
  // 262144 repeats on one line; only the first pair counts, as the further equals signs are
  // ignored.
  for (std::size_t i = 0; i < kMega / 4; ++i) one_line += "1=2=";
  EXPECT_EQ(ParseZoomTable(one_line), (Rows{{1, 2}}));

  std::string many_lines;
  const int kLines = 200000;
  for (int i = 0; i < kLines; ++i) {
    // Thresholds rise while ranges fall, so swapped cells or a shifted row would show. Even lines
    // end in LF and odd ones in CR LF.
    many_lines += std::to_string(i) + "=" + std::to_string(kLines - i) + (i % 2 ? "\r\n" : "\n");
  }
  const Rows rows = ParseZoomTable(many_lines);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i) {
    // Fatal, so one shifted row does not print up to 200000 failures.
    ASSERT_EQ(rows[static_cast<std::size_t>(i)], (ZoomRow{i, kLines - i})) << "line " << i;
  }
}

// ---- Loading from the extension folder, on the simulated desktop ----

constexpr char kFolder[] = "C:\\Car PC\\Kestavo";
constexpr char kZooms[] = "C:\\Car PC\\Kestavo\\Zooms.ini";
constexpr char kRoadZooms[] = "C:\\Car PC\\Kestavo\\RoadZooms.ini";
const std::string kExampleFile = "// town\r\n0=300\r\n30=600\r\n50 = 900\r\n90=950\r\n";
const Rows kExampleRows = {{0, 300}, {30, 600}, {50, 900}, {90, 950}};
// What an earlier load left; every load must discard it.
const Rows kEarlierTable = {{5, 55}, {6, 66}, {7, 77}};

// Starts each test with the extension folder set and an earlier table in the state, so a load that
// changes nothing cannot pass for one that gives the default.
class LoadZoomTableTest : public ::testing::Test {
 protected:
  LoadZoomTableTest() {
    desktop_.files().set_extension_folder(kFolder);
    state_.ZoomTable = kEarlierTable;
  }

  sim::SimFiles& files() { return desktop_.files(); }
  std::vector<std::string> file_calls() { return desktop_.log().lines(sim::Area::kFiles); }
  void Load(const std::string& name) { LoadZoomTable(ctx_, name); }

  // Declared before the references below, because members are initialised in this order and the
  // references bind to its parts.
  sim::Rig rig_;
  sim::Desktop& desktop_ = rig_.desktop;
  SharedState& state_ = rig_.state;
  Context& ctx_ = rig_.context;
};

TEST_F(LoadZoomTableTest, ReadsTheNamedFileOfTheExtensionFolder) {
  files().put(kZooms, kExampleFile);
  files().put("C:\\RoadZooms.ini", "1=2\r\n");  // not in the extension folder
  Load("Zooms.ini");
  EXPECT_EQ(state_.ZoomTable, kExampleRows);
  // The full list of file calls: the folder is asked for, the file is checked, then it is read
  // once.
  EXPECT_LINES(file_calls(),
               (std::vector<std::string>{
                   "ExtensionFolder() = \"C:\\Car PC\\Kestavo\"",
                   "NormalFileExists(\"C:\\Car PC\\Kestavo\\Zooms.ini\") = true",
                   "ReadFile(\"C:\\Car PC\\Kestavo\\Zooms.ini\", false) = \"" +
                       std::string("// town\\r\\n0=300\\r\\n30=600\\r\\n50 = 900\\r\\n90=950\\r\\n") +
                       "\"",
               }));

  Load("RoadZooms.ini");
  EXPECT_EQ(state_.ZoomTable, kDefault) << "C:\\RoadZooms.ini is not the extension's";
}

TEST_F(LoadZoomTableTest, NamesAreComparedWithoutRegardToCase) {
  files().put(kZooms, kExampleFile);
  Load("ZOOMS.INI");
  EXPECT_EQ(state_.ZoomTable, kExampleRows);
}

TEST_F(LoadZoomTableTest, MissingRoadZoomsAfterAnotherTableGivesTheDefault) {
  files().put(kZooms, kExampleFile);
  Load("Zooms.ini");
  ASSERT_EQ(state_.ZoomTable, kExampleRows);
  EXPECT_EQ(files().contents(kLogPath), std::nullopt) << "a file that is there logs nothing";
  Load("RoadZooms.ini");
  EXPECT_EQ(state_.ZoomTable, kDefault);
  // Two loads but one read: the count is still the one from Zooms.ini.
  EXPECT_EQ(desktop_.log().count("ReadFile"), 1u) << "a missing file is not opened";
  EXPECT_EQ(files().contents(kLogPath),
            "zooms: no file RoadZooms.ini in Kestavo's folder; the range is 300 m at every "
            "speed\r\n");
}

TEST_F(LoadZoomTableTest, AnyFailureLeavesTheDefaultRow) {
  struct Row {
    const char* name;
    std::function<void(sim::Desktop&)> scene;
  };
  // The scenes stop the load at different steps: some at the existence check, others at the read
  // of a file that is there, such as the locked one. In the last scene the read succeeds but
  // yields no data line.
  const std::vector<Row> rows = {
      {"missing file", [](sim::Desktop&) {}},
      {"hidden file counts as missing",
       [](sim::Desktop& d) {
         d.files().put(kRoadZooms, "30=600\r\n");
         d.files().set_hidden(kRoadZooms);
       }},
      {"system file counts as missing",
       [](sim::Desktop& d) {
         d.files().put(kRoadZooms, "30=600\r\n");
         d.files().set_system(kRoadZooms);
       }},
      {"folder of that name", [](sim::Desktop& d) { d.files().make_folder(kRoadZooms); }},
      {"file locked by another program",
       [](sim::Desktop& d) {
         d.files().put(kRoadZooms, "30=600\r\n");
         d.files().lock(kRoadZooms);
       }},
      {"read fails",
       [](sim::Desktop& d) {
         d.files().put(kRoadZooms, "30=600\r\n");
         d.faults().fail("ReadFile", 1);
       }},
      {"existence check fails",
       [](sim::Desktop& d) {
         d.files().put(kRoadZooms, "30=600\r\n");
         d.faults().fail("NormalFileExists", 1);
       }},
      {"extension folder removed", [](sim::Desktop& d) { d.files().remove(kFolder); }},
      {"file of comments and blank lines", [](sim::Desktop& d) {
         d.files().put(kRoadZooms, "// road\r\n\r\n   \r\n/90=950\r\n");
       }},
  };
  for (const Row& row : rows) {
    // A new rig for each row, so a lock or fault from one scene does not reach the next.
    sim::Rig scene;
    sim::Desktop& desktop = scene.desktop;
    desktop.files().set_extension_folder(kFolder);
    row.scene(desktop);
    SharedState& state = scene.state;
    state.ZoomTable = kEarlierTable;
    Context& ctx = scene.context;
    // The failure must not reach the caller, and the default row must replace the earlier table
    // even when nothing could be read.
    EXPECT_NO_THROW(LoadZoomTable(ctx, "RoadZooms.ini")) << "row: " << row.name;
    EXPECT_EQ(state.ZoomTable, kDefault) << "row: " << row.name;
  }
}

TEST_F(LoadZoomTableTest, FileWithLoneLineFeedsAndAHugeLine) {
  // The million digits overflow, so that later row keeps range 0, and the lines on both sides of
  // it are still read.
  files().put(kZooms, "0=300\n30=" + std::string(1 << 20, '7') + "\n50=900");
  Load("Zooms.ini");
  EXPECT_EQ(state_.ZoomTable, (Rows{{0, 300}, {30, 0}, {50, 900}}));
}

TEST(ZoomRangeForSpeedTest, LastQualifyingRowAfterRowZeroWins) {
  struct Row {
    const char* name;
    std::vector<ZoomRow> table;
    bool metric;
    double knots;
    std::int32_t expected;
  };
  // The speed in knots is converted first: 20 knots is 37.04 km/h, which passes 30 but not 50 and
  // gives 600. In mph it is 23.02, below 30, so row 0's 300 stays. Rows are taken in file order,
  // not by size: 40 knots is 74.08 km/h and passes both 50 and 30, and the row of 30 wins because
  // it comes last. NaN fails every comparison and so keeps row 0's range; an empty table gives 0.
  const std::vector<Row> rows = {
      {"0 knots", kTownTable, true, 0, 300},
      {"20 knots is 37.04 km/h", kTownTable, true, 20, 600},
      {"27 knots is 50.004 km/h", kTownTable, true, 27, 900},
      {"20 knots is 23.02 mph", kTownTable, false, 20, 300},
      {"threshold met exactly", {{5, 300}, {0, 600}}, false, 0, 600},
      {"29.98 km/h is below 30", kTownTable, true, 16.19, 300},
      {"falling order: the last qualifying row", {{0, 300}, {50, 900}, {30, 600}}, true, 40, 600},
      {"row 0's threshold is never compared", {{100, 300}, {200, 600}}, true, 1, 300},
      {"one row for every speed", {{30, 600}}, true, 1000, 600},
      {"negative speed", kTownTable, true, -50, 300},
      {"NaN compares with nothing", kTownTable, true, std::nan(""), 300},
      {"infinity passes every threshold", kTownTable, true, std::numeric_limits<double>::infinity(),
       900},
      {"empty table", {}, true, 20, 0},
  };
  for (const Row& row : rows) {
    SharedState state;
    state.ZoomTable = row.table;
    // The flag decides whether thresholds are compared with km/h or with mph; the table itself
    // carries no unit.
    state.MetricUnits = ToFlag(row.metric);
    EXPECT_EQ(ZoomRangeForSpeed(state, row.knots), row.expected) << "row: " << row.name;
  }
}

}  // namespace
}  // namespace kestavo::camera
