/*
 * Pins down how text becomes a number and how numbers are rounded, range-checked and written. Two
 * lenient readers, LeadingNumber and SettingsNumber, share one table for the grammar they have in
 * common and have their own tables where they differ; WholeNumber is the strict one. Most tests
 * walk a table and print the row's name on a mismatch, so one failing row does not hide the
 * others. Long inputs and values beside a limit check that results stay exact there.
 */
#include "core/numbers.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/failure.h"

namespace kestavo {
namespace {

// The result the readers must give for a number too large for a double, instead of a failure.
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ReadRow {
  const char* name;
  std::string text;
  double expected;
};

// Rows that both readers must read alike: the decimal grammar of commands and files.
const std::vector<ReadRow>& CommonDecimalRows() {
  // Built on the first call and kept for the life of the process, so both tests use the same rows.
  // Some literals are written in two pieces because an escape would otherwise swallow the next
  // digit: "\0" followed by 2 would read as the single octal escape \02. The tie row is 2^53 + 1,
  // halfway between the doubles ending in 992 and 994; the even one, 992, wins.
  static const auto* rows = new std::vector<ReadRow>{
      {"empty", "", 0},
      {"zero", "0", 0},
      {"integer", "12", 12},
      {"leading zeros", "00012", 12},
      {"fraction", "2.5", 2.5},
      {"trailing letters", "12abc", 12},
      {"no number", "abc", 0},
      {"blank between digits", "4 5", 45},
      {"leading blank and sign", " -3", -3},
      {"blank after sign", "- 3", -3},
      {"blanks around the point", "1 . 5", 1.5},
      {"plus sign", "+7", 7},
      {"two signs", "+-1", 0},
      {"sign alone", "-", 0},
      {"point alone", ".", 0},
      {"point first", ".5", 0.5},
      {"point last", "5.", 5},
      {"second point stops", "1.2.3", 1.2},
      {"comma is no point", "1,5", 1},
      {"exponent", "1e3", 1000},
      {"upper-case exponent", "1E3", 1000},
      {"negative exponent", "1e-2", 0.01},
      {"exponent with plus", "2.5e+1", 25},
      {"blanks inside the exponent", "1 e - 2", 0.01},
      {"E without digits", "1e", 1},
      {"E and sign without digits", "1e+", 1},
      {"E and minus without digits", "7e-x", 7},
      {"D is no exponent", "1d3", 1},
      {"exponent overflow", "1e999", kInf},
      {"negative exponent overflow", "-1e999", -kInf},
      {"exponent underflow", "1e-999", 0},
      {"zero with huge exponent", "0e999", 0},
      {"exponent beyond 64 bits", "1e99999999999999999999999", kInf},
      {"negative exponent beyond 64 bits", "1e-99999999999999999999999", 0},
      {"largest double", "1.7976931348623157e308", 1.7976931348623157e308},
      {"just beyond the largest double", "1.8e308", kInf},
      {"decimal fraction rounds correctly", "0.1", 0.1},
      {"beyond 53 bits, tie to even", "9007199254740993", 9007199254740992.0},
      {"16-bit limit", "32767", 32767},
      {"16-bit limit plus one", "-32769", -32769},
      {"2^31", "2147483648", 2147483648.0},
      {"hex prefix of C", "0x10", 0},
      {"NUL ends the number", std::string("1\0" "2", 3), 1},
      {"byte above 127 ends the number", "1\xB7" "2", 1},
      {"no-break space is no blank", "\xA0" "5", 0},
      {"CR is no blank", "1\r2", 1},
      {"negative zero reads zero", "-0", 0},
  };
  return *rows;
}

TEST(LeadingNumberTest, ReadsTheDecimalGrammar) {
  for (const ReadRow& row : CommonDecimalRows()) {
    // Compared exactly, with no tolerance, since the readers must return the nearest double.
    // Negative zero equals 0 here, so this does not check the sign of a zero.
    EXPECT_EQ(LeadingNumber(row.text), row.expected) << "row: " << row.name;
  }
}

TEST(SettingsNumberTest, ReadsTheDecimalGrammar) {
  for (const ReadRow& row : CommonDecimalRows()) {
    EXPECT_EQ(SettingsNumber(row.text), row.expected) << "row: " << row.name;
  }
}

TEST(LeadingNumberTest, OnlyBlanksAreIgnoredAndNoRadixPrefix) {
  // Only the space is skipped by this reader. A tab or line feed ends the number, so "5\t6" gives
  // 5, while SettingsNumber gives 56 for the same text.
  const std::vector<ReadRow> rows = {
      {"tab before", "\t5", 0},
      {"tab inside", "5\t6", 5},
      {"line feed inside", "5\n6", 5},
      {"hexadecimal", "&H10", 0},
      {"octal", "&O17", 0},
  };
  for (const ReadRow& row : rows) {
    EXPECT_EQ(LeadingNumber(row.text), row.expected) << "row: " << row.name;
  }
}

TEST(SettingsNumberTest, IgnoresTabsAndLineFeedsAndReadsRadixIntegers) {
  // Radix integers take their sign from the smallest width that holds them. &H8000 fits 16 bits
  // with the top bit set, so it is 32768 - 65536 = -32768; &H10000 needs 32 bits and stays 65536.
  // Above 32 bits the result is infinity. Octal follows the same rule: &O177777 is 65535, hence
  // -1. Leading zeros do not widen the number, and a sign before the ampersand makes the whole
  // text read as 0.
  const std::vector<ReadRow> rows = {
      {"tab before", "\t5", 5},
      {"tab inside", "5\t6", 56},
      {"line feed inside", "5\n6", 56},
      {"line feed in the exponent", "1e\n2", 100},
      {"hex", "&H10", 16},
      {"hex lower case", "&h1f", 31},
      {"hex 16-bit maximum", "&H7FFF", 32767},
      {"hex 16-bit sign bit", "&H8000", -32768},
      {"hex FFFF is -1", "&HFFFF", -1},
      {"hex just beyond 16 bits", "&H10000", 65536},
      {"hex 32-bit maximum", "&H7FFFFFFF", 2147483647},
      {"hex 32-bit sign bit", "&H80000000", -2147483648.0},
      {"hex FFFFFFFF is -1", "&HFFFFFFFF", -1},
      {"hex beyond 32 bits", "&H100000000", kInf},
      {"hex leading zeros do not count", "&H0000FFFF", -1},
      {"hex alone", "&H", 0},
      {"hex stops at a non-digit", "&H1G", 1},
      {"hex with blanks", "& H 1 0", 16},
      {"octal", "&O17", 15},
      {"octal lower case", "&o17", 15},
      {"octal 16-bit -1", "&O177777", -1},
      {"octal 32-bit -1", "&O37777777777", -1},
      {"octal beyond 32 bits", "&O40000000000", kInf},
      {"octal stops at 8", "&O78", 7},
      {"octal without digits", "&O8", 0},
      {"ampersand alone", "&", 0},
      {"ampersand and another letter", "&X1", 0},
      {"ampersand without letter", "&17", 0},
      {"sign before ampersand", "-&H10", 0},
      {"hex has no fraction", "&H1.5", 1},
  };
  for (const ReadRow& row : rows) {
    EXPECT_EQ(SettingsNumber(row.text), row.expected) << "row: " << row.name;
  }
}

TEST(LeadingNumberTest, HugeInputsReadInOnePass) {
  // Quadratic work on these inputs would not end within the test timeout.
  const std::size_t kMega = 1 << 20;
  // About a million nines, far above the largest double of roughly 1.8e308.
  const std::string digits(kMega, '9');
  EXPECT_EQ(LeadingNumber(digits), kInf);
  EXPECT_EQ(SettingsNumber(digits), kInf);
  EXPECT_EQ(LeadingNumber("-" + digits), -kInf);
  EXPECT_EQ(LeadingNumber(std::string(kMega, '0') + "7"), 7);
  EXPECT_EQ(LeadingNumber(std::string(kMega, ' ') + "-3"), -3);
  // The blanks are dropped, so the digits on both sides join to 12.
  EXPECT_EQ(LeadingNumber("1" + std::string(kMega, ' ') + "2"), 12);
  EXPECT_EQ(LeadingNumber(std::string(kMega, '.')), 0);
  EXPECT_EQ(LeadingNumber(std::string(kMega, '+')), 0);
  EXPECT_EQ(LeadingNumber("1" + std::string(kMega, 'x')), 1);
  // The position of the point is kept exactly however many digits there are.
  EXPECT_EQ(LeadingNumber("1" + std::string(kMega, '0') + "e-1048576"), 1);
  // With N = 1048576 zeros the digits stand for 2.5 * 10^-(N + 1), and the exponent 1048577 is
  // exactly N + 1, leaving 2.5. A position counted wrongly by one would give 0.25 or 25.
  EXPECT_EQ(LeadingNumber("0." + std::string(kMega, '0') + "25e1048577"), 2.5);
  EXPECT_EQ(LeadingNumber("0." + std::string(kMega, '3')), 1.0 / 3.0);
  // Here the exponent itself has a million digits, so it fits no integer type and must still end
  // as infinity, or as 0 when negative.
  EXPECT_EQ(LeadingNumber("1e" + digits), kInf);
  EXPECT_EQ(LeadingNumber("1e-" + digits), 0);
  EXPECT_EQ(SettingsNumber("&H" + std::string(kMega, 'F')), kInf);
  // The zeros must not count towards the 32-bit limit, or this would read as infinity like the
  // line above.
  EXPECT_EQ(SettingsNumber("&H" + std::string(kMega, '0') + "10"), 16);
  EXPECT_EQ(SettingsNumber(std::string(kMega, '\t') + "5"), 5);
}

TEST(LeadingNumberTest, DigitsFarBeyondDoublePrecisionStillDecideTheRounding) {
  // 1 + 2^-53 lies exactly halfway between 1 and the next double: the tie goes to
  // the even 1. Any non-zero digit after it, however far out, makes it round up.
  const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
  // The next double is 1 + 2^-52, twice as far from 1 as the halfway point.
  const double next_after_one = std::nextafter(1.0, 2.0);
  EXPECT_EQ(LeadingNumber(halfway), 1.0);
  // More zeros do not change the value, so the tie remains and goes to 1.
  EXPECT_EQ(LeadingNumber(halfway + std::string(100000, '0')), 1.0);
  // A reader that kept only a fixed number of digits would lose this last 1 and return 1.0.
  EXPECT_EQ(LeadingNumber(halfway + std::string(100000, '0') + "1"), next_after_one);
  // Blanks are ignored, so the 1 follows the halfway digits directly and again lifts the value
  // above the tie.
  EXPECT_EQ(LeadingNumber(halfway + std::string(100000, ' ') + "1"), next_after_one);
}

TEST(WholeNumberTest, AcceptsOnlyANumberInFull) {
  struct Row {
    const char* name;
    std::string text;
    // A string rather than a character, because a locale's separator can be longer than one.
    const char* separator;
    // nullopt means the text was refused, which keeps it apart from a number that is 0.
    std::optional<double> expected;
  };
  // Anything left over makes the whole text invalid: "12abc" is refused here, though LeadingNumber
  // reads 12. Blanks and tabs are allowed around the number but not inside. The point is accepted
  // beside the locale's own separator, yet only one of them may occur, so "1.5,5" fails. Overflow
  // is still a number and gives infinity.
  const std::vector<Row> rows = {
      {"integer", "12", ".", 12},
      {"point", "48.5", ".", 48.5},
      {"locale comma", "48,5", ",", 48.5},
      {"point in a comma locale", "48.5", ",", 48.5},
      {"comma in a point locale", "48,5", ".", std::nullopt},
      {"two separators", "1.5,5", ",", std::nullopt},
      {"separator of two characters", "1<>5", "<>", 1.5},
      {"blanks and tabs around", " \t12\t ", ".", 12},
      {"sign", "-3", ".", -3},
      {"plus sign", "+3", ".", 3},
      {"point first", ".5", ".", 0.5},
      {"point last", "5.", ".", 5},
      {"exponent", "-1e3", ".", -1000},
      {"exponent with sign", "2.5E-1", ".", 0.25},
      {"overflow", "1e999", ".", kInf},
      {"empty", "", ".", std::nullopt},
      {"blanks only", "  ", ".", std::nullopt},
      {"point alone", ".", ".", std::nullopt},
      {"sign alone", "-", ".", std::nullopt},
      {"two signs", "+-1", ".", std::nullopt},
      {"trailing letters", "12abc", ".", std::nullopt},
      {"blank inside", "4 5", ".", std::nullopt},
      {"line feed around", "\n5", ".", std::nullopt},
      {"E without digits", "1e", ".", std::nullopt},
      {"E and sign without digits", "1e+", ".", std::nullopt},
      {"hexadecimal", "&H10", ".", std::nullopt},
      {"NUL after the number", std::string("1\0", 2), ".", std::nullopt},
      {"megabyte of digits", std::string(1 << 20, '9'), ".", kInf},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(WholeNumber(row.text, row.separator), row.expected) << "row: " << row.name;
  }
}

TEST(RoundingTest, HalfEvenAndHalfAway) {
  struct Row {
    const char* name;
    double value;
    double half_even;
    double half_away;
  };
  // The two columns differ only on some ties: 2.5 gives 2 and 3, while 3.5 gives 4 in both. Two
  // rows catch rounding done as floor(x + 0.5). For 0.49999999999999994 that sum rounds to 1,
  // giving 1 instead of 0. For 2^52 + 1 the doubles lie 1 apart, so the sum is a tie that moves to
  // the even neighbour 4503599627370498.
  const std::vector<Row> rows = {
      {"2.5", 2.5, 2, 3},
      {"3.5", 3.5, 4, 4},
      {"-2.5", -2.5, -2, -3},
      {"-3.5", -3.5, -4, -4},
      {"0.5", 0.5, 0, 1},
      {"-0.5", -0.5, 0, -1},
      {"1.5", 1.5, 2, 2},
      {"18.5", 18.5, 18, 19},
      {"just below a half", 2.4999999999999996, 2, 2},
      {"just above a half", 2.5000000000000004, 3, 3},
      {"largest double below 0.5", 0.49999999999999994, 0, 0},
      {"2^52 + 1 (adding 0.5 would round it)", 4503599627370497.0, 4503599627370497.0,
       4503599627370497.0},
      {"-32768.5", -32768.5, -32768, -32769},
      {"32767.5", 32767.5, 32768, 32768},
      {"huge", 1e300, 1e300, 1e300},
      {"infinity", kInf, kInf, kInf},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RoundHalfEven(row.value), row.half_even) << "row: " << row.name;
    EXPECT_EQ(RoundHalfAway(row.value), row.half_away) << "row: " << row.name;
  }
  // The table cannot show this, because -0.0 compares equal to 0.
  EXPECT_FALSE(std::signbit(RoundHalfEven(-0.5))) << "no negative zero";
  EXPECT_FALSE(std::signbit(RoundHalfEven(-0.2))) << "no negative zero";
  // NaN is unequal even to itself, so it needs isnan instead of a table row.
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""))));
}

TEST(RangeCheckTest, SixteenAndThirtyTwoBits) {
  struct Row {
    const char* name;
    double value;
    // Held in 32 bits like the other column, so that `check` can take either.
    std::optional<std::int32_t> as_int16;  // nullopt: overflow
    std::optional<std::int32_t> as_int32;
  };
  // The range is tested after rounding to even, which makes the two ends behave differently.
  // 32767.5 rounds to 32768 and overflows, while -32768.5 rounds to -32768 and still fits. The
  // 32-bit limits show the same pattern. Infinities and NaN overflow in both widths.
  const std::vector<Row> rows = {
      {"2.5 to even", 2.5, 2, 2},
      {"3.5 to even", 3.5, 4, 4},
      {"-2.5 to even", -2.5, -2, -2},
      {"16-bit maximum", 32767, 32767, 32767},
      {"rounds down to the 16-bit maximum", 32767.4, 32767, 32767},
      {"rounds up beyond 16 bits", 32767.5, std::nullopt, 32768},
      {"16-bit maximum plus one", 32768, std::nullopt, 32768},
      {"16-bit minimum", -32768, -32768, -32768},
      {"tie rounds to the 16-bit minimum", -32768.5, -32768, -32768},
      {"rounds below 16 bits", -32768.6, std::nullopt, -32769},
      {"16-bit minimum minus one", -32769, std::nullopt, -32769},
      {"32-bit maximum", 2147483647.0, std::nullopt, 2147483647},
      {"rounds up beyond 32 bits", 2147483647.5, std::nullopt, std::nullopt},
      {"2^31", 2147483648.0, std::nullopt, std::nullopt},
      {"32-bit minimum", -2147483648.0, std::nullopt, INT32_MIN},
      {"tie rounds to the 32-bit minimum", -2147483648.5, std::nullopt, INT32_MIN},
      {"32-bit minimum minus one", -2147483649.0, std::nullopt, std::nullopt},
      {"infinity", kInf, std::nullopt, std::nullopt},
      {"minus infinity", -kInf, std::nullopt, std::nullopt},
      {"NaN", std::nan(""), std::nullopt, std::nullopt},
  };
  // `convert` is generic because ToInt16 and ToInt32 are functions with different types.
  const auto check = [](const char* name, auto convert, double value,
                        std::optional<std::int32_t> expected) {
    if (expected) {
      // Caught here so that an unexpected Failure is reported with its row and the table goes on.
      try {
        EXPECT_EQ(static_cast<std::int32_t>(convert(value)), *expected) << "row: " << name;
      } catch (const Failure& f) {
        ADD_FAILURE() << "row: " << name << ": unexpected failure " << f.number();
      }
      return;
    }
    try {
      convert(value);
      // Reached only when the conversion returned although the row expects an overflow.
      ADD_FAILURE() << "row: " << name << ": no overflow";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), kErrOverflow) << "row: " << name;
      EXPECT_EQ(f.description(), "Overflow") << "row: " << name;
    }
  };
  for (const Row& row : rows) {
    check(row.name, ToInt16, row.value, row.as_int16);
    check(row.name, ToInt32, row.value, row.as_int32);
    // The Try functions must agree with the throwing ones on each row, with nullopt in place of
    // the Failure.
    const std::optional<std::int16_t> try16 = TryInt16(row.value);
    const std::optional<std::int32_t> try32 = TryInt32(row.value);
    // The 16-bit result is widened first, to match the type of the expected column.
    EXPECT_EQ(try16 ? std::optional<std::int32_t>(*try16) : std::nullopt, row.as_int16)
        << "row: " << row.name;
    EXPECT_EQ(try32, row.as_int32) << "row: " << row.name;
  }
}

TEST(NumberTextTest, DecimalAndHexByte) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(45), "45");
  EXPECT_EQ(DecimalText(-32768), "-32768");
  EXPECT_EQ(DecimalText(2147483648LL), "2147483648");
  // The magnitude of this value does not fit a signed 64-bit integer, so a conversion that simply
  // negated it would overflow.
  EXPECT_EQ(DecimalText(INT64_MIN), "-9223372036854775808");

  // Values outside 0 to 255 are clamped rather than cut to their low byte: 256 gives "FF", not
  // "00", and -1 gives "00", not "FF". Small values keep a leading zero, so the text has two
  // digits.
  const std::vector<std::pair<int, const char*>> hex = {
      {0, "00"},   {10, "0A"},   {15, "0F"},      {16, "10"},      {171, "AB"},
      {255, "FF"}, {256, "FF"},  {-1, "00"},      {INT_MAX, "FF"}, {INT_MIN, "00"},
  };
  for (const auto& [value, text] : hex) {
    EXPECT_EQ(HexByteText(value), text) << "row: " << value;
  }
}

}  // namespace
}  // namespace kestavo
