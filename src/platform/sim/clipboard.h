// The simulated clipboard: data by format, held open by another program or not, and
// the global memory blocks that pass through it, counted so that a test can assert
// that none leaked (each block is freed or owned by the clipboard).
//
// As user32 has it: open() fails while another program holds the clipboard open and
// succeeds again when this thread has it open already; empty(), get_text() and
// set_text() need the clipboard open by this thread; close() fails when it is not
// open. empty() frees every format's data. CF_TEXT data is given back up to its
// first NUL. No CF_TEXT is made up from other formats.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/clipboard.h"
#include "platform/sim/call_log.h"
#include "platform/sim/faults.h"

namespace kestavo::sim {

inline constexpr std::uint32_t kCfText = 1;
inline constexpr std::uint32_t kCfBitmap = 2;
inline constexpr std::uint32_t kCfDib = 8;
inline constexpr std::uint32_t kCfUnicodeText = 13;

class SimClipboard final : public Clipboard {
 public:
  SimClipboard(CallLog& log, Faults& faults);
  ~SimClipboard() override;

  bool open() override;
  bool close() override;
  bool empty() override;
  std::optional<std::string> get_text() override;
  std::unique_ptr<ClipboardBlock> make_text_block(const std::string& text) override;
  bool set_text(std::unique_ptr<ClipboardBlock> block) override;

  // ---- The test's side (another program using the clipboard): not recorded. ----

  // Replaces the whole content by one format (as another program's Empty and Set).
  void put_text(const std::string& text);  // CF_TEXT, the NUL added
  void put(std::uint32_t format, const std::string& bytes);
  void clear();
  // The raw CF_TEXT bytes without the text's NUL and what follows, or nullopt.
  std::optional<std::string> text() const;
  std::optional<std::string> data(std::uint32_t format) const;
  bool has(std::uint32_t format) const;

  // Another program holds the clipboard open (or lets it go).
  void hold_open_elsewhere(bool held) { held_elsewhere_ = held; }
  bool held_elsewhere() const { return held_elsewhere_; }
  // Open by this thread.
  bool is_open() const { return open_; }

  // Blocks made and not yet freed nor handed to the clipboard.
  int live_blocks() const;
  int blocks_made() const;
  // How often the content was replaced through set_text.
  int texts_set() const { return texts_set_; }

  struct Ledger;

 private:
  CallLog& log_;
  Faults& faults_;
  std::shared_ptr<Ledger> ledger_;
  std::map<std::uint32_t, std::string> formats_;
  std::unique_ptr<ClipboardBlock> text_block_;  // the CF_TEXT block owned by the clipboard
  bool open_ = false;
  bool held_elsewhere_ = false;
  int texts_set_ = 0;
};

}  // namespace kestavo::sim
