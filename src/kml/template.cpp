#include "kml/template.h"

#include "core/text.h"

namespace kestavo::kml {

std::string ReplaceNoCase(std::string_view text, std::string_view placeholder,
                          std::string_view replacement) {
  if (placeholder.empty()) return std::string(text);
  std::size_t found = FindNoCase(text, placeholder);
  if (found == std::string_view::npos) return std::string(text);

  std::string out;
  out.reserve(text.size() + (replacement.size() > placeholder.size()
                                 ? replacement.size() - placeholder.size()
                                 : 0));
  std::size_t done = 0;
  while (found != std::string_view::npos) {
    out.append(text, done, found - done);
    out.append(replacement);
    done = found + placeholder.size();
    found = FindNoCase(text, placeholder, done);
  }
  out.append(text, done, std::string_view::npos);
  return out;
}

}  // namespace kestavo::kml
