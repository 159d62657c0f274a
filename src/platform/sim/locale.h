// Number text on the simulated desktop: the general form of the automation runtime's
// conversion of a double, with a decimal separator that a test can set.
#pragma once

#include <string>
#include <string_view>

#include "platform/locale.h"
#include "platform/sim/call_log.h"

namespace kestavo::sim {

class SimLocale final : public Locale {
 public:
  explicit SimLocale(CallLog& log) : log_(log) {}

  // As printf's "%.15G": at most 15 significant digits, trailing zeros dropped, an
  // exponent of at least two digits when the decimal exponent is below -4 or 15 and
  // above (0.1 -> "0.1", 1e15 -> "1E+15", 1e-7 -> "1E-07"). Negative zero gives "0";
  // infinities and NaN give "1.#INF", "-1.#INF" and "1.#QNAN" as the Windows runtime
  // prints them.
  std::string number_text(double value) override;
  // Code page 1252, the ANSI code page of the Western systems that the front end runs
  // on; its five unassigned bytes become U+FFFD. Not recorded: it asks nothing of the
  // desktop.
  std::u16string utf16_from_ansi(std::string_view ansi) override;

  // "." at first; "," for a locale with a decimal comma.
  void set_decimal_separator(std::string separator) { separator_ = std::move(separator); }
  const std::string& decimal_separator() const { return separator_; }

  // The conversion without recording it.
  static std::string GeneralText(double value, const std::string& separator);

 private:
  CallLog& log_;
  std::string separator_ = ".";
};

}  // namespace kestavo::sim
