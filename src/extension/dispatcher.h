// The command grammar and the dispatch table.
//
// A command string is split at every ";" into fields (no escaping, no trimming, no
// limit; empty fields count). Field 0 is the command word, matched in lower case
// against the table; field k is argument k.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/steps.h"

namespace kestavo {

class DVExtension;

std::vector<std::string> SplitFields(std::string_view command);

// One command being carried out: its fields, the host's form and the step runner of
// the command's "continue after error" policy. What ProcessCommand answers is the
// table's (CommandEntry::result).
struct Command {
  Context& ctx;
  DVExtension& extension;
  std::string& CMD;
  const ObjectRef& frm;
  std::vector<std::string> fields;
  std::string word;  // field 0 in lower case
  Steps steps;

  bool has_arg(std::size_t k) const { return k < fields.size(); }
  // Argument k exactly as received; raises 9 when there is no such field.
  const std::string& arg(std::size_t k) const;
  // Argument k by the leading-number rule, rounded half to even into 16 bits; raises
  // 9 for a missing field and 6 when the value does not fit.
  std::int16_t int16_arg(std::size_t k) const;
  // Argument k by the leading-number rule, unrounded.
  double number_arg(std::size_t k) const;
};

using CommandHandler = void (*)(Command&);

struct CommandEntry {
  const char* word;
  std::int16_t result;  // what ProcessCommand answers for this word
  CommandHandler handler;
};

// The table, in the order of comparison.
std::span<const CommandEntry> CommandTable();

// Every table that the dispatcher searches, in the order of search: CommandTable,
// then the camera hold's commands (commands::CameraCommandTable).
std::span<const std::span<const CommandEntry>> CommandTables();

// The first entry whose word equals `lower_word`, or nullptr, searching CommandTables.
const CommandEntry* FindCommand(std::string_view lower_word);

}  // namespace kestavo
