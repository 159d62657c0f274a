// Conversions that follow the user's regional settings.
#pragma once

#include <string>

namespace kestavo {

class Locale {
 public:
  virtual ~Locale() = default;
  // A number in the general form: at most 15 significant digits, no digit grouping,
  // the user's decimal separator (48.5, or 48,5 in a locale with a decimal comma),
  // an exponent ("1E+20", "1E-07") where the plain form would not fit.
  virtual std::string number_text(double value) = 0;
};

}  // namespace kestavo
