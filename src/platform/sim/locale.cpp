#include "platform/sim/locale.h"

#include <charconv>
#include <cmath>

#include "platform/sim/code_page.h"

namespace kestavo::sim {

std::string SimLocale::GeneralText(double value, const std::string& separator) {
  if (std::isnan(value)) return "1.#QNAN";
  if (std::isinf(value)) return value < 0 ? "-1.#INF" : "1.#INF";
  if (value == 0) return "0";  // negative zero too
  char buffer[64];
  // to_chars with a precision is printf's %g in the "C" locale, whatever the
  // process's locale is.
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  (void)ec;
  std::string text;
  for (const char* p = buffer; p != end; ++p) {
    if (*p == '.') {
      text += separator;
    } else if (*p == 'e') {
      text += 'E';
    } else {
      text += *p;
    }
  }
  return text;
}

std::u16string SimLocale::utf16_from_ansi(std::string_view ansi) {
  return Utf16FromAnsi1252(ansi);
}

std::string SimLocale::number_text(double value) {
  std::string text = GeneralText(value, separator_);
  log_.add({Area::kLocale, "NumberText", 0, {Number(value) + "#"}, Quote(text)});
  return text;
}

}  // namespace kestavo::sim
