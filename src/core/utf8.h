// Reading UTF-8, for text that arrives from editors (templates, scripts).
#pragma once

#include <cstddef>
#include <string_view>

namespace kestavo {

// The character of the UTF-8 sequence at `at` (below text.size()), with its length;
// length 0 when the bytes there are no valid UTF-8 (overlong forms, surrogates and
// values beyond U+10FFFF included).
char32_t Utf8At(std::string_view text, std::size_t at, std::size_t& length);

}  // namespace kestavo
