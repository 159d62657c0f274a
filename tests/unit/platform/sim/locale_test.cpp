/*
 * Feeds one table of doubles through number_text twice, first with the separator a new SimLocale
 * starts with, then with a comma, and checks the call log that both passes share.
 */
#include "platform/sim/locale.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kestavo::sim {
namespace {

TEST(LocaleTest, NumberTextInTheGeneralForm) {
  struct Row {
    double value;
    const char* dot;
    const char* comma;
  };
  // At most 15 significant digits appear: 1234567890123456.0 has 16 and becomes
  // 1.23456789012346E+15, while 123456789012345.0 has 15 and stays plain.
  const Row rows[] = {
      {0.1, "0.1", "0,1"},
      {48.5, "48.5", "48,5"},
      {-11.25, "-11.25", "-11,25"},
      {1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
      {2.0 / 3.0, "0.666666666666667", "0,666666666666667"},
      {100.0, "100", "100"},
      {-0.0, "0", "0"},
      {0.0, "0", "0"},
      {1e20, "1E+20", "1E+20"},
      {1e15, "1E+15", "1E+15"},
      {123456789012345.0, "123456789012345", "123456789012345"},
      {1234567890123456.0, "1.23456789012346E+15", "1,23456789012346E+15"},
      {0.0001, "0.0001", "0,0001"},
      {0.00001, "1E-05", "1E-05"},
      {1e-7, "1E-07", "1E-07"},
      {-1.5e-300, "-1.5E-300", "-1,5E-300"},
      {32767.0, "32767", "32767"},
      {2147483648.0, "2147483648", "2147483648"},
      {0.1 + 0.2, "0.3", "0,3"},
      {std::numeric_limits<double>::infinity(), "1.#INF", "1.#INF"},
  };
  CallLog log;
  SimLocale locale(log);
  for (const Row& row : rows) EXPECT_EQ(locale.number_text(row.value), row.dot) << row.dot;
  locale.set_decimal_separator(",");
  for (const Row& row : rows) EXPECT_EQ(locale.number_text(row.value), row.comma) << row.comma;
  // Infinity is the last row, so this is the final call of the comma pass.
  EXPECT_EQ(log.lines().back(), R"(NumberText(inf#) = "1.#INF")");
  // The passes append in table order, so index 1 is the second row of the first pass, still with a
  // point.
  EXPECT_EQ(log.lines()[1], R"(NumberText(48.5#) = "48.5")");
}

}  // namespace
}  // namespace kestavo::sim
