// The simulated desktop's windows: a tree of windows with class, text, parent, style,
// rectangle, visibility, owning process and a journal of the messages each received.
//
// Behaviour as on Windows, where it matters to Kestavo:
// - Handles are small positive numbers handed out in increasing order and never
//   reused. The desktop window is kDesktopWindow; a top-level window's parent is 0.
// - FindWindowA searches the top-level windows, FindWindowExA the direct children of
//   its parent (the desktop window as parent means the top-level windows). Both go
//   in Z order, top first, and find hidden windows too. Class names and window texts
//   both compare without regard to case, as user32 does (ASCII letters only here).
// - Z order: a new top-level window goes on top of the others, a new child below its
//   siblings (so children are found in creation order). SetParent puts the window on
//   top of its new siblings; SetWindowPos with HWND_TOP (0) and without SWP_NOZORDER,
//   and SetForegroundWindow on a top-level window, bring it to the top.
// - Coordinates: a window keeps its rectangle relative to its parent's origin, as
//   SetWindowPos and CreateWindow give it; a top-level window's rectangle is in screen
//   coordinates. No frames are simulated: a window's client area is its whole
//   rectangle, so a child placed at (0, 0) has its parent's screen origin and
//   GetWindowRect of it gives the parent's top-left corner. SetParent keeps the
//   window's relative position, so it lands at the same offset in its new parent (a
//   window made top-level again keeps those numbers as screen coordinates).
// - Visibility is the style word's WS_VISIBLE bit: ShowWindow and SetWindowLongA both
//   change it. ShowWindow answers whether the window was visible before.
// - SendMessageTimeoutA delivers at once and returns the handler's result, unless
//   the window's process is hung (set_hung): then the call waits its whole timeout
//   on the virtual clock (as sleep does: other processes go on, no timer ticks),
//   answers nullopt, and the message waits until the process is no longer hung.
//   Windows returns at once for a thread it already counts as hung; waiting every
//   time is the worse case, and the one that a core must survive.
// - PostMessageA queues; the queue is delivered by deliver_posted(), which the clock
//   calls whenever virtual time passes (windows of other processes) and when the
//   thread pumps its messages (every window, the front end's own included); a hung
//   process's messages stay queued.
// - A message without a handler, or one that the handler leaves to the default
//   (nullopt), gets DefWindowProc's treatment: WM_CLOSE destroys the window.
// - keybd_event changes the system-wide key state; each delivered message notes
//   whether Ctrl was down at that moment.
// Every call of the interface is recorded in the log, also those that the two safety
// rules of platform/window_manager.h answer without looking at any window.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sim/call_log.h"
#include "platform/sim/faults.h"
#include "platform/window_manager.h"

namespace kestavo::sim {

// The front end's own process: windows that tests create belong to it by default.
inline constexpr int kHostProcess = 1;
inline constexpr Hwnd kDesktopWindow = 1000;

inline constexpr std::uint32_t kWsVisible = 0x10000000;
inline constexpr std::uint32_t kWsChild = 0x40000000;
inline constexpr std::uint32_t kWsOverlappedWindow = 0x00CF0000;  // caption, frame, ...
inline constexpr std::int32_t kGwlExStyle = -20;
inline constexpr std::int32_t kGwlUserData = -21;
inline constexpr std::int32_t kGwlId = -12;
inline constexpr std::uint32_t kSwpNoSize = 0x1;
inline constexpr std::uint32_t kSwpNoMove = 0x2;
inline constexpr std::uint32_t kSwpNoZOrder = 0x4;
inline constexpr std::uint32_t kSwpShowWindow = 0x40;
inline constexpr std::uint32_t kSwpHideWindow = 0x80;
inline constexpr Hwnd kHwndTop = 0;
inline constexpr Hwnd kHwndBottom = 1;

struct Message {
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  bool posted = false;     // PostMessageA rather than SendMessageA
  bool ctrl_down = false;  // the system-wide Ctrl state when it was handled
  // "0x100(0x23, 0)", then " posted" and " ctrl" when they apply.
  std::string text() const;
  friend bool operator==(const Message&, const Message&) = default;
};

// What a test or a scripted program asks for when it creates a window.
struct WindowSpec {
  std::string class_name = "QWidget";
  std::string text;
  Hwnd parent = 0;
  Rect rect;                // relative to the parent (screen coordinates if top-level)
  // WS_VISIBLE here or through `visible`; a child gets WS_CHILD added.
  std::uint32_t style = 0;
  bool visible = false;
  int process = kHostProcess;
};

struct Window {
  Hwnd handle = 0;
  std::string class_name;
  std::string text;
  Hwnd parent = 0;
  Rect rect;  // relative to the parent, see above
  std::uint32_t style = 0;
  std::int32_t ex_style = 0;
  std::int32_t user_data = 0;
  std::int32_t id = 0;
  int process = kHostProcess;
  bool destroyed = false;
  std::vector<Message> received;  // delivered messages, oldest first

  bool visible() const { return (style & kWsVisible) != 0; }
};

// Whether a recorded call reached the system: false for a window call on window 0 (a
// lookup under parent 0 included), which every window manager answers without asking
// the system (platform/window_manager.h). FindWindowA and keybd_event name no window.
bool ReachesSystem(const Call& call);

// Handles a message delivered to `window`: the result of SendMessageA, or nullopt to
// leave the message to the default handling.
using MessageHandler = std::function<std::optional<std::intptr_t>(Hwnd window, const Message&)>;

class SimWindowManager final : public WindowManager {
 public:
  SimWindowManager(CallLog& log, Faults& faults);

  Hwnd find_window(const std::optional<std::string>& class_name,
                   const std::optional<std::string>& title) override;
  Hwnd find_window_ex(Hwnd parent, Hwnd child_after, const std::string& class_name,
                      const std::string& title) override;
  bool is_window(Hwnd window) override;
  bool get_window_rect(Hwnd window, Rect& rect) override;
  Hwnd set_parent(Hwnd child, Hwnd new_parent) override;
  bool set_window_pos(Hwnd window, Hwnd insert_after, int x, int y, int cx, int cy,
                      std::uint32_t flags) override;
  bool show_window(Hwnd window, int show_command) override;
  std::int32_t get_window_long(Hwnd window, int index) override;
  std::int32_t set_window_long(Hwnd window, int index, std::int32_t value) override;
  std::optional<std::intptr_t> send_message_timeout(Hwnd window, std::uint32_t message,
                                                    std::uintptr_t wparam, std::intptr_t lparam,
                                                    std::uint32_t timeout_ms) override;
  bool post_message(Hwnd window, std::uint32_t message, std::uintptr_t wparam,
                    std::intptr_t lparam) override;
  void keybd_event(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags,
                   std::uintptr_t extra_info) override;
  bool set_foreground_window(Hwnd window) override;

  // ---- The test's side: nothing below is recorded. ----

  // Creates a window. Throws std::invalid_argument for a parent that does not exist.
  Hwnd create(const WindowSpec& spec);
  // Creates a tree of windows of one class under `parent` (0: top-level) from an
  // outline, one window text per line, children indented below their parent:
  //   qt_central_widget
  //     MainWindowHSplitter
  //       LeftPanelVSplitter
  // Blank lines are skipped. The windows are visible (their parent may not be).
  // Gives the handles in the order of the lines.
  std::vector<Hwnd> create_tree(Hwnd parent, std::string_view outline,
                                int process = kHostProcess,
                                std::string_view class_name = "QWidget");
  // DestroyWindow: the window and everything below it.
  void destroy(Hwnd window);
  void destroy_windows_of(int process);
  void set_handler(Hwnd window, MessageHandler handler);
  void set_text(Hwnd window, std::string text);
  void set_style(Hwnd window, std::uint32_t style);
  // Moves a window to a rectangle relative to its parent / in screen coordinates.
  void move(Hwnd window, const Rect& relative);
  void move_on_screen(Hwnd window, const Rect& screen);
  void set_screen_size(std::int32_t width, std::int32_t height);
  // A hung process handles no message: sent ones time out, posted ones wait. When it
  // is no longer hung, what was sent to it meanwhile is handled at once, in order,
  // and the posted ones with the next delivery.
  void set_hung(int process, bool hung);
  bool hung(int process) const;
  // A fault of the window manager's timing: `action` (another program's doing, such
  // as Google Earth ending) runs just before the `nth` call of `kind` ("FindWindowExA",
  // "IsWindow", ...) does its work, so that it falls between two calls of the core.
  // Counted from now: 1 is the next call of that kind, every call counts (also those
  // that the two safety rules answer without looking). It runs once; a new one
  // replaces one not yet run. std::invalid_argument for a kind that is no window call
  // or an nth below 1.
  void before_call(std::string_view kind, int nth, std::function<void()> action);
  // How a timed-out send lets virtual time pass; the clock installs it. Without one
  // no time passes.
  void set_waiter(std::function<void(std::uint32_t milliseconds)> waiter);

  // The record of a window, destroyed ones included; nullptr for a handle never given.
  const Window* find(Hwnd window) const;
  // Like find, but throws std::out_of_range for an unknown handle.
  const Window& window(Hwnd window) const;
  bool exists(Hwnd window) const;
  // IsWindowVisible: the window and all its ancestors have WS_VISIBLE.
  bool is_visible(Hwnd window) const;
  Rect screen_rect(Hwnd window) const;
  // Living children in Z order, top first; 0 or kDesktopWindow gives the top-level ones.
  std::vector<Hwnd> children(Hwnd parent) const;
  std::vector<Hwnd> windows_of(int process) const;
  // The window reached from `root` (0: the top level) through the children with these
  // texts, one level each; 0 as soon as a step is missing.
  Hwnd path(Hwnd root, std::initializer_list<std::string_view> texts) const;
  Hwnd foreground() const { return foreground_; }
  bool key_down(std::uint8_t virtual_key) const;
  const std::vector<Message>& messages(Hwnd window) const;
  // Every delivered message of every window, in delivery order.
  const std::vector<std::pair<Hwnd, Message>>& journal() const { return journal_; }
  void clear_messages();
  std::size_t pending_posted() const { return posted_.size(); }
  // Delivers the messages posted so far, oldest first; those for windows of
  // kHostProcess only when `include_host`. Messages posted while delivering wait.
  void deliver_posted(bool include_host);
  // The tree as indented lines "1003 QWidget "Google Earth" (0, 0, 640, 480) visible".
  std::string dump() const;

 private:
  struct Node {
    Window info;
    std::vector<Hwnd> children;  // Z order, top first
    MessageHandler handler;
  };

  Node* live(Hwnd window);
  const Node* live(Hwnd window) const;
  std::vector<Hwnd>& siblings_of(Hwnd parent);
  const std::vector<Hwnd>& siblings_of(Hwnd parent) const;
  bool is_descendant(Hwnd window, Hwnd ancestor) const;
  std::intptr_t deliver(Hwnd window, Message message);
  void dump_into(std::string& out, Hwnd parent, int depth) const;
  void record(Call call) { log_.add(std::move(call)); }
  // Every call of the interface first: runs the action of before_call when it is due.
  void arrive(std::string_view kind);
  bool faulted(std::string_view kind) { return faults_.hit(kind).has_value(); }

  CallLog& log_;
  Faults& faults_;
  std::map<Hwnd, Node> nodes_;
  std::vector<Hwnd> top_level_;  // Z order, top first
  Hwnd next_handle_ = kDesktopWindow + 1;
  Hwnd foreground_ = 0;
  Rect screen_{0, 0, 800, 600};
  std::map<std::uint8_t, bool> keys_;
  std::vector<std::pair<Hwnd, Message>> posted_;
  std::map<int, bool> hung_;
  std::vector<std::pair<Hwnd, Message>> sent_while_hung_;
  std::function<void(std::uint32_t)> waiter_;
  struct Interruption {
    std::string kind;
    int calls_left = 0;
    std::function<void()> action;
  };
  std::optional<Interruption> interruption_;
  std::vector<std::pair<Hwnd, Message>> journal_;
};

}  // namespace kestavo::sim
