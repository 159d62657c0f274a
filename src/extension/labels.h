// The labels and indicators (lamps) that the front end asks for by name.
//
// Names are matched after the asked name is turned to lower case; otherwise the
// comparison is exact. One table each: searching it is the whole answer.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/context.h"

namespace kestavo {

struct NamedAnswer {
  const char* name;
  std::string (*answer)(const Context&);
};

// Labels: texts. An unknown name answers "".
std::span<const NamedAnswer> LabelTable();
// Indicators: "True" or "False". An unknown name answers "False".
std::span<const NamedAnswer> IndicatorTable();

// The first entry whose name equals `lower_name`, or nullptr.
const NamedAnswer* FindAnswer(std::span<const NamedAnswer> table, std::string_view lower_name);

}  // namespace kestavo
