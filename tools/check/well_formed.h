// Whether a text is well-formed XML: one root element, tags that nest and match,
// quoted attributes, known or numeric entity references, and comments, CDATA,
// processing instructions and a document type where XML allows them. Only the form
// is checked; neither the encoding's characters nor a schema.
#pragma once

#include <string>
#include <string_view>

namespace kestavo::check {

struct XmlProblem {
  int line = 0;         // 1-based; 0 when the text is well-formed
  std::string reason;   // "" when the text is well-formed
};

XmlProblem CheckWellFormed(std::string_view text);

}  // namespace kestavo::check
