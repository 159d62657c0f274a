#include "extension/dispatcher.h"

#include <array>

#include "core/numbers.h"
#include "extension/commands.h"

namespace kestavo {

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
    start = end + 1;
  }
}

const std::string& Command::arg(std::size_t k) const {
  if (!has_arg(k)) throw Failure(kErrSubscript);
  return fields[k];
}

std::int16_t Command::int16_arg(std::size_t k) const { return ToInt16(LeadingNumber(arg(k))); }

double Command::number_arg(std::size_t k) const { return LeadingNumber(arg(k)); }

namespace {

// A null handler marks a word whose steps are not carried out by this build: it is
// matched and answered with its result, and nothing else happens.
constexpr std::array kTable = {
    CommandEntry{"ge_start", 3, commands::GeStart},
    CommandEntry{"ge_close", 3, commands::GeClose},
    CommandEntry{"ge_embed", 2, nullptr},
    CommandEntry{"ge_flyto", 2, nullptr},
    CommandEntry{"ge_getdirections", 2, nullptr},
    CommandEntry{"ge_clear", 2, nullptr},
    CommandEntry{"ge_fulltour", 2, nullptr},
    CommandEntry{"ge_turntour", 2, nullptr},
    CommandEntry{"ge_showroute", 2, nullptr},
    CommandEntry{"ge_play", 2, nullptr},
    CommandEntry{"ge_stop", 2, nullptr},
    CommandEntry{"ge_togglegps", 2, nullptr},
    CommandEntry{"ge_gpsoff", 2, nullptr},
    CommandEntry{"ge_gpson", 2, nullptr},
    CommandEntry{"ge_settilt", 2, commands::GeSetTilt},
    CommandEntry{"ge_addtilt", 2, commands::GeAddTilt},
    CommandEntry{"ge_roadmode", 2, nullptr},
    CommandEntry{"ge_daymode", 2, nullptr},
    CommandEntry{"ge_nightmode", 2, nullptr},
    CommandEntry{"ge_setdarkness", 2, nullptr},
    CommandEntry{"ge_adddarkness", 2, nullptr},
    CommandEntry{"ge_loadzooms", 2, nullptr},
    CommandEntry{"exit", 0, nullptr},
    CommandEntry{"load", 0, nullptr},
    CommandEntry{"main", 0, nullptr},
    CommandEntry{"esc", 0, nullptr},
    CommandEntry{"cancel", 0, nullptr},
};

}  // namespace

std::span<const CommandEntry> CommandTable() { return kTable; }

const CommandEntry* FindCommand(std::string_view lower_word) {
  for (const CommandEntry& entry : kTable) {
    if (lower_word == entry.word) return &entry;
  }
  return nullptr;
}

}  // namespace kestavo
