#include "camera/zoom_table.h"

#include <cstdint>
#include <optional>

#include "camera/camera_hold.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/steps.h"

namespace kestavo::camera {
namespace {

// A cell takes the number only when it fits; otherwise it keeps what it held.
void StoreCell(std::int32_t& cell, std::string_view text) {
  if (const std::optional<std::int32_t> value = TryInt32(SettingsNumber(text))) cell = *value;
}

// Applies one line (without its line end) to the table, whose last row is the one
// being filled.
void ReadLine(std::string_view line, std::vector<ZoomRow>& rows) {
  if (!line.empty() && line.front() == '/') return;
  const std::size_t first = line.find('=');
  if (first == std::string_view::npos) return;
  std::size_t second = line.find('=', first + 1);
  if (second == std::string_view::npos) second = line.size();

  ZoomRow& row = rows.back();
  StoreCell(row[0], line.substr(0, first));
  StoreCell(row[1], line.substr(first + 1, second - first - 1));
  rows.push_back({0, 0});
}

}  // namespace

double SpeedInUnit(const SharedState& state, double speed_knots) {
  return speed_knots * (state.MetricUnits != kFalse ? kKmhPerKnot : kMphPerKnot);
}

std::int32_t ZoomRangeForSpeed(const SharedState& state, double speed_knots) {
  const std::int32_t row = ZoomRowForSpeed(state, speed_knots);
  return row < 0 ? 0 : state.ZoomTable[static_cast<std::size_t>(row)][1];
}

std::int32_t ZoomRowForSpeed(const SharedState& state, double speed_knots) {
  const std::vector<ZoomRow>& table = state.ZoomTable;
  if (table.empty()) return -1;
  const double speed = SpeedInUnit(state, speed_knots);
  std::size_t found = 0;
  for (std::size_t row = 1; row < table.size(); ++row) {
    if (table[row][0] <= speed) found = row;
  }
  return static_cast<std::int32_t>(found);
}

std::vector<ZoomRow> ParseZoomTable(std::string_view content) {
  // The table grows one spare row of zeros past each data line; the last spare goes
  // at the end. Row 0 starts as the default, so its range stays 300 when it overflows.
  std::vector<ZoomRow> rows = {kDefaultZoomRow};
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = content.size();
    ReadLine(content.substr(pos, end - pos), rows);
    pos = end;
    if (pos < content.size()) {
      const bool crlf = content[pos] == '\r' && pos + 1 < content.size() && content[pos + 1] == '\n';
      pos += crlf ? 2 : 1;
    }
  }
  if (rows.size() > 1) rows.pop_back();
  return rows;
}

void LoadZoomTable(Context& ctx, const std::string& file_name) {
  std::vector<ZoomRow>& table = ctx.state.ZoomTable;
  // A zoom hold starts afresh on the new table's range.
  camera::ForgetZoomHold(ctx.state.Camera);
  // Each step may fail on its own; whatever fails, the default row stands.
  Steps steps;
  steps.run([&] { table.assign(1, kDefaultZoomRow); });
  steps.run([&] {
    Files& files = ctx.platform.files;
    const std::string path = files.extension_folder() + "\\" + file_name;
    if (!files.normal_file_exists(path)) {
      // Without this line a misnamed file looks like a camera that never zooms.
      WriteLog(files, "zooms: no file " + file_name + " in Kestavo's folder; the range is " +
                          std::to_string(kDefaultZoomRow[1]) + " m at every speed");
      return;
    }
    // Parsed aside, so that a read or memory failure halfway leaves the default row.
    std::vector<ZoomRow> rows = ParseZoomTable(files.read(path, false));
    table = std::move(rows);
  });
}

}  // namespace kestavo::camera
