#include "kml/zoom_table.h"

#include <cstdint>
#include <optional>

#include "core/numbers.h"
#include "core/steps.h"
#include "kml/camera_hold.h"

namespace kestavo {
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

void LoadZoomTable(Context& ctx, const std::string& fileName) {
  std::vector<ZoomRow>& table = ctx.state.ZoomTable;
  // A zoom hold starts afresh on the new table's range.
  kml::ForgetZoomHold(ctx.state.Camera);
  // Each step may fail on its own; whatever fails, the default row stands.
  Steps steps;
  steps.run([&] { table.assign(1, kDefaultZoomRow); });
  steps.run([&] {
    Files& files = ctx.platform.files;
    const std::string path = files.extension_folder() + "\\" + fileName;
    if (!files.normal_file_exists(path)) return;
    // Parsed aside, so that a read or memory failure halfway leaves the default row.
    std::vector<ZoomRow> rows = ParseZoomTable(files.read(path, false));
    table = std::move(rows);
  });
}

}  // namespace kestavo
