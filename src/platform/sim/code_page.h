// Code page 1252, the ANSI code page of the Western systems that the front end runs
// on, as Windows converts it (MultiByteToWideChar and WideCharToMultiByte with
// CP_ACP and no flags).
#pragma once

#include <string>
#include <string_view>

namespace kestavo::sim {

// Each byte as its character; the five unassigned bytes become U+FFFD.
std::u16string Utf16FromAnsi1252(std::string_view ansi);

// Each UTF-16 code unit as one byte: the character's own byte where the code page has
// it, else a best fit (the letters of Latin Extended-A as their base letter: "Ł" is
// "L", "ő" is "o"; the hyphens U+2010 and U+2011 as "-"), else "?". A surrogate is
// a code unit like any other, so a character beyond U+FFFF (an emoji) becomes "??".
std::string AnsiFromUtf16BestFit1252(std::u16string_view wide);

}  // namespace kestavo::sim
