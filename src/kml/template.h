// Placeholder filling for the KML templates.
//
// A placeholder is a word in square brackets ("[GPSLAT]"), found without regard to
// case (ASCII folding). Templates are data: any content works, with or without
// placeholders, of any size.
#pragma once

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

}  // namespace kestavo::kml
