/*
 * Models the clipboard as raw bytes by format and an open flag, with a ledger that counts memory
 * blocks. A text goes through make_text_block into a block, and set_text copies its bytes into the
 * map and keeps the block. empty, get_text and set_text work only between open() and close(); put
 * and clear skip that check. The platform calls ask for an injected fault before acting and log
 * their outcome, failed or not.
 */
#include "platform/sim/clipboard.h"

namespace kestavo::sim {

// Shared with the blocks, which may outlive the clipboard.
struct SimClipboard::Ledger {
  int made = 0;
  int live = 0;  // neither freed nor owned by the clipboard
};

namespace {

// Counts itself into `live` when made and out once: in hand_over(), or in the destructor if that
// was not called. hand_over() may run only once per block, as a second call would lower the count
// again.
class SimBlock final : public ClipboardBlock {
 public:
  SimBlock(std::shared_ptr<SimClipboard::Ledger> ledger, int id, std::string bytes)
      : ledger_(std::move(ledger)), id_(id), bytes_(std::move(bytes)) {
    ++ledger_->made;
    ++ledger_->live;
  }
  ~SimBlock() override {
    if (!owned_) --ledger_->live;
  }
  void hand_over() {
    owned_ = true;
    --ledger_->live;
  }
  int id() const { return id_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::shared_ptr<SimClipboard::Ledger> ledger_;
  int id_;
  std::string bytes_;
  bool owned_ = false;
};

}  // namespace

SimClipboard::SimClipboard(CallLog& log, Faults& faults)
    : log_(log), faults_(faults), ledger_(std::make_shared<Ledger>()) {}

SimClipboard::~SimClipboard() = default;

bool SimClipboard::open() {
  bool ok = false;
  // The fault is asked for first, even while another program holds the clipboard. A failed open
  // leaves open_ as it was, so an earlier successful open still counts.
  if (!faults_.hit("OpenClipboard") && !held_elsewhere_) ok = open_ = true;
  log_.add({Area::kClipboard, "OpenClipboard", 0, {"0"}, BoolResult(ok)});
  return ok;
}

bool SimClipboard::close() {
  bool ok = false;
  if (!faults_.hit("CloseClipboard") && open_) {
    open_ = false;
    ok = true;
  }
  log_.add({Area::kClipboard, "CloseClipboard", 0, {}, BoolResult(ok)});
  return ok;
}

bool SimClipboard::empty() {
  bool ok = false;
  if (!faults_.hit("EmptyClipboard") && open_) {
    formats_.clear();
    // Freeing the owned block does not change the live count, because hand_over() has already
    // taken it out.
    text_block_.reset();
    ok = true;
  }
  log_.add({Area::kClipboard, "EmptyClipboard", 0, {}, BoolResult(ok)});
  return ok;
}

std::optional<std::string> SimClipboard::get_text() {
  std::optional<std::string> result;
  // GlobalLock is asked for only once there is text to lock. Every failure here gives nullopt and
  // is logged as NULL.
  if (!faults_.hit("GetClipboardData") && open_ && has(kCfText) && !faults_.hit("GlobalLock")) {
    result = text();
  }
  log_.add({Area::kClipboard, "GetClipboardData", 0, {"CF_TEXT"},
            result ? QuoteData(*result) : "NULL"});
  return result;
}

std::unique_ptr<ClipboardBlock> SimClipboard::make_text_block(const std::string& text) {
  std::unique_ptr<SimBlock> block;
  if (!faults_.hit("GlobalAlloc")) {
    // The constructor raises `made` afterwards, so the first block gets id 1. The added NUL counts
    // in the logged size: "GE" takes 3 bytes.
    block = std::make_unique<SimBlock>(ledger_, ledger_->made + 1, text + '\0');
    // The destructor takes the block out of `live`, but `made` keeps it, so its id is not used
    // again.
    if (faults_.hit("GlobalLock")) block.reset();  // freed again
  }
  log_.add({Area::kClipboard, "GlobalAlloc", 0, {"0x42", Dec(static_cast<std::int64_t>(text.size() + 1))},
            block ? "block " + Dec(block->id()) : "NULL"});
  return block;
}

bool SimClipboard::set_text(std::unique_ptr<ClipboardBlock> block) {
  // Null for a null block and for one of another class; both make the call fail and print as NULL.
  auto* sim_block = dynamic_cast<SimBlock*>(block.get());
  bool ok = false;
  if (!faults_.hit("SetClipboardData") && open_ && sim_block != nullptr) {
    // Replaces CF_TEXT only; data in other formats stays, unlike with put().
    formats_.insert_or_assign(kCfText, sim_block->bytes());
    sim_block->hand_over();
    // This frees the block of an earlier set_text. sim_block stays valid for the log line, since
    // the object only changes owner.
    text_block_ = std::move(block);
    ++texts_set_;
    ok = true;
  }
  log_.add({Area::kClipboard, "SetClipboardData", 0,
            {"CF_TEXT", sim_block ? "block " + Dec(sim_block->id()) : "NULL"}, BoolResult(ok)});
  return ok;  // on failure `block` goes out of scope here and is freed
}

void SimClipboard::put_text(const std::string& text) { put(kCfText, text + '\0'); }

void SimClipboard::put(std::uint32_t format, const std::string& bytes) {
  // Must come first: emplace does not overwrite a format that is already there.
  clear();
  formats_.emplace(format, bytes);
}

void SimClipboard::clear() {
  formats_.clear();
  text_block_.reset();
}

std::optional<std::string> SimClipboard::text() const {
  auto it = formats_.find(kCfText);
  if (it == formats_.end()) return std::nullopt;
  // Without a NUL, find gives npos and the whole data is returned.
  return it->second.substr(0, it->second.find('\0'));
}

std::optional<std::string> SimClipboard::data(std::uint32_t format) const {
  auto it = formats_.find(format);
  if (it == formats_.end()) return std::nullopt;
  return it->second;
}

bool SimClipboard::has(std::uint32_t format) const { return formats_.count(format) != 0; }

int SimClipboard::live_blocks() const { return ledger_->live; }

int SimClipboard::blocks_made() const { return ledger_->made; }

}  // namespace kestavo::sim
