// The simulated desktop's memory of every platform call, in the order made.
//
// Each call is one printable line, close to the Win32 call it stands for:
//   FindWindowExA(1002, 0, "QWidget", "Search") = 1005
//   RegOpenKeyExA(HKEY_CURRENT_USER, "Software\Google\GECommonSettings", 0, 0x20019) = 0, key 0x100
//   AppendFile("C:\kestavo.txt", "startge\r\n")
//   Shell("", 0) raises 5
// Numbers that are flags, messages, keys or style words print in hexadecimal ("0x10"),
// handles and sizes in decimal. Texts print in double quotes with control bytes and
// quotes escaped ("\r\n", "\x01", "\""); backslashes print as they are, so Windows
// paths stay readable. Payloads (file contents, clipboard texts) longer than 64 bytes
// print as their size ("2048 bytes") so that a line stays a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/window_manager.h"

namespace kestavo::sim {

// Which interface a call belongs to, for "no registry call at all" tests.
enum class Area {
  kWindows,
  kRegistry,
  kClipboard,
  kFiles,
  kProcesses,
  kAutomation,
  kClock,
  kTimers,
  kLocale,
};

struct Call {
  Call() = default;
  Call(Area area_, std::string kind_, Hwnd window_, std::vector<std::string> args_,
       std::string result_ = "", std::optional<int> raised_ = std::nullopt)
      : area(area_),
        kind(std::move(kind_)),
        window(window_),
        args(std::move(args_)),
        result(std::move(result_)),
        raised(raised_) {}

  Area area = Area::kWindows;
  // The call's name: "FindWindowExA", "RegQueryValueExA", "Sleep", "Tick", ...
  std::string kind;
  // The window the call acts on (the parent for FindWindowExA), 0 for none.
  Hwnd window = 0;
  // The arguments, each already printed.
  std::vector<std::string> args;
  // The printed result; empty for calls without one (keybd_event, Sleep).
  std::string result;
  // The Failure number when the call raised one; `result` is then unused.
  std::optional<int> raised;

  // The call as one line (see the top of this file).
  std::string text() const;
  friend bool operator==(const Call&, const Call&) = default;
};

// An ordered, shared record of calls. Every part of one Desktop writes into the same
// log, so the relative order of window, clipboard and clock calls is kept.
class CallLog {
 public:
  using Predicate = std::function<bool(const Call&)>;

  // Appends a call and gives its position (for `set_result`); while recording is off
  // nothing is kept and the position is kNotRecorded.
  std::size_t add(Call call);
  static constexpr std::size_t kNotRecorded = static_cast<std::size_t>(-1);
  // Recording can be switched off for long runs (a simulated day of driving makes
  // millions of calls); it is on at first.
  void set_recording(bool on) { recording_ = on; }
  bool recording() const { return recording_; }
  // Fills in the result of a call recorded before it finished (a sent message whose
  // handler makes calls of its own records those after it).
  void set_result(std::size_t position, std::string result);

  const std::vector<Call>& calls() const { return calls_; }
  std::size_t size() const { return calls_.size(); }
  void clear() { calls_.clear(); }

  // The calls as lines: all of them, those of some kinds, of one area, on one window
  // (Call::window), or those from a position on (`size()` taken earlier is a mark).
  std::vector<std::string> lines() const;
  std::vector<std::string> lines(std::initializer_list<std::string_view> kinds) const;
  std::vector<std::string> lines(Area area) const;
  std::vector<std::string> lines_on(Hwnd window) const;
  std::vector<std::string> lines_since(std::size_t position) const;
  std::vector<std::string> lines_where(const Predicate& keep) const;

  std::vector<Call> select(const Predicate& keep) const;
  std::size_t count(std::string_view kind) const;
  std::size_t count(Area area) const;

 private:
  std::vector<Call> calls_;
  bool recording_ = true;
};

// The lines of some calls.
std::vector<std::string> Lines(const std::vector<Call>& calls);
// Named fragments joined into one expected sequence.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts);

// A readable difference of two sequences, "" when they are equal. Lines common to
// both start with two blanks, lines only expected with "- ", lines only in the actual
// sequence with "+ ".
std::string DiffLines(const std::vector<std::string>& expected,
                      const std::vector<std::string>& actual);

// Printing helpers shared by the simulated interfaces.
std::string Quote(std::string_view text);       // "text" with escapes
std::string QuoteData(std::string_view bytes);  // Quote, or "N bytes" past 64 bytes
std::string QuoteOrNull(const std::optional<std::string>& text);  // NULL for nullopt
std::string Dec(std::int64_t value);
std::string Hex(std::uint64_t value);  // "0x1f", and "0" for zero
std::string Hex32(std::int32_t value);  // the 32 bits as unsigned hexadecimal
std::string BoolResult(bool value);     // a Win32 BOOL: "1" or "0"
std::string BoolText(bool value);       // "true" or "false"
std::string Number(double value);       // shortest text that reads back the same

}  // namespace kestavo::sim
