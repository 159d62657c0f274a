/*
 * Splits a command string into fields, reads arguments from them and finds the handler for a
 * command word. Argument reading reports a missing field by throwing Failure, so handlers call it
 * inside a step. Lookup walks the main table and then the camera table, and hands out pointers
 * into tables that live as long as the program.
 */
#include "extension/dispatcher.h"

#include <array>

#include "core/numbers.h"
#include "extension/commands.h"

namespace kestavo {

// The result has at least one field: an empty command gives a single empty one, so field 0 exists.
// "a;;b" gives "a", "" and "b".
std::vector<std::string> SplitFields(std::string_view command) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = command.find(';', start);
    if (end == std::string_view::npos) {
      fields.emplace_back(command.substr(start));
      return fields;
    }
    fields.emplace_back(command.substr(start, end - start));
    // After a closing ";" start equals the command's size, which find and substr both accept;
    // "esc;" thus ends with an empty second field.
    start = end + 1;
  }
}

const std::string& Command::arg(std::size_t k) const {
  if (!has_arg(k)) throw Failure(kErrSubscript);
  return fields[k];
}

// A failure from arg passes straight through; "2.5" gives 2 and "3.5" gives 4.
std::int16_t Command::int16_arg(std::size_t k) const { return ToInt16(LeadingNumber(arg(k))); }

double Command::number_arg(std::size_t k) const { return LeadingNumber(arg(k)); }

namespace {

constexpr std::array kTable = {
    CommandEntry{"ge_start", 3, commands::GeStart},
    CommandEntry{"ge_close", 3, commands::GeClose},
    CommandEntry{"ge_embed", 2, commands::GeEmbed},
    CommandEntry{"ge_flyto", 2, commands::GeFlyTo},
    CommandEntry{"ge_getdirections", 2, commands::GeGetDirections},
    CommandEntry{"ge_clear", 2, commands::GeClear},
    CommandEntry{"ge_fulltour", 2, commands::GeFullTour},
    CommandEntry{"ge_turntour", 2, commands::GeTurnTour},
    CommandEntry{"ge_showroute", 2, commands::GeShowRoute},
    CommandEntry{"ge_play", 2, commands::GePlay},
    CommandEntry{"ge_stop", 2, commands::GeStop},
    CommandEntry{"ge_togglegps", 2, commands::GeToggleGps},
    CommandEntry{"ge_gpsoff", 2, commands::GeGpsOff},
    CommandEntry{"ge_gpson", 2, commands::GeGpsOn},
    CommandEntry{"ge_settilt", 2, commands::GeSetTilt},
    CommandEntry{"ge_addtilt", 2, commands::GeAddTilt},
    CommandEntry{"ge_roadmode", 2, commands::GeRoadMode},
    CommandEntry{"ge_daymode", 2, commands::GeDayMode},
    CommandEntry{"ge_nightmode", 2, commands::GeNightMode},
    CommandEntry{"ge_setdarkness", 2, commands::GeSetDarkness},
    CommandEntry{"ge_adddarkness", 2, commands::GeAddDarkness},
    CommandEntry{"ge_loadzooms", 2, commands::GeLoadZooms},
    CommandEntry{"exit", 0, commands::Exit},
    CommandEntry{"load", 0, commands::Leave},
    CommandEntry{"main", 0, commands::Leave},
    CommandEntry{"esc", 0, commands::Leave},
    CommandEntry{"cancel", 0, commands::Leave},
};

}  // namespace

std::span<const CommandEntry> CommandTable() { return kTable; }

// The list is static because the returned span only points at it; a local array would be gone on
// return.
std::span<const std::span<const CommandEntry>> CommandTables() {
  static const std::array<std::span<const CommandEntry>, 2> kTables = {
      CommandTable(), commands::CameraCommandTable()};
  return kTables;
}

// Compares the text exactly, so the caller must lower the word first. "ge_zoomhold" matches none
// of the 27 main entries and is found in the second table.
const CommandEntry* FindCommand(std::string_view lower_word) {
  for (std::span<const CommandEntry> table : CommandTables()) {
    for (const CommandEntry& entry : table) {
      if (lower_word == entry.word) return &entry;
    }
  }
  return nullptr;
}

}  // namespace kestavo
