#include "extension/labels.h"

#include <array>

#include "core/numbers.h"

namespace kestavo {
namespace {

std::string FlagText(Flag flag) { return flag != kFalse ? "True" : "False"; }

constexpr std::array kLabels = {
    NamedAnswer{"ge_tilt", [](const SharedState& s) { return DecimalText(s.Tilt); }},
    NamedAnswer{"ge_darkness", [](const SharedState& s) { return DecimalText(s.Darkness); }},
};

constexpr std::array kIndicators = {
    NamedAnswer{"ge_showgps", [](const SharedState& s) { return FlagText(s.ShowGps); }},
    NamedAnswer{"ge_running", [](const SharedState& s) { return FlagText(s.EarthRunning); }},
};

}  // namespace

std::span<const NamedAnswer> LabelTable() { return kLabels; }

std::span<const NamedAnswer> IndicatorTable() { return kIndicators; }

const NamedAnswer* FindAnswer(std::span<const NamedAnswer> table, std::string_view lower_name) {
  for (const NamedAnswer& entry : table) {
    if (lower_name == entry.name) return &entry;
  }
  return nullptr;
}

}  // namespace kestavo
