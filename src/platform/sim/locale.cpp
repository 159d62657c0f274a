#include "platform/sim/locale.h"

#include <charconv>
#include <cmath>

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
  // 0x80..0x9F of code page 1252; the rest of the upper half is Latin-1.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::u16string out;
  out.reserve(ansi.size());
  for (const char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    out += (byte >= 0x80 && byte < 0xA0) ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
  }
  return out;
}

std::string SimLocale::number_text(double value) {
  std::string text = GeneralText(value, separator_);
  log_.add({Area::kLocale, "NumberText", 0, {Number(value) + "#"}, Quote(text)});
  return text;
}

}  // namespace kestavo::sim
