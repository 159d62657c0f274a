// What the automation face drives: one extension object, from its start-up to its
// shutdown. The face owns it and turns everything it raises into an HRESULT.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/automation.h"

namespace kestavo::com {

class Engine {
 public:
  virtual ~Engine() = default;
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
