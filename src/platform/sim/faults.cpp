/*
 * Keeps at most one armed fault per kind and decides call by call whether it strikes. fail()
 * validates and arms, hit() counts calls against the armed fault and tallies those that fail, and
 * failures() reads that tally, which neither clear() nor rearming resets.
 */
#include "platform/sim/faults.h"

#include <algorithm>
#include <array>

namespace kestavo::sim {

namespace {

// Besides the window manager's calls.
constexpr std::array<std::string_view, 21> kOtherFailingKinds = {
    "RegOpenKeyExA",    "RegQueryValueExA", "RegCloseKey",      "OpenClipboard",
    "CloseClipboard",   "EmptyClipboard",   "GetClipboardData", "GlobalAlloc",
    "GlobalLock",       "SetClipboardData", "AppendFile",       "WriteFile",
    "ReplaceFile",      "ReadFile",         "NormalFileExists", "PowerCut",
    "Shell",            "CreateObject",     "Get",              "Call",
    "Put",
};

}  // namespace

bool Faults::can_fail(std::string_view kind) {
  const auto in = [&](const auto& kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
  };
  return in(kWindowCallKinds) || in(kOtherFailingKinds);
}

void Faults::fail(std::string_view kind, int nth, bool persistent, int error) {
  if (!can_fail(kind)) {
    throw std::invalid_argument("no fault can be injected into " + std::string(kind));
  }
  // hit() raises `seen` to 1 before comparing, so a one-shot fault with nth 0 would never strike.
  if (nth < 1) throw std::invalid_argument("fault count starts at 1");
  armed_.insert_or_assign(std::string(kind), Armed{nth, persistent, error, 0});
}

void Faults::clear(std::string_view kind) {
  if (auto it = armed_.find(kind); it != armed_.end()) armed_.erase(it);
}

void Faults::clear() { armed_.clear(); }

std::optional<int> Faults::hit(std::string_view kind) {
  auto it = armed_.find(kind);
  if (it == armed_.end()) return std::nullopt;
  Armed& armed = it->second;
  ++armed.seen;
  // With nth = 3, calls 1 and 2 pass and call 3 fails; call 4 fails only if the fault is
  // persistent.
  const bool fails = armed.persistent ? armed.seen >= armed.nth : armed.seen == armed.nth;
  if (!fails) return std::nullopt;
  // Copied out first, since erasing a one-shot fault destroys the entry that `armed` refers to.
  const int error = armed.error;
  if (!armed.persistent) armed_.erase(it);
  auto counted = failures_.find(kind);
  if (counted == failures_.end()) {
    failures_.emplace(std::string(kind), 1);
  } else {
    ++counted->second;
  }
  return error;
}

int Faults::failures(std::string_view kind) const {
  auto it = failures_.find(kind);
  return it == failures_.end() ? 0 : it->second;
}

}  // namespace kestavo::sim
