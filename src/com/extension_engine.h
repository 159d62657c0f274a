// The engine of Kestavo.dll: the extension core on the real Windows desktop.
#pragma once

#include <memory>

#include "com/engine.h"

namespace kestavo::com {

// A DVExtension over the process's shared record and timer form, and the Win32
// platform. Objects alive at the same time share one platform (and so one timer
// form window); it goes with the last of them, and the host's objects that the
// record holds are released then. They all belong to the thread that made the first
// of them: made on another thread while they live, it raises RPC_E_WRONG_THREAD.
// Runs Class_Initialize.
std::unique_ptr<Engine> MakeExtensionEngine();

}  // namespace kestavo::com
