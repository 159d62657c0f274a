// The platform as Kestavo's core sees it, with a hook run on the way into and out of
// every call through it: what the core spends itself (instructions, allocations) is
// then told apart from what the platform under it spends, the simulated desktop or
// the real Windows side. The GPS object is the host's and crosses the same way.
//
// Files, the locale, the window manager, the clock and the GPS object cross the
// boundary; the other interfaces are passed as they are, so a step that came to use
// them would count their cost as the core's (never the other way round).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kestavo::bench {

struct BoundaryHooks {
  void (*enter)();
  void (*leave)();
};

// Runs the hooks around one call; a Failure that the call raises passes through.
class Crossing {
 public:
  explicit Crossing(const BoundaryHooks& hooks) : hooks_(hooks) { hooks_.enter(); }
  ~Crossing() { hooks_.leave(); }
  Crossing(const Crossing&) = delete;
  Crossing& operator=(const Crossing&) = delete;

 private:
  const BoundaryHooks& hooks_;
};

class BoundaryFiles final : public Files {
 public:
  BoundaryFiles(Files& inner, const BoundaryHooks& hooks) : inner_(inner), hooks_(hooks) {}
  const std::string& extension_folder() override {
    Crossing c(hooks_);
    return inner_.extension_folder();
  }
  void append(const std::string& path, const std::string& bytes) override {
    Crossing c(hooks_);
    inner_.append(path, bytes);
  }
  void write(const std::string& path, const std::string& bytes) override {
    Crossing c(hooks_);
    inner_.write(path, bytes);
  }
  void replace(const std::string& path, const std::string& bytes, Flush flush) override {
    Crossing c(hooks_);
    inner_.replace(path, bytes, flush);
  }
  std::string read(const std::string& path, bool create_if_missing) override {
    Crossing c(hooks_);
    return inner_.read(path, create_if_missing);
  }
  bool normal_file_exists(const std::string& path) override {
    Crossing c(hooks_);
    return inner_.normal_file_exists(path);
  }

 private:
  Files& inner_;
  const BoundaryHooks& hooks_;
};

class BoundaryLocale final : public Locale {
 public:
  BoundaryLocale(Locale& inner, const BoundaryHooks& hooks) : inner_(inner), hooks_(hooks) {}
  std::string number_text(double value) override {
    Crossing c(hooks_);
    return inner_.number_text(value);
  }
  void number_text_into(double value, std::string& out) override {
    Crossing c(hooks_);
    inner_.number_text_into(value, out);
  }
  std::u16string utf16_from_ansi(std::string_view ansi) override {
    Crossing c(hooks_);
    return inner_.utf16_from_ansi(ansi);
  }

 private:
  Locale& inner_;
  const BoundaryHooks& hooks_;
};

class BoundaryClock final : public Clock {
 public:
  BoundaryClock(Clock& inner, const BoundaryHooks& hooks) : inner_(inner), hooks_(hooks) {}
  double seconds_since_midnight() override {
    Crossing c(hooks_);
    return inner_.seconds_since_midnight();
  }
  std::string now_text() override {
    Crossing c(hooks_);
    return inner_.now_text();
  }
  void sleep(std::uint32_t milliseconds) override {
    Crossing c(hooks_);
    inner_.sleep(milliseconds);
  }
  void pump_messages() override {
    Crossing c(hooks_);
    inner_.pump_messages();
  }

 private:
  Clock& inner_;
  const BoundaryHooks& hooks_;
};

class BoundaryWindows final : public WindowManager {
 public:
  BoundaryWindows(WindowManager& inner, const BoundaryHooks& hooks)
      : inner_(inner), hooks_(hooks) {}
  Hwnd find_window(const std::optional<std::string>& class_name,
                   const std::optional<std::string>& title) override {
    Crossing c(hooks_);
    return inner_.find_window(class_name, title);
  }
  Hwnd find_window_ex(Hwnd parent, Hwnd child_after, const std::string& class_name,
                      const std::string& title) override {
    Crossing c(hooks_);
    return inner_.find_window_ex(parent, child_after, class_name, title);
  }
  bool is_window(Hwnd window) override {
    Crossing c(hooks_);
    return inner_.is_window(window);
  }
  bool get_window_rect(Hwnd window, Rect& rect) override {
    Crossing c(hooks_);
    return inner_.get_window_rect(window, rect);
  }
  Hwnd set_parent(Hwnd child, Hwnd new_parent) override {
    Crossing c(hooks_);
    return inner_.set_parent(child, new_parent);
  }
  bool set_window_pos(Hwnd window, Hwnd insert_after, int x, int y, int cx, int cy,
                      std::uint32_t flags) override {
    Crossing c(hooks_);
    return inner_.set_window_pos(window, insert_after, x, y, cx, cy, flags);
  }
  bool show_window(Hwnd window, int show_command) override {
    Crossing c(hooks_);
    return inner_.show_window(window, show_command);
  }
  std::int32_t get_window_long(Hwnd window, int index) override {
    Crossing c(hooks_);
    return inner_.get_window_long(window, index);
  }
  std::int32_t set_window_long(Hwnd window, int index, std::int32_t value) override {
    Crossing c(hooks_);
    return inner_.set_window_long(window, index, value);
  }
  std::optional<std::intptr_t> send_message_timeout(Hwnd window, std::uint32_t message,
                                                    std::uintptr_t wparam, std::intptr_t lparam,
                                                    std::uint32_t timeout_ms) override {
    Crossing c(hooks_);
    return inner_.send_message_timeout(window, message, wparam, lparam, timeout_ms);
  }
  bool post_message(Hwnd window, std::uint32_t message, std::uintptr_t wparam,
                    std::intptr_t lparam) override {
    Crossing c(hooks_);
    return inner_.post_message(window, message, wparam, lparam);
  }
  void keybd_event(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags,
                   std::uintptr_t extra_info) override {
    Crossing c(hooks_);
    inner_.keybd_event(virtual_key, scan_code, flags, extra_info);
  }
  bool set_foreground_window(Hwnd window) override {
    Crossing c(hooks_);
    return inner_.set_foreground_window(window);
  }

 private:
  WindowManager& inner_;
  const BoundaryHooks& hooks_;
};

class BoundaryObject final : public Object {
 public:
  BoundaryObject(ObjectRef inner, const BoundaryHooks& hooks)
      : inner_(std::move(inner)), hooks_(hooks) {}
  Value get(const std::string& member) override {
    Crossing c(hooks_);
    return inner_->get(member);
  }
  Value call(const std::string& member, const std::vector<Value>& args) override {
    Crossing c(hooks_);
    return inner_->call(member, args);
  }
  void put(const std::string& member, const Value& value) override {
    Crossing c(hooks_);
    inner_->put(member, value);
  }

 private:
  ObjectRef inner_;
  const BoundaryHooks& hooks_;
};

// `inner` with its files, locale, window manager and clock behind the boundary.
// Lives at least as long as every Context made of platform().
class BoundaryPlatform {
 public:
  BoundaryPlatform(const Platform& inner, BoundaryHooks hooks)
      : hooks_(hooks),
        files_(inner.files, hooks_),
        locale_(inner.locale, hooks_),
        clock_(inner.clock, hooks_),
        windows_(inner.windows, hooks_),
        platform_{windows_,          inner.registry, inner.clipboard, inner.processes, files_,
                  inner.automation, clock_,         inner.timers,    locale_} {}
  BoundaryPlatform(const BoundaryPlatform&) = delete;
  BoundaryPlatform& operator=(const BoundaryPlatform&) = delete;

  Platform& platform() { return platform_; }
  // The host's object behind the same boundary.
  ObjectRef wrap(ObjectRef object) const {
    return std::make_shared<BoundaryObject>(std::move(object), hooks_);
  }

 private:
  BoundaryHooks hooks_;
  BoundaryFiles files_;
  BoundaryLocale locale_;
  BoundaryClock clock_;
  BoundaryWindows windows_;
  Platform platform_;
};

}  // namespace kestavo::bench
