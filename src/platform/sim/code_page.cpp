#include "platform/sim/code_page.h"

namespace kestavo::sim {
namespace {

// 0x80..0x9F of code page 1252; the rest of the upper half is Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// U+0100..U+017F: the byte of each letter, its own where code page 1252 has it
// (Œ œ Š š Ÿ Ž ž), else its base letter, "?" for those without one.
constexpr char kLatinExtendedA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKk?LlLlLlLlLlNnNnNn???OoOoOo"
    "\x8C\x9CRrRrRrSsSsSs\x8A\x9ATtTtTtUuUuUuUuUuUuWwYy\x9FZzZz\x8E\x9E?";
static_assert(sizeof kLatinExtendedA - 1 == 0x80);

}  // namespace

std::u16string Utf16FromAnsi1252(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (const char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    out += (byte >= 0x80 && byte < 0xA0) ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
  }
  return out;
}

std::string AnsiFromUtf16BestFit1252(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (const char16_t u : wide) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out += static_cast<char>(u);
      continue;
    }
    char byte = '?';
    for (std::size_t i = 0; i < 32; ++i) {
      if (kHigh[i] == u && u != 0xFFFD) byte = static_cast<char>(0x80 + i);
    }
    if (u >= 0x100 && u < 0x180) byte = kLatinExtendedA[u - 0x100];
    if (u == 0x2010 || u == 0x2011) byte = '-';
    out += byte;
  }
  return out;
}

}  // namespace kestavo::sim
