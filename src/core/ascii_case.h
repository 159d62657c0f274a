// Text helpers for ANSI text (one byte per character). Case folding is that of ASCII:
// every name that Kestavo compares without regard to case (command words, label
// names, placeholders, file markers) is plain ASCII.
#pragma once

#include <string>
#include <string_view>

namespace kestavo {

std::string LowerAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// The position of the first occurrence of `needle` in `haystack` at or after `from`,
// without regard to case; npos when there is none. Linear in the haystack's size for
// the short needles Kestavo uses.
std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from = 0);

}  // namespace kestavo
