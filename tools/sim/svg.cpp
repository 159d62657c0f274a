#include "sim/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace kestavo::simfront {
namespace {

constexpr double kWidth = 1000, kHeight = 600;
constexpr double kLeft = 70, kRight = 150;               // margins, the right one for labels
constexpr double kSpeedTop = 64, kSpeedBottom = 300;     // upper panel; span labels above it
// A span label's width per character at its font size (10), a generous one for the
// sans-serif fonts a viewer picks, and the room kept between two labels.
constexpr double kLabelCharWidth = 6.5, kLabelGap = 4;
constexpr double kRangeTop = 340, kRangeBottom = 540;    // lower panel

std::string Num(double v) {
  char text[32];
  // One decimal is a tenth of a drawing unit, which keeps long point lists short without visible
  // steps.
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// An axis label: no decimals for whole numbers.
std::string Label(double v) {
  char text[32];
  // The tolerance lets a value that repeated addition has moved slightly off a whole number still
  // print without decimals.
  std::snprintf(text, sizeof text, std::fabs(v - std::round(v)) < 1e-9 ? "%.0f" : "%.1f", v);
  return text;
}

// A round step for about `count` grid lines over `span`.
double NiceStep(double span, int count) {
  // `span` must be above 0 for the logarithm. A span of 66 with 6 lines gives raw 11 and power 10;
  // 1 * 10 is too small, so the step is 20. The step is never below raw, so there are about
  // `count` lines or fewer.
  const double raw = span / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * power) return m * power;
  // Reached only if rounding in log10 or pow leaves the power too small for the loop to match.
  return 10 * power;
}

}  // namespace

TimeAxis ChooseTimeAxis(double span_ms) {
  struct Unit {
    const char* name;
    double ms;
    double up_to;  // spans up to this many units use the unit
    std::vector<double> steps;
  };
  static const Unit kUnits[] = {
      {"seconds", 1000, 180, {1, 2, 5, 10, 15, 20, 30}},
      {"minutes", 60000, 300, {1, 2, 5, 10, 15, 20, 30, 60}},
      {"hours", 3600000, 1e300, {1, 2, 3, 6, 12, 24, 48, 96, 168}},
  };
  constexpr double kMostTicks = 12;
  // Takes the first unit whose limit covers the span, then its first step with at most twelve
  // intervals. Ten minutes are 600 seconds, over the limit of 180, so minutes are used, and 10 / 1
  // fits with step 1. A full hour needs 60 / 5 = 12, so step 5.
  for (const Unit& unit : kUnits) {
    const double span = span_ms / unit.ms;
    if (span > unit.up_to) continue;
    for (double step : unit.steps)
      if (span / step <= kMostTicks) return {unit.name, unit.ms, step};
    // Only hours can get here, for spans above 12 * 168 = 2016 hours; the largest steps of seconds
    // and minutes cover their limits with room to spare.
    return {unit.name, unit.ms, unit.steps.back()};
  }
  return {"hours", 3600000, 168};
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  // Works byte by byte, so a character that UTF-8 stores in two bytes becomes two question marks,
  // and so does each tab or line break become one.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control bytes are not allowed in XML 1.0; bytes of 0x80 and above are kept
        // only as plain ASCII is promised.
        out += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80)
                   ? '?'
                   : c;
    }
  }
  return out;
}

std::string ZoomProfileSvg(const Profile& profile, const std::vector<ZoomRow>& table,
                           const std::vector<DriveSpan>& spans, const std::string& title) {
  const auto& samples = profile.samples;
  const double end_ms = samples.empty()
                            ? 60000.0
                            : static_cast<double>(samples.back().at_ms + samples.back().duration_ms);
  double max_speed = 60, max_range = 0;
  for (const ProfileSample& s : samples) {
    max_speed = std::max(max_speed, s.speed);
    max_range = std::max(max_range, static_cast<double>(s.range));
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) max_speed = std::max(max_speed, static_cast<double>(table[i][0]));
    max_range = std::max(max_range, static_cast<double>(table[i][1]));
  }
  max_speed *= 1.1;
  max_range = std::max(max_range * 1.1, 100.0);
  const double plot_w = kWidth - kLeft - kRight;
  auto x = [&](double ms) { return kLeft + plot_w * ms / end_ms; };
  auto ys = [&](double kmh) { return kSpeedBottom - (kSpeedBottom - kSpeedTop) * kmh / max_speed; };
  auto yr = [&](double m) { return kRangeBottom - (kRangeBottom - kRangeTop) * m / max_range; };

  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << kWidth
      << "\" height=\"" << kHeight << "\" viewBox=\"0 0 " << kWidth << " " << kHeight
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<title>" << XmlEscape("Zoom profile: " + title) << "</title>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"" << kLeft << "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">"
      << XmlEscape("Speed and chosen range: " + title) << "</text>\n";

  // Shaded spans across both panels, labelled above the upper one where no line runs.
  // A label that would run into the one before it on its row is left out (its span
  // keeps its tooltip): close gaps of a long drive would otherwise print over each
  // other.
  double label_end[2] = {-1e9, -1e9};  // per row: where the last label ends
  for (const DriveSpan& span : spans) {
    const bool night = span.what == "night";
    svg << "<rect x=\"" << Num(x(static_cast<double>(span.from_ms))) << "\" y=\"" << kSpeedTop
        << "\" width=\"" << Num(x(static_cast<double>(span.to_ms)) - x(static_cast<double>(span.from_ms)))
        << "\" height=\"" << kRangeBottom - kSpeedTop << "\" fill=\""
        << (night ? "#1a237e" : "#9e9e9e") << "\" fill-opacity=\"" << (night ? "0.12" : "0.35")
        << "\"><title>" << XmlEscape(span.what) << "</title></rect>\n";
    const double label_x = x(static_cast<double>(span.from_ms)) + 2;
    double& row_end = label_end[night ? 0 : 1];
    if (label_x < row_end + kLabelGap) continue;
    row_end = label_x + kLabelCharWidth * static_cast<double>(span.what.size());
    svg << "<text x=\"" << Num(label_x) << "\" y=\"" << kSpeedTop - (night ? 4 : 16)
        << "\" fill=\"#444\" font-size=\"10\">" << XmlEscape(span.what) << "</text>\n";
  }

  // Panels, grids and axes.
  for (auto [top, bottom] : {std::pair{kSpeedTop, kSpeedBottom}, std::pair{kRangeTop, kRangeBottom}})
    svg << "<rect x=\"" << kLeft << "\" y=\"" << top << "\" width=\"" << plot_w << "\" height=\""
        << bottom - top << "\" fill=\"none\" stroke=\"#333\"/>\n";
  const TimeAxis axis = ChooseTimeAxis(end_ms);
  for (double t = 0; t * axis.unit_ms <= end_ms + 1e-6; t += axis.step) {
    const double px = x(t * axis.unit_ms);
    svg << "<line x1=\"" << Num(px) << "\" y1=\"" << kRangeBottom << "\" x2=\"" << Num(px)
        << "\" y2=\"" << kRangeBottom + 5 << "\" stroke=\"#333\"/>"
        << "<text x=\"" << Num(px) << "\" y=\"" << kRangeBottom + 18
        << "\" text-anchor=\"middle\">" << Label(t) << "</text>\n";
  }
  svg << "<text x=\"" << kLeft + plot_w / 2 << "\" y=\"" << kRangeBottom + 36
      << "\" text-anchor=\"middle\">time (" << axis.unit << ")</text>\n";
  const double speed_step = NiceStep(max_speed, 6);
  for (double v = 0; v <= max_speed; v += speed_step)
    svg << "<text x=\"" << kLeft - 6 << "\" y=\"" << Num(ys(v) + 4) << "\" text-anchor=\"end\">"
        << Label(v) << "</text>\n";
  const double range_step = NiceStep(max_range, 5);
  for (double v = 0; v <= max_range; v += range_step)
    svg << "<text x=\"" << kLeft - 6 << "\" y=\"" << Num(yr(v) + 4) << "\" text-anchor=\"end\">"
        << Label(v) << "</text>\n";
  svg << "<text x=\"16\" y=\"" << (kSpeedTop + kSpeedBottom) / 2 << "\" transform=\"rotate(-90 16 "
      << (kSpeedTop + kSpeedBottom) / 2 << ")\" text-anchor=\"middle\">speed (" << XmlEscape(profile.unit) << ")</text>\n"
      << "<text x=\"16\" y=\"" << (kRangeTop + kRangeBottom) / 2 << "\" transform=\"rotate(-90 16 "
      << (kRangeTop + kRangeBottom) / 2 << ")\" text-anchor=\"middle\">range (m)</text>\n";

  // The table: thresholds over the speeds (row 0's is never compared), ranges over
  // the ranges.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const double r = yr(table[i][1]);
    svg << "<line x1=\"" << kLeft << "\" y1=\"" << Num(r) << "\" x2=\"" << kLeft + plot_w
        << "\" y2=\"" << Num(r) << "\" stroke=\"#2e7d32\" stroke-opacity=\"0.35\"/>\n";
    if (i == 0) continue;
    const double t = static_cast<double>(table[i][0]);
    if (t < 0 || t > max_speed) continue;
    svg << "<line x1=\"" << kLeft << "\" y1=\"" << Num(ys(t)) << "\" x2=\"" << kLeft + plot_w
        << "\" y2=\"" << Num(ys(t)) << "\" stroke=\"#2e7d32\" stroke-dasharray=\"6 4\"/>"
        << "<text x=\"" << kLeft + plot_w + 6 << "\" y=\"" << Num(ys(t) + 4)
        << "\" fill=\"#2e7d32\">" << table[i][0] << " " << XmlEscape(profile.unit) << ": " << table[i][1]
        << " m</text>\n";
  }
  svg << "<text x=\"" << kLeft + plot_w + 6 << "\" y=\"" << Num(ys(0) + 4) << "\" fill=\"#2e7d32\">"
      << "below: " << (table.empty() ? 0 : table[0][1]) << " m</text>\n";

  // Speed: a polyline, broken where there is no fix: at a fix that is not valid, and
  // across a span without fix between two valid ones (a silence of the receiver).
  // Range: steps.
  auto no_fix_between = [&](std::int64_t from, std::int64_t to) {
    for (const DriveSpan& span : spans)
      if (span.what == "no fix" && span.from_ms < to && span.to_ms > from) return true;
    return false;
  };
  svg << "<g fill=\"none\" stroke=\"#1565c0\" stroke-width=\"1.5\">\n";
  std::string points;
  auto flush = [&] {
    if (!points.empty()) svg << "<polyline points=\"" << points << "\"/>\n";
    points.clear();
  };
  const ProfileSample* last_valid = nullptr;
  for (const ProfileSample& s : samples) {
    if (!s.valid) {
      flush();
      last_valid = nullptr;
      continue;
    }
    if (last_valid && no_fix_between(last_valid->at_ms, s.at_ms)) flush();
    points += Num(x(static_cast<double>(s.at_ms))) + "," + Num(ys(s.speed)) + " ";
    last_valid = &s;
  }
  flush();
  svg << "</g>\n<g fill=\"none\" stroke=\"#c62828\" stroke-width=\"1.5\">\n";
  for (const ProfileSample& s : samples) {
    if (s.range == 0) {
      flush();
      continue;
    }
    const double from = x(static_cast<double>(s.at_ms));
    const double to = x(static_cast<double>(s.at_ms + s.duration_ms));
    points += Num(from) + "," + Num(yr(s.range)) + " " + Num(to) + "," + Num(yr(s.range)) + " ";
  }
  flush();
  svg << "</g>\n";
  // With a camera hold, the table's range for the speed beside the range held.
  if (profile.held) {
    svg << "<g fill=\"none\" stroke=\"#ef6c00\" stroke-width=\"1\" stroke-dasharray=\"3 2\">\n";
    for (const ProfileSample& s : samples) {
      if (s.range == 0 || !s.valid) {
        flush();
        continue;
      }
      const double from = x(static_cast<double>(s.at_ms));
      const double to = x(static_cast<double>(s.at_ms + s.duration_ms));
      points += Num(from) + "," + Num(yr(s.table_range)) + " " + Num(to) + "," +
                Num(yr(s.table_range)) + " ";
    }
    flush();
    svg << "</g>\n<text x=\"" << kLeft + plot_w + 6 << "\" y=\"" << kRangeTop + 26
        << "\" fill=\"#ef6c00\">table's range</text>\n";
  }
  svg << "<text x=\"" << kLeft + plot_w + 6 << "\" y=\"" << kRangeTop + 12
      << "\" fill=\"#c62828\">range in GPS.kml</text>\n"
      << "<text x=\"" << kLeft + plot_w + 6 << "\" y=\"" << kSpeedTop - 6
      << "\" fill=\"#1565c0\">speed of the fix</text>\n";
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace kestavo::simfront
