// Conversions that follow the user's regional settings.
#pragma once

#include <string>
#include <string_view>

namespace kestavo {

class Locale {
 public:
  virtual ~Locale() = default;
  // A number in the general form: at most 15 significant digits, no digit grouping,
  // the user's decimal separator (48.5, or 48,5 in a locale with a decimal comma),
  // an exponent ("1E+20", "1E-07") where the plain form would not fit.
  virtual std::string number_text(double value) = 0;
  // The same text in `out`, whose space is reused: a caller that keeps `out` between
  // calls makes no new text once it is large enough. This one allocates, as
  // number_text does; a platform whose conversion can write into `out` replaces it.
  virtual void number_text_into(double value, std::string& out) { out = number_text(value); }
  // The UTF-16 form of text in the system's ANSI code page (MultiByteToWideChar with
  // CP_ACP): for the files whose readers want Unicode, such as KML. Bytes without a
  // character in the code page become U+FFFD. Never raises but for memory.
  virtual std::u16string utf16_from_ansi(std::string_view ansi) = 0;
};

}  // namespace kestavo
