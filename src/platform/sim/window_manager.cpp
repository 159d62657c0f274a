#include "platform/sim/window_manager.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/sim/ascii.h"

namespace kestavo::sim {

namespace {

std::string RectText(const Rect& r) {
  return "{" + Dec(r.left) + ", " + Dec(r.top) + ", " + Dec(r.right) + ", " + Dec(r.bottom) + "}";
}

bool IsStyleIndex(int index) { return index == kGwlStyle || index == kGwlExStyle; }

// Used for both the value argument and the result of the window-long calls, so that style words
// appear as bit patterns in the log and ids or user data as plain numbers.
std::string LongText(int index, std::int32_t value) {
  return IsStyleIndex(index) ? Hex32(value) : Dec(value);
}

// Shifts all four edges, so width and height stay the same: {10, 20, 110, 70} moved by (5, -5)
// gives {15, 15, 115, 65}.
Rect Offset(const Rect& r, std::int32_t dx, std::int32_t dy) {
  return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

bool ReachesSystem(const Call& call) {
  return call.area != Area::kWindows || call.window != 0 || call.kind == "FindWindowA" ||
         call.kind == "keybd_event";
}

std::string Message::text() const {
  // lparam is signed, so the cast extends its sign to 64 bits: -1 is printed as a word with all
  // bits set, not as a negative number.
  std::string out = Hex(message) + "(" + Hex(wparam) + ", " +
                    Hex(static_cast<std::uint64_t>(lparam)) + ")";
  if (posted) out += " posted";
  if (ctrl_down) out += " ctrl";
  return out;
}

// The desktop gets a node but no entry in top_level_. Lookups by its handle therefore work, while
// searches and dumps of the top level do not list it. The log and the faults are held by reference
// and must outlive the manager.
SimWindowManager::SimWindowManager(CallLog& log, Faults& faults) : log_(log), faults_(faults) {
  Node desktop;
  desktop.info.handle = kDesktopWindow;
  desktop.info.class_name = "#32769";
  desktop.info.style = kWsVisible;
  desktop.info.process = 0;
  desktop.info.rect = screen_;
  nodes_.emplace(kDesktopWindow, std::move(desktop));
}

// ---- Lookup ----

SimWindowManager::Node* SimWindowManager::live(Hwnd window) {
  // Nodes are not erased from the map, and std::map keeps its elements in place on insertion, so a
  // pointer returned here stays valid even when a handler creates or destroys windows. It may then
  // point to a window that has been marked destroyed.
  auto it = nodes_.find(window);
  if (it == nodes_.end() || it->second.info.destroyed) return nullptr;
  return &it->second;
}

const SimWindowManager::Node* SimWindowManager::live(Hwnd window) const {
  auto it = nodes_.find(window);
  if (it == nodes_.end() || it->second.info.destroyed) return nullptr;
  return &it->second;
}

// Gives the list itself, not a copy, so callers reorder windows through it. 0 and the desktop
// handle share top_level_; the children list in the desktop's own node is not used. A handle
// without a node makes at() throw, so callers check the parent first.
std::vector<Hwnd>& SimWindowManager::siblings_of(Hwnd parent) {
  if (parent == 0 || parent == kDesktopWindow) return top_level_;
  return nodes_.at(parent).children;
}

const std::vector<Hwnd>& SimWindowManager::siblings_of(Hwnd parent) const {
  if (parent == 0 || parent == kDesktopWindow) return top_level_;
  return nodes_.at(parent).children;
}

// Walks up the parent links. A window counts as its own descendant, and 0 as either argument gives
// false, because the walk ends at 0 before comparing it.
bool SimWindowManager::is_descendant(Hwnd window, Hwnd ancestor) const {
  for (Hwnd at = window; at != 0;) {
    if (at == ancestor) return true;
    const Node* node = live(at);
    if (node == nullptr) return false;
    at = node->info.parent;
  }
  return false;
}

// ---- The recorded interface ----

Hwnd SimWindowManager::find_window(const std::optional<std::string>& class_name,
                                   const std::optional<std::string>& title) {
  arrive("FindWindowA");
  Hwnd found = 0;
  if (!faulted("FindWindowA")) {
    for (Hwnd h : top_level_) {
      const Window& w = nodes_.at(h).info;
      if ((!class_name || EqualsNoCase(w.class_name, *class_name)) &&
          (!title || EqualsNoCase(w.text, *title))) {
        found = h;
        break;
      }
    }
  }
  if (log_.recording()) record({Area::kWindows, "FindWindowA", 0, {QuoteOrNull(class_name), QuoteOrNull(title)},
          Dec(found)});
  return found;
}

Hwnd SimWindowManager::find_window_ex(Hwnd parent, Hwnd child_after,
                                      const std::string& class_name, const std::string& title) {
  arrive("FindWindowExA");
  Hwnd found = 0;
  // Under a 0 parent Windows would search the whole desktop; the answer is 0 here
  // without looking (and without counting a fault).
  if (parent != 0 && !faulted("FindWindowExA") && live(parent) != nullptr) {
    const std::vector<Hwnd>& list = siblings_of(parent);
    auto it = list.begin();
    if (child_after != 0) {
      it = std::find(list.begin(), list.end(), child_after);
      if (it != list.end()) ++it;
    }
    for (; it != list.end(); ++it) {
      const Window& w = nodes_.at(*it).info;
      if (EqualsNoCase(w.class_name, class_name) && EqualsNoCase(w.text, title)) {
        found = *it;
        break;
      }
    }
  }
  if (log_.recording()) record({Area::kWindows, "FindWindowExA", parent,
          {Dec(parent), Dec(child_after), Quote(class_name), Quote(title)}, Dec(found)});
  return found;
}

bool SimWindowManager::is_window(Hwnd window) {
  arrive("IsWindow");
  const bool exists = window != 0 && !faulted("IsWindow") && live(window) != nullptr;
  if (log_.recording()) {
    record({Area::kWindows, "IsWindow", window, {Dec(window)}, BoolResult(exists)});
  }
  return exists;
}

bool SimWindowManager::get_window_rect(Hwnd window, Rect& rect) {
  arrive("GetWindowRect");
  bool ok = false;
  if (window != 0 && !faulted("GetWindowRect") && live(window) != nullptr) {
    rect = screen_rect(window);
    ok = true;
  }
  if (log_.recording()) record({Area::kWindows, "GetWindowRect", window, {Dec(window)},
          ok ? "1, " + RectText(rect) : "0"});
  return ok;
}

Hwnd SimWindowManager::set_parent(Hwnd child, Hwnd new_parent) {
  arrive("SetParent");
  if (new_parent == kDesktopWindow) new_parent = 0;
  Hwnd previous = 0;
  if (child != 0 && child != kDesktopWindow && !faulted("SetParent")) {
    Node* node = live(child);
    const bool parent_ok = new_parent == 0 || live(new_parent) != nullptr;
    if (node != nullptr && parent_ok && !is_descendant(new_parent, child)) {
      const Hwnd old_parent = node->info.parent;
      std::vector<Hwnd>& old_list = siblings_of(old_parent);
      old_list.erase(std::find(old_list.begin(), old_list.end(), child));
      node->info.parent = new_parent;
      std::vector<Hwnd>& new_list = siblings_of(new_parent);
      new_list.insert(new_list.begin(), child);
      // A top-level window's previous parent is the desktop window, not 0.
      previous = old_parent == 0 ? kDesktopWindow : old_parent;
    }
  }
  if (log_.recording()) record({Area::kWindows, "SetParent", child, {Dec(child), Dec(new_parent)}, Dec(previous)});
  return previous;
}

bool SimWindowManager::set_window_pos(Hwnd window, Hwnd insert_after, int x, int y, int cx,
                                      int cy, std::uint32_t flags) {
  arrive("SetWindowPos");
  bool ok = false;
  if (window != 0 && window != kDesktopWindow && !faulted("SetWindowPos")) {
    if (Node* node = live(window)) {
      ok = true;
      Rect& r = node->info.rect;
      if ((flags & kSwpNoMove) == 0) r = Offset(r, x - r.left, y - r.top);
      if ((flags & kSwpNoSize) == 0) {
        r.right = r.left + std::max(cx, 0);
        r.bottom = r.top + std::max(cy, 0);
      }
      if ((flags & kSwpNoZOrder) == 0 && insert_after != window) {
        // HWND_TOP, HWND_TOPMOST (-1) and HWND_NOTOPMOST (-2) all go to the top here;
        // an insert-after window that is no sibling leaves the Z order alone.
        std::vector<Hwnd>& list = siblings_of(node->info.parent);
        const bool to_top = insert_after == kHwndTop || insert_after < 0;
        const bool to_bottom = insert_after == kHwndBottom;
        const bool sibling = std::find(list.begin(), list.end(), insert_after) != list.end();
        if (to_top || to_bottom || sibling) {
          list.erase(std::find(list.begin(), list.end(), window));
          if (to_top) {
            list.insert(list.begin(), window);
          } else if (to_bottom) {
            list.push_back(window);
          } else {
            list.insert(std::find(list.begin(), list.end(), insert_after) + 1, window);
          }
        }
      }
      if ((flags & kSwpShowWindow) != 0) node->info.style |= kWsVisible;
      if ((flags & kSwpHideWindow) != 0) node->info.style &= ~kWsVisible;
    }
  }
  if (log_.recording()) record({Area::kWindows, "SetWindowPos", window,
          {Dec(window), Dec(insert_after), Dec(x), Dec(y), Dec(cx), Dec(cy), Hex(flags)},
          BoolResult(ok)});
  return ok;
}

bool SimWindowManager::show_window(Hwnd window, int show_command) {
  arrive("ShowWindow");
  bool was_visible = false;
  if (window != 0 && window != kDesktopWindow && !faulted("ShowWindow")) {
    if (Node* node = live(window)) {
      was_visible = node->info.visible();
      if (show_command == kSwHide) {
        node->info.style &= ~kWsVisible;
      } else {
        node->info.style |= kWsVisible;
      }
    }
  }
  if (log_.recording()) record({Area::kWindows, "ShowWindow", window, {Dec(window), Dec(show_command)},
          BoolResult(was_visible)});
  return was_visible;
}

std::int32_t SimWindowManager::get_window_long(Hwnd window, int index) {
  arrive("GetWindowLongA");
  std::int32_t value = 0;
  if (window != 0 && !faulted("GetWindowLongA")) {
    if (const Node* node = live(window)) {
      switch (index) {
        case kGwlStyle: value = static_cast<std::int32_t>(node->info.style); break;
        case kGwlExStyle: value = node->info.ex_style; break;
        case kGwlUserData: value = node->info.user_data; break;
        case kGwlId: value = node->info.id; break;
        default: break;
      }
    }
  }
  if (log_.recording()) record({Area::kWindows, "GetWindowLongA", window, {Dec(window), Dec(index)},
          LongText(index, value)});
  return value;
}

std::int32_t SimWindowManager::set_window_long(Hwnd window, int index, std::int32_t value) {
  arrive("SetWindowLongA");
  std::int32_t previous = 0;
  if (window != 0 && window != kDesktopWindow && !faulted("SetWindowLongA")) {
    if (Node* node = live(window)) {
      Window& w = node->info;
      switch (index) {
        case kGwlStyle:
          previous = static_cast<std::int32_t>(w.style);
          w.style = static_cast<std::uint32_t>(value);
          break;
        case kGwlExStyle: previous = std::exchange(w.ex_style, value); break;
        case kGwlUserData: previous = std::exchange(w.user_data, value); break;
        case kGwlId: previous = std::exchange(w.id, value); break;
        default: break;
      }
    }
  }
  if (log_.recording()) record({Area::kWindows, "SetWindowLongA", window,
          {Dec(window), Dec(index), LongText(index, value)}, LongText(index, previous)});
  return previous;
}

std::optional<std::intptr_t> SimWindowManager::send_message_timeout(Hwnd window,
                                                                    std::uint32_t message,
                                                                    std::uintptr_t wparam,
                                                                    std::intptr_t lparam,
                                                                    std::uint32_t timeout_ms) {
  arrive("SendMessageTimeoutA");
  // Recorded first, so that calls the handler makes follow the send in the log.
  const std::size_t at = log_.add({Area::kWindows, "SendMessageTimeoutA", window,
                                   {Dec(window), Hex(message), Hex(wparam),
                                    Hex(static_cast<std::uint64_t>(lparam)), Dec(timeout_ms)},
                                   "none"});
  std::optional<std::intptr_t> result;
  if (window != 0 && !faulted("SendMessageTimeoutA")) {
    if (const Node* node = live(window)) {
      const Message sent{message, wparam, lparam, false, false};
      if (hung(node->info.process)) {
        sent_while_hung_.emplace_back(window, sent);
        if (waiter_) waiter_(timeout_ms);
      } else {
        result = deliver(window, sent);
      }
    }
  }
  log_.set_result(at, result ? Dec(*result) : "none");
  return result;
}

bool SimWindowManager::post_message(Hwnd window, std::uint32_t message, std::uintptr_t wparam,
                                    std::intptr_t lparam) {
  arrive("PostMessageA");
  bool ok = false;
  if (window != 0 && !faulted("PostMessageA") && live(window) != nullptr) {
    posted_.emplace_back(window, Message{message, wparam, lparam, true, false});
    ok = true;
  }
  if (log_.recording()) record({Area::kWindows, "PostMessageA", window,
          {Dec(window), Hex(message), Hex(wparam), Hex(static_cast<std::uint64_t>(lparam))},
          BoolResult(ok)});
  return ok;
}

void SimWindowManager::keybd_event(std::uint8_t virtual_key, std::uint8_t scan_code,
                                   std::uint32_t flags, std::uintptr_t extra_info) {
  arrive("keybd_event");
  if (!faulted("keybd_event")) keys_[virtual_key] = (flags & kKeyEventFKeyUp) == 0;
  if (log_.recording()) record({Area::kWindows, "keybd_event", 0,
          {Hex(virtual_key), Hex(scan_code), Hex(flags), Hex(extra_info)}, ""});
}

bool SimWindowManager::set_foreground_window(Hwnd window) {
  arrive("SetForegroundWindow");
  bool ok = false;
  if (window != 0 && window != kDesktopWindow && !faulted("SetForegroundWindow")) {
    if (const Node* node = live(window)) {
      ok = true;
      foreground_ = window;
      if (node->info.parent == 0) {
        top_level_.erase(std::find(top_level_.begin(), top_level_.end(), window));
        top_level_.insert(top_level_.begin(), window);
      }
    }
  }
  if (log_.recording()) record({Area::kWindows, "SetForegroundWindow", window, {Dec(window)}, BoolResult(ok)});
  return ok;
}

void SimWindowManager::arrive(std::string_view kind) {
  if (!interruption_ || interruption_->kind != kind || --interruption_->calls_left > 0) return;
  // Taken out first: the action may make calls of its own, or arm the next one.
  std::function<void()> action = std::move(interruption_->action);
  interruption_.reset();
  action();
}

// ---- Delivery ----

std::intptr_t SimWindowManager::deliver(Hwnd window, Message message) {
  Node* node = live(window);
  if (node == nullptr) return 0;
  message.ctrl_down = key_down(kVkControl);
  // Noted before the handler runs, so messages that the handler sends in turn come after this one
  // in both lists.
  node->info.received.push_back(message);
  journal_.emplace_back(window, message);
  // A copy: the handler may replace itself or destroy its window.
  MessageHandler handler = node->handler;
  std::optional<std::intptr_t> result;
  if (handler) result = handler(window, message);
  if (result) return *result;
  // Reached when there is no handler or it returned nullopt. A handler that returns a value, even
  // 0, keeps the window open. If the handler has already destroyed the window, destroy() finds it
  // gone and does nothing.
  if (message.message == kWmClose) destroy(window);
  return 0;
}

void SimWindowManager::deliver_posted(bool include_host) {
  if (posted_.empty()) return;
  std::vector<std::pair<Hwnd, Message>> batch;
  // Emptying posted_ first means that handlers can post without disturbing the loop, and that a
  // nested delivery sees just the messages posted since.
  batch.swap(posted_);
  std::vector<std::pair<Hwnd, Message>> kept;
  for (auto& [window, message] : batch) {
    // Looked up for each message in turn, because an earlier handler in the same batch may have
    // destroyed this window or changed whether its process is hung.
    const Node* node = live(window);
    if (node == nullptr) continue;  // a message to a destroyed window is dropped
    if ((!include_host && node->info.process == kHostProcess) || hung(node->info.process)) {
      kept.emplace_back(window, message);
      continue;
    }
    deliver(window, message);
  }
  // What waits goes before anything posted during the delivery.
  kept.insert(kept.end(), posted_.begin(), posted_.end());
  // For example, if A waits for a hung process and the handler of B posts C, the queue ends as A,
  // C.
  posted_.swap(kept);
}

// ---- The test's side ----

void SimWindowManager::set_hung(int process, bool is_hung) {
  hung_[process] = is_hung;
  if (is_hung) return;
  // The messages are moved out before the first one is delivered, since a handler may send to
  // another hung process and so change sent_while_hung_ during the walk.
  std::vector<std::pair<Hwnd, Message>> late;
  for (auto it = sent_while_hung_.begin(); it != sent_while_hung_.end();) {
    const Node* node = live(it->first);
    // Entries for destroyed windows are dropped here whichever process they belonged to; those for
    // other living windows stay.
    if (node == nullptr || node->info.process == process) {
      if (node != nullptr) late.push_back(*it);
      it = sent_while_hung_.erase(it);
    } else {
      ++it;
    }
  }
  // The results are thrown away: the sends that brought these messages have already answered with
  // a timeout, or are about to.
  for (auto& [window, message] : late) deliver(window, message);
}

bool SimWindowManager::hung(int process) const {
  const auto it = hung_.find(process);
  return it != hung_.end() && it->second;
}

void SimWindowManager::before_call(std::string_view kind, int nth,
                                   std::function<void()> action) {
  if (std::find(kWindowCallKinds.begin(), kWindowCallKinds.end(), kind) ==
      kWindowCallKinds.end()) {
    throw std::invalid_argument("no window call " + std::string(kind));
  }
  if (nth < 1) throw std::invalid_argument("call count starts at 1");
  interruption_ = Interruption{std::string(kind), nth, std::move(action)};
}

void SimWindowManager::set_waiter(std::function<void(std::uint32_t)> waiter) {
  waiter_ = std::move(waiter);
}

// The parent is checked before a handle is taken, so a failed call uses up no number and leaves
// the tree unchanged. The first window created gets 1001.
Hwnd SimWindowManager::create(const WindowSpec& spec) {
  const Hwnd parent = spec.parent == kDesktopWindow ? 0 : spec.parent;
  if (parent != 0 && live(parent) == nullptr) {
    throw std::invalid_argument("no parent window " + std::to_string(parent));
  }
  const Hwnd handle = next_handle_++;
  Node node;
  node.info.handle = handle;
  node.info.class_name = spec.class_name;
  node.info.text = spec.text;
  node.info.parent = parent;
  node.info.rect = spec.rect;
  // The visible and child bits are added to the requested style and not removed from it: a style
  // that already has kWsVisible gives a visible window even when spec.visible is false.
  node.info.style = spec.style | (spec.visible ? kWsVisible : 0u) | (parent != 0 ? kWsChild : 0u);
  node.info.process = spec.process;
  nodes_.emplace(handle, std::move(node));
  if (parent == 0) {
    top_level_.insert(top_level_.begin(), handle);
  } else {
    nodes_.at(parent).children.push_back(handle);
  }
  return handle;
}

std::vector<Hwnd> SimWindowManager::create_tree(Hwnd parent, std::string_view outline,
                                                int process, std::string_view class_name) {
  std::vector<Hwnd> created;
  // Holds the chain of open ancestors. Before a line is placed, entries indented as far or further
  // are popped, and what remains on top is its parent. With indents 0, 2, 4, 2 the last line pops
  // 4 and 2 and becomes a child of the first.
  std::vector<std::pair<std::size_t, Hwnd>> stack;  // indentation, window
  while (!outline.empty()) {
    const std::size_t end = outline.find('\n');
    std::string_view line = outline.substr(0, end);
    outline = end == std::string_view::npos ? std::string_view() : outline.substr(end + 1);
    // Lets outlines with Windows line ends work; otherwise the carriage return would become part
    // of the window's text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Spaces alone count as indentation. A tab would be taken as the start of the text.
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos) continue;
    std::string_view text = line.substr(indent);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    while (!stack.empty() && stack.back().first >= indent) stack.pop_back();
    WindowSpec spec;
    spec.class_name = std::string(class_name);
    spec.text = std::string(text);
    spec.parent = stack.empty() ? parent : stack.back().second;
    spec.process = process;
    spec.visible = true;
    // Under parent 0 the unindented lines end up in reverse Z order, because a new top-level
    // window goes on top. Children keep the order of the lines.
    const Hwnd h = create(spec);
    created.push_back(h);
    stack.emplace_back(indent, h);
  }
  return created;
}

// Works from the bottom up, so a parent's list still exists when a child is taken out of it.
// Calling it for the desktop, or for a window already gone, does nothing.
void SimWindowManager::destroy(Hwnd window) {
  Node* node = live(window);
  if (node == nullptr || window == kDesktopWindow) return;
  // A copy, because destroying a child erases it from node->children while this loop runs.
  const std::vector<Hwnd> kids = node->children;
  for (Hwnd child : kids) destroy(child);
  node = live(window);
  if (node == nullptr) return;
  std::vector<Hwnd>& list = siblings_of(node->info.parent);
  list.erase(std::find(list.begin(), list.end(), window));
  // The record stays, with its text, parent and received messages, so find() and messages() can
  // still be used after the window has closed.
  node->info.destroyed = true;
  node->children.clear();
  node->handler = nullptr;
  if (foreground_ == window) foreground_ = 0;
}

// Goes over a list of handles taken beforehand. Descendants are destroyed with their parent, even
// those of other processes, and handles that are already gone by their turn are skipped by
// destroy().
void SimWindowManager::destroy_windows_of(int process) {
  for (Hwnd h : windows_of(process)) destroy(h);
}

// An empty handler returns the window to the default handling. A dead or unknown handle is
// ignored, as in the other setters here.
void SimWindowManager::set_handler(Hwnd window, MessageHandler handler) {
  if (Node* node = live(window)) node->handler = std::move(handler);
}

void SimWindowManager::set_text(Hwnd window, std::string text) {
  if (Node* node = live(window)) node->info.text = std::move(text);
}

void SimWindowManager::set_style(Hwnd window, std::uint32_t style) {
  if (Node* node = live(window)) node->info.style = style;
}

void SimWindowManager::move(Hwnd window, const Rect& relative) {
  if (Node* node = live(window)) node->info.rect = relative;
}

// The reverse of screen_rect(): the parent's screen origin is subtracted. With the parent at (100,
// 50), the screen rectangle {120, 60, 220, 110} is stored as {20, 10, 120, 60}.
void SimWindowManager::move_on_screen(Hwnd window, const Rect& screen) {
  Node* node = live(window);
  if (node == nullptr) return;
  Rect origin;
  if (node->info.parent != 0) origin = screen_rect(node->info.parent);
  node->info.rect = Offset(screen, -origin.left, -origin.top);
}

void SimWindowManager::set_screen_size(std::int32_t width, std::int32_t height) {
  screen_ = Rect{0, 0, width, height};
  // The desktop's rectangle is a copy of screen_ and must change with it, since get_window_rect()
  // reads the node. Other windows are neither moved nor resized.
  nodes_.at(kDesktopWindow).info.rect = screen_;
}

const Window* SimWindowManager::find(Hwnd window) const {
  auto it = nodes_.find(window);
  return it == nodes_.end() ? nullptr : &it->second.info;
}

const Window& SimWindowManager::window(Hwnd window) const {
  const Window* w = find(window);
  if (w == nullptr) throw std::out_of_range("no window " + std::to_string(window));
  return *w;
}

bool SimWindowManager::exists(Hwnd window) const { return live(window) != nullptr; }

bool SimWindowManager::is_visible(Hwnd window) const {
  // The walk ends at parent 0, so the desktop's own style has no say for other windows. One hidden
  // ancestor is enough for false.
  for (Hwnd at = window; at != 0;) {
    const Node* node = live(at);
    if (node == nullptr || !node->info.visible()) return false;
    at = node->info.parent;
  }
  return window != 0;
}

// Adds the origin of each ancestor in turn. A child at {5, 5, 25, 15} in a top-level window at
// (100, 50) gives {105, 55, 125, 65}. A window that is gone gives a default Rect.
Rect SimWindowManager::screen_rect(Hwnd window) const {
  const Node* node = live(window);
  if (node == nullptr) return Rect{};
  Rect r = node->info.rect;
  for (Hwnd at = node->info.parent; at != 0;) {
    const Node* parent = live(at);
    if (parent == nullptr) break;
    r = Offset(r, parent->info.rect.left, parent->info.rect.top);
    at = parent->info.parent;
  }
  return r;
}

// Returns a copy, so a caller can destroy or reorder windows while going through it.
std::vector<Hwnd> SimWindowManager::children(Hwnd parent) const {
  if (parent != 0 && live(parent) == nullptr) return {};
  return siblings_of(parent);
}

// The order is that of the handles, which is creation order and not Z order. The desktop is left
// out even when its own process number, 0, is asked for.
std::vector<Hwnd> SimWindowManager::windows_of(int process) const {
  std::vector<Hwnd> out;
  for (const auto& [h, node] : nodes_) {
    if (!node.info.destroyed && node.info.process == process && h != kDesktopWindow) {
      out.push_back(h);
    }
  }
  return out;
}

// Among siblings with the same text the topmost is taken, with no return to try another if a later
// step fails. With no texts, root comes back unchecked.
Hwnd SimWindowManager::path(Hwnd root, std::initializer_list<std::string_view> texts) const {
  Hwnd at = root;
  for (std::string_view text : texts) {
    if (at != 0 && live(at) == nullptr) return 0;
    Hwnd next = 0;
    for (Hwnd child : siblings_of(at)) {
      if (EqualsNoCase(nodes_.at(child).info.text, text)) {
        next = child;
        break;
      }
    }
    if (next == 0) return 0;
    at = next;
  }
  return at;
}

bool SimWindowManager::key_down(std::uint8_t virtual_key) const {
  auto it = keys_.find(virtual_key);
  return it != keys_.end() && it->second;
}

// Works for destroyed windows but throws for a handle that was not given out. The reference is to
// the live list, which grows with later deliveries.
const std::vector<Message>& SimWindowManager::messages(Hwnd window) const {
  return this->window(window).received;
}

// Forgets what was delivered, for destroyed windows as well. Messages still waiting in the posted
// queue or for a hung process are kept.
void SimWindowManager::clear_messages() {
  for (auto& [h, node] : nodes_) node.info.received.clear();
  journal_.clear();
}

std::string SimWindowManager::dump() const {
  std::string out;
  dump_into(out, 0, 0);
  return out;
}

// Prints a window before its children, two spaces deeper per level, following Z order from the
// top. Rectangles are the stored ones, so a child's numbers are relative to its parent.
void SimWindowManager::dump_into(std::string& out, Hwnd parent, int depth) const {
  for (Hwnd h : siblings_of(parent)) {
    const Window& w = nodes_.at(h).info;
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + Dec(h) + " " + w.class_name +
           " " + Quote(w.text) + " " + RectText(w.rect) + (w.visible() ? " visible" : "") +
           " pid " + Dec(w.process) + "\n";
    dump_into(out, h, depth + 1);
  }
}

}  // namespace kestavo::sim
