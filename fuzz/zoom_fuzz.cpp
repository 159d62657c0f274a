// Zoom file content: one row per data line (or the default row alone), short whole
// numbers read as themselves, and every range chosen for a speed is one of the
// table's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "camera/zoom_table.h"
#include "check.h"
#include "core/shared_state.h"

namespace {

// Up to nine digits alone: a number that any reading of numbers takes as it is.
bool ShortWholeNumber(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::int32_t Whole(std::string_view text) {
  std::int32_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<kestavo::ZoomRow> rows = kestavo::camera::ParseZoomTable(text);
  FUZZ_CHECK(!rows.empty());

  // The data lines, found here on their own.
  std::size_t data_lines = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const std::size_t first = line.find('=');
    if (!line.empty() && line[0] != '/' && first != std::string_view::npos) {
      FUZZ_CHECK(data_lines < rows.size());
      const std::string_view threshold = line.substr(0, first);
      std::string_view range = line.substr(first + 1);
      range = range.substr(0, range.find('='));
      if (ShortWholeNumber(threshold)) FUZZ_CHECK(rows[data_lines][0] == Whole(threshold));
      if (ShortWholeNumber(range)) FUZZ_CHECK(rows[data_lines][1] == Whole(range));
      ++data_lines;
    }
    start = end;
    if (start < text.size()) {
      const bool crlf = text[start] == '\r' && start + 1 < text.size() && text[start + 1] == '\n';
      start += crlf ? 2 : 1;
    }
  }
  if (data_lines == 0) {
    FUZZ_CHECK(rows.size() == 1);
    FUZZ_CHECK(rows[0] == kestavo::camera::kDefaultZoomRow);
  } else {
    FUZZ_CHECK(rows.size() == data_lines);
  }

  kestavo::SharedState state;
  state.ZoomTable = rows;
  for (const bool metric : {false, true}) {
    state.MetricUnits = metric ? kestavo::kTrue : kestavo::kFalse;
    for (const double knots : {-5.0, 0.0, 13.5, 40.0, 70.2, 1e6}) {
      const std::int32_t range = kestavo::camera::ZoomRangeForSpeed(state, knots);
      FUZZ_CHECK(std::any_of(rows.begin(), rows.end(),
                             [range](const kestavo::ZoomRow& row) { return row[1] == range; }));
    }
  }
  return 0;
}
