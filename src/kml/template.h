// Placeholder filling for the KML templates.
//
// A placeholder is a word in square brackets ("[GPSLAT]"), found without regard to
// case (ASCII folding). Templates are data: any content works, with or without
// placeholders, of any size.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kestavo::kml {

// `text` with every occurrence of `placeholder` replaced by `replacement`, found
// without regard to case; all other bytes pass unchanged. Occurrences are found from
// left to right without overlapping, and a replacement is never searched again, so
// a replacement that holds the placeholder itself stays as it is. An empty
// placeholder replaces nothing. One pass over `text` that builds the result; the
// work is linear in the text's length for the short placeholders used here.
std::string ReplaceNoCase(std::string_view text, std::string_view placeholder,
                          std::string_view replacement);

// One step of FillPlaceholders.
struct Fill {
  std::string_view placeholder;
  std::string_view replacement;
};

// Appends to `out` what ReplaceNoCase would give for each fill in turn, each on the
// text that the previous ones left, and then `end`: a replacement holding a later placeholder has it
// filled by the later step, and one that completes a placeholder with the text
// beside it does too.
//
// The common case takes two passes over `text` whatever the number of fills and
// grows `out` at most once, to the exact size: every
// placeholder is a bracketed word ("[...]" without brackets inside), no replacement
// holds a "[", and no placeholder stands after a "[" that is not closed before it.
// Then the steps cannot make a placeholder that was not there, and filling all of
// them at once is the same as filling them in turn. Anything else (a folder named
// "C:\[x]", say) is filled step by step.
void FillPlaceholders(std::string_view text, std::span<const Fill> fills, std::string& out,
                      std::string_view end = {});

}  // namespace kestavo::kml
