// Timers as SetTimer timers of a hidden top-level window. WM_TIMER reaches the window
// only while the thread handles messages; a tick that arrives while another one runs
// (from a message pump inside it) is dropped, as the next one comes soon enough.
#include <map>
#include <memory>

#include "platform/failure.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace kestavo::win32 {

namespace {

constexpr char kFormClass[] = "KestavoTimerForm";

class Win32Timers final : public Timers {
 public:
  ~Win32Timers() override { destroy_form(); }

  void create_form(const std::string& caption) override {
    if (form_ != nullptr) return;
    const HINSTANCE instance = ThisModule();
    WNDCLASSA form_class{};
    form_class.lpfnWndProc = &Win32Timers::FormProc;
    form_class.hInstance = instance;
    form_class.lpszClassName = kFormClass;
    // A second platform in the same process finds the class registered already.
    if (!::RegisterClassA(&form_class) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      throw Failure(kErrOutOfMemory);
    }
    form_ = ::CreateWindowExA(0, kFormClass, caption.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                              nullptr, nullptr, instance, this);
    if (form_ == nullptr) throw Failure(kErrOutOfMemory);
  }

  void destroy_form() override {
    timers_.clear();
    if (form_ == nullptr) return;
    HWND form = form_;
    form_ = nullptr;
    ::DestroyWindow(form);  // its timers go with it
    // A DLL's classes outlive it unless unregistered, and the class points into the
    // DLL's code. Fails harmlessly while another form of the class exists.
    ::UnregisterClassA(kFormClass, ThisModule());
  }

  Id add(std::uint32_t interval_ms, std::function<void()> on_tick) override {
    if (form_ == nullptr) throw Failure(kErrObjectNotSet);
    const Id id = next_id_++;
    timers_[id] = Timer{interval_ms, std::make_shared<std::function<void()>>(std::move(on_tick)),
                        false};
    return id;
  }

  void set_enabled(Id id, bool enabled) override {
    Timer& t = timer(id);
    if (enabled == t.enabled) return;
    t.enabled = enabled;
    const UINT_PTR event = static_cast<UINT_PTR>(id);
    if (!enabled) {
      ::KillTimer(form_, event);
    } else if (t.interval != 0 && ::SetTimer(form_, event, t.interval, nullptr) == 0) {
      t.enabled = false;
      throw Failure(kErrOutOfMemory);
    }
  }

  bool enabled(Id id) override { return timer(id).enabled; }

 private:
  struct Timer {
    std::uint32_t interval = 0;  // 0: never ticks
    std::shared_ptr<std::function<void()>> on_tick;
    bool enabled = false;
  };

  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      ::SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Timers*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_TIMER && self != nullptr) {
      self->tick(static_cast<Id>(wparam));
      return 0;
    }
    if (message == WM_CLOSE) return 0;  // only destroy_form ends the form
    return ::DefWindowProcA(window, message, wparam, lparam);
  }

  void tick(Id id) {
    auto it = timers_.find(id);
    if (in_tick_ || it == timers_.end() || !it->second.enabled) return;
    // The callback may disable or remove its timer, or destroy the form.
    const std::shared_ptr<std::function<void()>> on_tick = it->second.on_tick;
    in_tick_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{in_tick_};
    (*on_tick)();
  }

  Timer& timer(Id id) {
    if (form_ == nullptr) throw Failure(kErrObjectNotSet);
    auto it = timers_.find(id);
    if (it == timers_.end()) throw Failure(kErrInvalidCall);
    return it->second;
  }

  HWND form_ = nullptr;
  std::map<Id, Timer> timers_;
  Id next_id_ = 1;
  bool in_tick_ = false;
};

}  // namespace

std::unique_ptr<Timers> MakeTimers() { return std::make_unique<Win32Timers>(); }

}  // namespace kestavo::win32
