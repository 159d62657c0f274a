/*
 * Checks placeholder replacement in template text, first through ReplaceNoCase and then through
 * FillPlaceholders. The ReplaceNoCase tests compare against literal results, and the table test of
 * FillPlaceholders then takes ReplaceNoCase as its reference, so a failure in the first group can
 * also show up in the second. Large inputs with many matches or near matches guard the running
 * time of both functions.
 */
#include "kml/template.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestavo::kml {
namespace {

// The texts are std::string so that a row can hold a NUL byte, which needs the constructor with an
// explicit length.
struct Row {
  const char* name;
  std::string text;
  std::string placeholder;
  std::string replacement;
  std::string expected;
};

TEST(ReplaceNoCaseTest, EveryOccurrenceInAnyCase) {
  // Replaced text is not scanned again. In "[[T]T]" the match starts at index 1, so the output is
  // "[" + "[T]" + "T]", which again contains the placeholder and stays. In the NUL row the
  // expected literal is split because "\01" would be read as a single octal escape.
  const std::vector<Row> rows = {
      {"one", "<a>[GPSLAT]</a>", "[GPSLAT]", "48.5", "<a>48.5</a>"},
      {"every occurrence", "[X],[X];[X]", "[X]", "1", "1,1;1"},
      {"any case", "[gpslat] [GpsLat] [GPSLAT]", "[GPSLAT]", "5", "5 5 5"},
      {"placeholder given in lower case", "[GPSLAT]", "[gpslat]", "5", "5"},
      {"none", "no placeholders", "[GPSLAT]", "5", "no placeholders"},
      {"empty text", "", "[GPSLAT]", "5", ""},
      {"at both ends", "[T]mid[T]", "[T]", "ab", "abmidab"},
      {"adjacent", "[T][T]", "[T]", "", ""},
      {"replacement longer", "x[T]y", "[T]", "0123456789", "x0123456789y"},
      {"replacement holds the placeholder", "[TITLE]", "[TITLE]", "[TITLE][title]",
       "[TITLE][title]"},
      {"no overlap, left first", "[[T]T]", "[T]", "[T]", "[[T]T]"},
      {"partial placeholder kept", "[GPSLA [GPSLAT", "[GPSLAT]", "5", "[GPSLA [GPSLAT"},
      {"empty placeholder replaces nothing", "abc", "", "x", "abc"},
      {"bytes above 127 and NUL pass", std::string("\xE9\0[T]\xFF", 6), "[T]", "1",
       std::string("\xE9\0"
                   "1\xFF",
                   4)},
      {"letters beyond ASCII are not folded", "[\xC9]", "[\xE9]", "1", "[\xC9]"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReplaceNoCase(row.text, row.placeholder, row.replacement), row.expected)
        << "row: " << row.name;
  }
}

TEST(ReplaceNoCaseTest, MegabytesInOnePass) {
  // Quadratic work (an erase and insert per occurrence) would not end in time here.
  const std::size_t kCount = 1 << 19;
  std::string text;
  for (std::size_t i = 0; i < kCount; ++i) text += i % 2 ? "[GpsLat]," : "[GPSLAT];";
  const std::string out = ReplaceNoCase(text, "[GPSLAT]", "-48.123456");
  // Each 8-byte placeholder and its separator become 10 + 1 = 11 bytes.
  ASSERT_EQ(out.size(), kCount * 11);
  EXPECT_EQ(out.substr(0, 22), "-48.123456;-48.123456,");
  EXPECT_EQ(out.find('['), std::string::npos);

  const std::string brackets(4 << 20, '[');  // a first byte that matches everywhere
  EXPECT_EQ(ReplaceNoCase(brackets, "[GPSLAT]", "x"), brackets);
}

// FillPlaceholders must give what ReplaceNoCase gives step by step, also where a step
// makes a placeholder for a later one.
TEST(FillPlaceholdersTest, SameAsReplacingInTurn) {
  // The order of fills is part of the case, since a later fill also works on what earlier ones
  // produced.
  struct FillRow {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> fills;
  };
  // In "[[A]B]" the first fill gives "[BB]", which the second turns into "x". The reverse does not
  // hold: "[B]|[A]" becomes "[B]|1" and then "[A]|1", and that new "[A]" stays because its turn
  // has passed.
  const std::vector<FillRow> rows = {
      {"plain", "<a>[A]</a><b>[b]</b>[C]", {{"[A]", "1"}, {"[B]", "22"}, {"[C]", ""}}},
      {"no placeholders", "<kml/>", {{"[A]", "1"}}},
      {"empty text", "", {{"[A]", "1"}}},
      {"unknown brackets kept", "[GPSKML] [A] ]x[ [", {{"[A]", "1"}}},
      {"replacement holds a later one", "[A]|[B]", {{"[A]", "[B]"}, {"[B]", "2"}}},
      {"replacement holds an earlier one", "[B]|[A]", {{"[A]", "1"}, {"[B]", "[A]"}}},
      {"step completes a later one", "[[A]B]", {{"[A]", "B"}, {"[BB]", "x"}}},
      {"step completes with two", "[[A][A]]", {{"[A]", "B"}, {"[BB]", "x"}}},
      {"replacement opens one", "[A]B]", {{"[A]", "[B"}, {"[BB]", "x"}}},
      {"open bracket before a placeholder", "[ [A]", {{"[A]", "1"}}},
      {"not bracketed words", "ab[A]ab", {{"ab", "x"}, {"[A]", "ab"}}},
      {"empty placeholder", "[A]", {{"", "x"}, {"[A]", "1"}}},
      {"same placeholder twice", "[A]", {{"[A]", "1"}, {"[a]", "2"}}},
      {"binary bytes", std::string("\0[A]\xFF[", 6), {{"[A]", std::string("\0", 1)}}},
  };
  for (const FillRow& row : rows) {
    std::string expected = row.text;
    std::vector<Fill> fills;
    for (const auto& [placeholder, replacement] : row.fills) {
      expected = ReplaceNoCase(expected, placeholder, replacement);
      fills.push_back({placeholder, replacement});
    }
    // Text already in the output shows that FillPlaceholders appends and leaves earlier content
    // alone. The last argument is added once, after the filled text.
    std::string out = "kept:";
    FillPlaceholders(row.text, fills, out, "\r\n");
    EXPECT_EQ(out, "kept:" + expected + "\r\n") << "row: " << row.name;
  }
}

TEST(FillPlaceholdersTest, OneAllocationOfTheExactSize) {
  std::string text;
  for (int i = 0; i < 1 << 16; ++i) text += "<c>[LON],[LAT]</c>]";
  const std::vector<Fill> fills = {{"[LAT]", "48.1372"}, {"[LON]", "-11.5"}};
  std::string out;
  FillPlaceholders(text, fills, out, "\r\n");
  // One unit becomes "<c>-11.5,48.1372</c>]", 21 bytes, and the closing CR LF adds 2.
  EXPECT_EQ(out.size(), (std::size_t{1} << 16) * 21 + 2);
  // Growing step by step would normally leave spare capacity. The standard lets a string reserve
  // more than was asked for, so this check also depends on the library in use.
  EXPECT_EQ(out.capacity(), out.size());
  EXPECT_EQ(out.substr(0, 23), "<c>-11.5,48.1372</c>]<c");

  // Brackets that never close: a search for "]" to the end from each would not end
  // in time.
  const std::string brackets(4 << 20, '[');
  std::string same;
  FillPlaceholders(brackets, fills, same);
  EXPECT_EQ(same, brackets);
}

}  // namespace
}  // namespace kestavo::kml
