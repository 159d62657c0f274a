// Number text in the general form with the user's decimal separator.
#include "contract/contract_desktop.h"

namespace kestavo::contract {
namespace {

// Compares number_text with fixed texts for plain, rounded and exponent forms, adapted to the
// desktop's decimal separator.
class LocaleContract : public ContractTest {};

TEST_P(LocaleContract, NumberTextInTheGeneralForm) {
  const std::string dot = desktop().decimal_separator();
  // Swaps only the first point: with a comma, "48.5" becomes "48,5" and "1E+20" stays as it is.
  auto with_separator = [&](std::string text) {
    if (auto at = text.find('.'); at != std::string::npos) text.replace(at, 1, dot);
    return text;
  };
  struct Row {
    double value;
    const char* text;
  };
  // At most 15 significant digits are kept: 123456789012345 fits as it is, while 1234567890123456
  // is rounded and gets an exponent.
  const Row rows[] = {
      {0.5, "0.5"},
      {48.5, "48.5"},
      {-3, "-3"},
      {0, "0"},
      {100000, "100000"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E+15"},
      {1e20, "1E+20"},
      {1e-7, "1E-07"},
      {0.0001, "0.0001"},
      {-2.5e-5, "-2.5E-05"},
      {2.0 / 3, "0.666666666666667"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform().locale.number_text(row.value), with_separator(row.text)) << row.text;
  }
}

KESTAVO_CONTRACT_SUITE(LocaleContract);

}  // namespace
}  // namespace kestavo::contract
