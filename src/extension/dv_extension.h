// DVExtension: the object that the front end creates and calls.
//
// Every method runs on the front end's user-interface thread. Failures that the
// front end must see (a log that cannot be written, a form without `Tag`) leave
// ProcessCommand as Failure; the automation face turns them into an HRESULT.
#pragma once

#include <cstdint>
#include <string>

#include "core/context.h"

namespace kestavo {

class DVExtension {
 public:
  // Construction only binds the object; the automation face runs Class_Initialize
  // when it creates the object and Class_Terminate when its last reference goes.
  explicit DVExtension(Context context);

  // Start-up: defaults, the host's unit system, the zoom table and the timer form,
  // with a running account in the log. Never raises.
  void Class_Initialize();
  // Shutdown: closes Google Earth, lets the watchdog see it gone for at most five
  // seconds, unloads the timer form. A failing step ends it and raises to the host.
  void Class_Terminate();

  DVExtension(const DVExtension&) = delete;
  DVExtension& operator=(const DVExtension&) = delete;

  // Carries out one skin command. Returns 0 (not consumed), 2 (consumed) or 3
  // (consumed, and `CMD` now holds a command string for the host to run).
  std::int16_t ProcessCommand(std::string& CMD, const ObjectRef& frm);
  // A label's text by name (LabelTable); "" for any other name. `FMT` is the host's
  // format and is not used.
  std::string ReturnLabel(const std::string& LBL, const std::string& FMT) const;
  // An indicator's state by name (IndicatorTable): "True" or "False".
  std::string ReturnIndicator(const std::string& IND) const;

  Context& context() { return context_; }

  // True while the GPS display is off only because the host left Kestavo's screen.
  Flag GpsSuspended = kFalse;

 private:
  Context context_;
};

}  // namespace kestavo
