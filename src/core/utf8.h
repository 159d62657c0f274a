// Reading UTF-8, for text that arrives from editors (templates, scripts).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestavo {

// The character of the UTF-8 sequence at `at` (below text.size()), with its length;
// length 0 when the bytes there are no valid UTF-8 (overlong forms, surrogates and
// values beyond U+10FFFF included).
char32_t Utf8At(std::string_view text, std::size_t at, std::size_t& length);

// The UTF-16 units of `bytes` (UTF-16 text after its byte-order mark), in pairs of
// bytes in the given order; an odd last byte is left out, for the caller to judge.
std::u16string Utf16Units(std::string_view bytes, bool big_endian);

}  // namespace kestavo
