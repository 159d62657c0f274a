#include "com/extension_engine.h"

#include <windows.h>

#include <functional>
#include <string>

#include "com/automation.h"
#include "core/context.h"
#include "core/log.h"
#include "extension/dv_extension.h"
#include "platform/failure.h"
#include "platform/win32/win32_platform.h"

namespace kestavo::com {
namespace {

// What the objects of one stretch of use share.
struct Desktop {
  DispatchAutomation automation;
  win32::Win32Platform windows;
  Platform platform = windows.platform(automation);
};

std::shared_ptr<Desktop> SharedDesktop() {
  // Only the thread that holds the live engines (ThreadClaim) gets here.
  static std::weak_ptr<Desktop> current;
  std::shared_ptr<Desktop> desktop = current.lock();
  if (!desktop) {
    desktop = std::make_shared<Desktop>();
    current = desktop;
  }
  return desktop;
}

// The process's record, the timer form and its window belong to one thread: the one
// whose apartment made the live engines. An engine made on another thread while they
// live is refused with RPC_E_WRONG_THREAD (and a log line) rather than let two
// threads share the record and destroy each other's timer window. Once the last
// engine is gone, whole, any thread may start again.
class ThreadClaim {
 public:
  ThreadClaim() {
    const DWORD me = GetCurrentThreadId();
    AcquireSRWLockExclusive(&lock_);
    const DWORD owner = owner_;
    const bool refused = engines_ != 0 && owner != me;
    if (!refused) {
      owner_ = me;
      ++engines_;
    }
    ReleaseSRWLockExclusive(&lock_);
    if (refused) Refuse(me, owner);
  }
  ~ThreadClaim() {
    AcquireSRWLockExclusive(&lock_);
    if (--engines_ == 0) owner_ = 0;
    ReleaseSRWLockExclusive(&lock_);
  }
  ThreadClaim(const ThreadClaim&) = delete;
  ThreadClaim& operator=(const ThreadClaim&) = delete;

 private:
  [[noreturn]] static void Refuse(DWORD me, DWORD owner) {
    try {
      WriteLog(*win32::MakeFiles(), "refused: DVExtension created on thread " +
                                        std::to_string(me) + " while thread " +
                                        std::to_string(owner) + " holds the live ones");
    } catch (...) {
      // The refusal stands without its log line.
    }
    throw Failure(static_cast<int>(RPC_E_WRONG_THREAD),
                  "DVExtension objects live on another thread");
  }

  static constinit inline SRWLOCK lock_ = SRWLOCK_INIT;
  static inline DWORD owner_ = 0;  // guarded by lock_
  static inline long engines_ = 0;  // guarded by lock_
};

class ExtensionEngine final : public Engine {
 public:
  ExtensionEngine()
      : desktop_(SharedDesktop()),
        extension_(Context{desktop_->platform, SharedState::Process(), TimerForm::Process()}) {
    // A shutdown handed to this thread (PlaceShutdown) and not run yet belongs to an
    // object released before this one was made: it runs first, so that it does not
    // unload the form under this one later. The claim admits this thread only while
    // it owns the form.
    win32::RunTimerFormWorkHere(desktop_->windows.timers());
    extension_.Class_Initialize();
  }

  ~ExtensionEngine() override {
    // The record outlives the objects, but the host's objects in it must not outlive
    // the last of them: the module may be unloaded next, and the host would keep
    // their references for ever. The next object's start-up opens them anew.
    if (desktop_.use_count() == 1) SharedState::Process().GpsSource = nullptr;
  }

  // The timer form's window belongs to the thread that made it: only that thread may
  // destroy it, and its ticks reach this engine there. So a last release on another
  // thread hands the shutdown to the form's thread, through the form's own messages.
  // A form gone with its thread leaves nothing that another thread could touch: the
  // shutdown runs here then.
  Shutdown PlaceShutdown(std::function<void()> finish) override {
    Timers& timers = desktop_->windows.timers();
    const DWORD owner = win32::TimerFormThread(timers);
    const DWORD me = GetCurrentThreadId();
    if (owner == 0 || owner == me) return Shutdown::kHere;
    const bool handed = win32::RunOnTimerFormThread(timers, std::move(finish));
    const std::string head = "last release on thread " + std::to_string(me);
    const std::string tail = std::to_string(owner) + ", the timer form's";
    try {
      WriteLog(desktop_->platform.files,
               handed ? head + ": the shutdown runs on thread " + tail
                      : head + ": left alive, as the shutdown cannot reach thread " + tail);
    } catch (...) {
      // The shutdown goes its way without the line.
    }
    return handed ? Shutdown::kHandedOver : Shutdown::kLeftAlive;
  }

  void Terminate() override { extension_.Class_Terminate(); }
  std::int16_t ProcessCommand(std::string& CMD, const ObjectRef& frm) override {
    return extension_.ProcessCommand(CMD, frm);
  }
  std::string ReturnLabel(const std::string& LBL, const std::string& FMT) override {
    return extension_.ReturnLabel(LBL, FMT);
  }
  std::string ReturnIndicator(const std::string& IND) override {
    return extension_.ReturnIndicator(IND);
  }

 private:
  // First in, last out: the claim covers everything the engine does, its end too.
  ThreadClaim claim_;
  std::shared_ptr<Desktop> desktop_;
  DVExtension extension_;
};

}  // namespace

std::unique_ptr<Engine> MakeExtensionEngine() { return std::make_unique<ExtensionEngine>(); }

}  // namespace kestavo::com
