// Timers as SetTimer timers of a hidden top-level window. WM_TIMER reaches the window
// only while the thread handles messages; a tick that arrives while another one runs
// (from a message pump inside it) is dropped, as the next one comes soon enough.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "platform/failure.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace kestavo::win32 {

namespace {

constexpr char kFormClass[] = "KestavoTimerForm";
// Private messages of the form. Any program may post them, so neither carries
// anything that the window procedure would trust: kRunQueued runs the work queued
// for the form's thread (RunOnFormThread), kDestroyOrphan destroys a form that no
// Timers object owns any more (destroy_form on another thread).
constexpr UINT kRunQueued = WM_APP + 0x4B1;
constexpr UINT kDestroyOrphan = WM_APP + 0x4B2;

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
    // First of all the window lets go of this object: whatever it still receives
    // finds no user data, even if it outlives this object.
    ::SetWindowLongPtrA(form, GWLP_USERDATA, 0);
    if (::IsWindow(form) && ::GetWindowThreadProcessId(form, nullptr) != ::GetCurrentThreadId()) {
      // Only its own thread can destroy it (and its timers): that thread does, at its
      // next message, and unregisters the class then.
      ::PostMessageA(form, kDestroyOrphan, 0, 0);
      return;
    }
    ::DestroyWindow(form);  // its timers go with it
    UnregisterFormClass();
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

  bool form_ticks_here() override { return FormThread() == ::GetCurrentThreadId(); }

  DWORD FormThread() const {
    if (form_ == nullptr || !::IsWindow(form_)) return 0;
    return ::GetWindowThreadProcessId(form_, nullptr);
  }

  bool RunOnFormThread(std::function<void()> task) {
    if (FormThread() == 0) return false;
    ::AcquireSRWLockExclusive(&queue_lock_);
    const std::uint64_t number = ++queued_count_;
    queued_.push_back({number, std::move(task)});
    ::ReleaseSRWLockExclusive(&queue_lock_);
    if (::PostMessageA(form_, kRunQueued, 0, 0)) return true;
    // Not posted (the thread's queue is full): taken back, unless the form's thread
    // has taken it meanwhile, for the message of another task.
    ::AcquireSRWLockExclusive(&queue_lock_);
    bool taken_back = false;
    for (auto it = queued_.begin(); it != queued_.end(); ++it) {
      if (it->number == number) {
        queued_.erase(it);
        taken_back = true;
        break;
      }
    }
    ::ReleaseSRWLockExclusive(&queue_lock_);
    return !taken_back;
  }

  // Runs every queued task now, on this thread, for a caller that keeps this object
  // alive meanwhile.
  void RunQueuedHere() {
    while (run_queued()) {
    }
  }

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
    if (message == kRunQueued) {
      if (self != nullptr) self->run_queued();
      return 0;
    }
    if (message == kDestroyOrphan) {
      if (self == nullptr) {
        ::DestroyWindow(window);
        UnregisterFormClass();
      }
      return 0;
    }
    if (message == WM_CLOSE) return 0;  // only destroy_form ends the form
    return ::DefWindowProcA(window, message, wparam, lparam);
  }

  // A DLL's classes outlive it unless unregistered, and the class points into the
  // DLL's code. Fails harmlessly while another form of the class exists.
  static void UnregisterFormClass() { ::UnregisterClassA(kFormClass, ThisModule()); }

  // The first queued task, if any: a task may destroy the form and this object (the
  // last release's shutdown does), so nothing of it is touched after the task. Tasks
  // behind it get a message of their own; without a form they wait for
  // RunQueuedHere. Whether a task ran.
  bool run_queued() {
    ::AcquireSRWLockExclusive(&queue_lock_);
    if (queued_.empty()) {
      ::ReleaseSRWLockExclusive(&queue_lock_);
      return false;
    }
    std::function<void()> task = std::move(queued_.front().task);
    queued_.pop_front();
    const bool more = !queued_.empty();
    ::ReleaseSRWLockExclusive(&queue_lock_);
    if (more && form_ != nullptr) ::PostMessageA(form_, kRunQueued, 0, 0);
    task();
    return true;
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
  // Work for the form's thread, given by any thread.
  struct Queued {
    std::uint64_t number;
    std::function<void()> task;
  };
  SRWLOCK queue_lock_ = SRWLOCK_INIT;
  std::deque<Queued> queued_;      // guarded by queue_lock_
  std::uint64_t queued_count_ = 0;  // guarded by queue_lock_
};

}  // namespace

std::unique_ptr<Timers> MakeTimers() { return std::make_unique<Win32Timers>(); }

unsigned long TimerFormThread(Timers& timers) {
  return static_cast<Win32Timers&>(timers).FormThread();
}

bool RunOnTimerFormThread(Timers& timers, std::function<void()> task) {
  return static_cast<Win32Timers&>(timers).RunOnFormThread(std::move(task));
}

void RunTimerFormWorkHere(Timers& timers) { static_cast<Win32Timers&>(timers).RunQueuedHere(); }

}  // namespace kestavo::win32
