/*
 * Checks the conversions of a Value to text, to a flag and to a number, one table per conversion.
 * Each row names an input and either the result or the failure number it must raise, and FailureOf
 * turns a thrown Failure into a number that can be compared. The locale is a fake whose only
 * setting is the decimal separator, so the results do not depend on the machine's regional
 * settings.
 */
#include "core/values.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/failure.h"

namespace kestavo {
namespace {

// The general number form with a chosen decimal separator.
class FakeLocale : public Locale {
 public:
  explicit FakeLocale(std::string separator) : separator_(std::move(separator)) {}

  std::string number_text(double value) override {
    // With 15 significant digits the longest text is about 22 characters, as in
    // -1.23456789012345E-308, so 40 bytes leave room for the terminating NUL.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    std::string text;
    // Only the point is exchanged: with a comma, 48.5 becomes 48,5, while 1E+20 has no point and
    // passes through unchanged.
    for (const char* p = buffer; *p != '\0'; ++p) {
      if (*p == '.') {
        text += separator_;
      } else {
        text += *p;
      }
    }
    return text;
  }
  std::u16string utf16_from_ansi(std::string_view ansi) override {
    std::u16string out;
    // Each byte becomes the code unit of the same value. Where char is signed, the cast keeps byte
    // 0xE9 at 0x00E9; without it the sign would spread and give 0xFFE9.
    for (const char c : ansi) out += static_cast<unsigned char>(c);
    return out;
  }

 private:
  std::string separator_;
};

// An object whose every member access fails, so a conversion is handed a real object with nothing
// to read from it.
class NoMembers : public Object {
 public:
  Value get(const std::string&) override { throw Failure(kErrNoSuchMember); }
  Value call(const std::string&, const std::vector<Value>&) override {
    throw Failure(kErrNoSuchMember);
  }
  void put(const std::string&, const Value&) override { throw Failure(kErrNoSuchMember); }
};

// The failure number that `convert` raises, or 0.
template <class F>
int FailureOf(F&& convert) {
  // Only Failure is caught; another exception type passes through and fails the test. Since 0
  // stands for "nothing thrown", a row with error 0 also demands that the conversion returns
  // normally.
  try {
    convert();
  } catch (const Failure& f) {
    return f.number();
  }
  return 0;
}

// This reference points at an object and the one below at none; both count as object values, so
// neither may be mistaken for the empty Value().
Value AnObject() { return Value(ObjectRef(std::make_shared<NoMembers>())); }
Value Nothing() { return Value(ObjectRef()); }

TEST(TextOfTest, EachKindOfValue) {
  struct Row {
    const char* name;
    Value value;
    std::string expected;
  };
  FakeLocale comma(",");
  // The fixed-width types pick the kind of value under test, which a plain literal would leave to
  // overload resolution. The NUL row passes its length of 3 because construction from a bare
  // literal would stop after "a".
  const std::vector<Row> rows = {
      {"empty", Value(), ""},
      {"true", Value(true), "True"},
      {"false", Value(false), "False"},
      {"16-bit minimum", Value(std::int16_t{-32768}), "-32768"},
      {"32-bit maximum", Value(std::int32_t{2147483647}), "2147483647"},
      {"double through the locale", Value(48.5), "48,5"},
      {"whole double", Value(300.0), "300"},
      {"large double", Value(1e20), "1E+20"},
      {"text as is", Value("  Abc  "), "  Abc  "},
      {"text with NUL and high bytes", Value(std::string("a\0\xE9", 3)), std::string("a\0\xE9", 3)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TextOf(row.value, comma), row.expected) << "row: " << row.name;
  }
  // These inputs have no text form, and this table has no error column, so they are checked apart
  // from it.
  EXPECT_EQ(FailureOf([&] { TextOf(Value::null(), comma); }), kErrInvalidUseOfNull);
  EXPECT_EQ(FailureOf([&] { TextOf(AnObject(), comma); }), kErrTypeMismatch);
  EXPECT_EQ(FailureOf([&] { TextOf(Nothing(), comma); }), kErrTypeMismatch);
}

TEST(FlagOfTest, EachKindOfValue) {
  struct Row {
    const char* name;
    Value value;
    const char* separator;
    Flag expected;
    int error;  // the failure expected instead of a result, or 0
  };
  // Text counts as a flag when it is True or False in any case, blanks and tabs around it allowed,
  // or when the whole of it is a number. With a comma locale "0,5" and "0.5" both give true, but
  // "0,5" is a type mismatch under a point locale. "1e999" has the form of a number but exceeds a
  // double, so it reports overflow instead.
  const std::vector<Row> rows = {
      {"empty", Value(), ".", kFalse, 0},
      {"flag true", Value(true), ".", kTrue, 0},
      {"flag false", Value(false), ".", kFalse, 0},
      {"16-bit zero", Value(std::int16_t{0}), ".", kFalse, 0},
      {"16-bit non-zero", Value(std::int16_t{5}), ".", kTrue, 0},
      {"32-bit minus one", Value(std::int32_t{-1}), ".", kTrue, 0},
      {"32-bit large", Value(std::int32_t{65536}), ".", kTrue, 0},
      {"double zero", Value(0.0), ".", kFalse, 0},
      {"double negative zero", Value(-0.0), ".", kFalse, 0},
      {"double fraction", Value(0.1), ".", kTrue, 0},
      {"text True", Value("True"), ".", kTrue, 0},
      {"text lower case", Value("true"), ".", kTrue, 0},
      {"text upper case with blanks", Value("  TRUE "), ".", kTrue, 0},
      {"text False with tabs", Value("\tfalse\t"), ".", kFalse, 0},
      {"text one", Value("1"), ".", kTrue, 0},
      {"text zero", Value("0"), ".", kFalse, 0},
      {"text minus one", Value("-1"), ".", kTrue, 0},
      {"text zero with locale comma", Value("0,0"), ",", kFalse, 0},
      {"text half with locale comma", Value("0,5"), ",", kTrue, 0},
      {"text half with point in a comma locale", Value("0.5"), ",", kTrue, 0},
      {"text comma in a point locale", Value("0,5"), ".", kFalse, kErrTypeMismatch},
      {"text word", Value("yes"), ".", kFalse, kErrTypeMismatch},
      {"text empty", Value(""), ".", kFalse, kErrTypeMismatch},
      {"text truncated word", Value("Tru"), ".", kFalse, kErrTypeMismatch},
      {"text word and more", Value("True1"), ".", kFalse, kErrTypeMismatch},
      {"text leading number only", Value("1abc"), ".", kFalse, kErrTypeMismatch},
      {"text overflow", Value("1e999"), ".", kFalse, kErrOverflow},
      {"null", Value::null(), ".", kFalse, kErrInvalidUseOfNull},
      {"object", AnObject(), ".", kFalse, kErrTypeMismatch},
      {"nothing", Nothing(), ".", kFalse, kErrTypeMismatch},
  };
  for (const Row& row : rows) {
    FakeLocale locale(row.separator);
    Flag result = 1;  // neither true nor false: shows when nothing was returned
    EXPECT_EQ(FailureOf([&] { result = FlagOf(row.value, locale); }), row.error)
        << "row: " << row.name;
    // On a failing row the throw comes before the assignment, so result still holds 1 and says
    // nothing about the conversion.
    if (row.error == 0) {
      EXPECT_EQ(result, row.expected) << "row: " << row.name;
    }
  }
}

TEST(NumberOfTest, EachKindOfValue) {
  struct Row {
    const char* name;
    Value value;
    const char* separator;
    double expected;
    int error;  // the failure expected instead of a result, or 0
  };
  // A true flag counts as -1, not 1. Unlike the flag conversion, the text "True" is a mismatch
  // here. "-1.5E2" gives -1.5 times 100, which is -150.
  const std::vector<Row> rows = {
      {"empty", Value(), ".", 0, 0},
      {"flag true", Value(true), ".", -1, 0},
      {"flag false", Value(false), ".", 0, 0},
      {"16-bit minimum", Value(std::int16_t{-32768}), ".", -32768, 0},
      {"32-bit minimum", Value(std::int32_t{INT32_MIN}), ".", -2147483648.0, 0},
      {"double", Value(48.5), ".", 48.5, 0},
      {"text with locale comma", Value("48,5"), ",", 48.5, 0},
      {"text with point in a comma locale", Value("48.5"), ",", 48.5, 0},
      {"text with blanks around", Value(" 12 "), ".", 12, 0},
      {"text with exponent", Value("-1.5E2"), ".", -150, 0},
      {"text comma in a point locale", Value("48,5"), ".", 0, kErrTypeMismatch},
      {"text empty", Value(""), ".", 0, kErrTypeMismatch},
      {"text True", Value("True"), ".", 0, kErrTypeMismatch},
      {"text leading number only", Value("12abc"), ".", 0, kErrTypeMismatch},
      {"text overflow", Value("1e999"), ".", 0, kErrOverflow},
      {"text negative overflow", Value("-1e999"), ".", 0, kErrOverflow},
      {"null", Value::null(), ".", 0, kErrInvalidUseOfNull},
      {"object", AnObject(), ".", 0, kErrTypeMismatch},
  };
  for (const Row& row : rows) {
    FakeLocale locale(row.separator);
    // No row expects this number, so a result left unassigned cannot pass for a converted one.
    double result = -12345.0;
    EXPECT_EQ(FailureOf([&] { result = NumberOf(row.value, locale); }), row.error)
        << "row: " << row.name;
    if (row.error == 0) {
      // Exact comparison is fine because every expected value, 48.5 included, has an exact binary
      // form.
      EXPECT_EQ(result, row.expected) << "row: " << row.name;
    }
  }
}

}  // namespace
}  // namespace kestavo
