// zoom-profile.svg: the speed and the range that the zoom table chose, over the
// drive's time, one above the other on one time axis. The table's thresholds are
// dashed lines across the speed panel, each labelled with the range it selects, and
// its ranges faint lines across the range panel; spans without a fix and night
// spans are shaded. A range that hunts shows as a comb in the lower panel.
#pragma once

#include <string>
#include <vector>

#include "core/shared_state.h"
#include "sim/drive.h"
#include "sim/profile.h"

namespace kestavo::simfront {

// A standalone SVG 1.1 document (UTF-8, no scripts, no external references).
std::string ZoomProfileSvg(const Profile& profile, const std::vector<ZoomRow>& table,
                           const std::vector<DriveSpan>& spans, const std::string& title);

// The time axis's ticks: every `step` `unit`s (`unit_ms` each). Seconds up to three
// minutes, minutes up to five hours, hours beyond; at most 12 steps, each a whole
// number of the unit, so that no two labels read the same.
struct TimeAxis {
  const char* unit;
  double unit_ms;
  double step;
};
TimeAxis ChooseTimeAxis(double span_ms);

// Text made safe for XML character data and attribute values.
std::string XmlEscape(const std::string& text);

}  // namespace kestavo::simfront
