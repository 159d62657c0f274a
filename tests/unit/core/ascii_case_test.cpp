/*
 * Checks the case-insensitive text helpers on ordinary words and at the borders where ASCII
 * folding must stop. The search cases run from one table, the others are direct comparisons.
 */
#include "core/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace kestavo {
namespace {

TEST(TextTest, LowerAsciiFoldsOnlyAsciiLetters) {
  EXPECT_EQ(LowerAscii("GE_Start;Paris"), "ge_start;paris");
  // Bytes above 127 and NUL pass unchanged.
  const std::string odd("A\xC4\0Z", 4);
  // The explicit length keeps the NUL and the letter after it in the string.
  EXPECT_EQ(LowerAscii(odd), std::string("a\xC4\0z", 4));
}

TEST(TextTest, FindNoCase) {
  struct Row {
    const char* name;
    std::string haystack;
    std::string needle;
    std::size_t from;
    std::size_t expected;
  };
  const std::size_t npos = std::string::npos;
  // In the fourth row the search starts at 3, just past the bracket at 2, so the match at 12 is
  // the next one.
  const Row rows[] = {
      {"at start", "KESTAVO - VIEWMODE", "kestavo - viewmode", 0, 0},
      {"inside", "<a><OPEN>1</open>", "<open>1</open>", 0, 3},
      {"first of two", "xx[gpslat]yy[GPSLAT]", "[GPSLAT]", 0, 2},
      {"from skips the first", "xx[gpslat]yy[GPSLAT]", "[GPSLAT]", 3, 12},
      {"missing", "abc", "abd", 0, npos},
      {"needle longer", "ab", "abc", 0, npos},
      {"at the very end", "abcd", "CD", 0, 2},
      {"empty haystack", "", "a", 0, npos},
  };
  for (const Row& row : rows) {
    // The row name tells which case failed, as the loop goes on after a mismatch.
    EXPECT_EQ(FindNoCase(row.haystack, row.needle, row.from), row.expected) << row.name;
  }
}

TEST(TextTest, EqualsNoCase) {
  EXPECT_TRUE(EqualsNoCase("Kestavo.Skin", "KESTAVO.SKIN"));
  EXPECT_FALSE(EqualsNoCase("kestavo.skin ", "kestavo.skin"));
  EXPECT_FALSE(EqualsNoCase("[", "{"));  // '[' and '{' differ by 0x20 but are not letters
}

}  // namespace
}  // namespace kestavo
