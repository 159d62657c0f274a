// What the automation face drives: one extension object, from its start-up to its
// shutdown. The face owns it and turns everything it raises into an HRESULT.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/automation.h"

namespace kestavo::com {

// Where the last release's shutdown (Terminate, then the end of the engine) runs.
enum class Shutdown {
  kHere,        // on the releasing thread, now
  kHandedOver,  // on the thread that owns the engine's windows, which runs `finish`
  kLeftAlive,   // nowhere: it cannot be done safely, and the engine stays as it is
};

class Engine {
 public:
  virtual ~Engine() = default;
  // Asked by the last release before the shutdown. An engine with windows of its
  // thread hands `finish` (which runs the shutdown) to that thread when released on
  // another one, or leaves itself alive when that thread cannot take it; `finish`
  // is not run then. Never raises.
  virtual Shutdown PlaceShutdown(std::function<void()> /*finish*/) { return Shutdown::kHere; }
  // Runs when the last reference goes; may raise Failure, which the face can only
  // drop (Release has no way to report it).
  virtual void Terminate() = 0;
  virtual std::int16_t ProcessCommand(std::string& CMD, const ObjectRef& frm) = 0;
  virtual std::string ReturnLabel(const std::string& LBL, const std::string& FMT) = 0;
  virtual std::string ReturnIndicator(const std::string& IND) = 0;
};

// Makes an engine, running its start-up. Raises Failure when it cannot be made.
using EngineFactory = std::unique_ptr<Engine> (*)();

}  // namespace kestavo::com
