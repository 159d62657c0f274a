#include "kml/template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestavo::kml {
namespace {

struct Row {
  const char* name;
  std::string text;
  std::string placeholder;
  std::string replacement;
  std::string expected;
};

TEST(ReplaceNoCaseTest, EveryOccurrenceInAnyCase) {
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
  ASSERT_EQ(out.size(), kCount * 11);
  EXPECT_EQ(out.substr(0, 22), "-48.123456;-48.123456,");
  EXPECT_EQ(out.find('['), std::string::npos);

  const std::string brackets(4 << 20, '[');  // a first byte that matches everywhere
  EXPECT_EQ(ReplaceNoCase(brackets, "[GPSLAT]", "x"), brackets);
}

}  // namespace
}  // namespace kestavo::kml
