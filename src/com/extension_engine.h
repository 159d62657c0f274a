// The engine of Kestavo.dll: the extension core on the real Windows desktop.
#pragma once

#include <memory>

#include "com/engine.h"

namespace kestavo::com {

// A DVExtension over the process's shared record and timer form, and the Win32
// platform. Objects alive at the same time share one platform (and so one timer
// form window); it goes with the last of them. Runs Class_Initialize.
std::unique_ptr<Engine> MakeExtensionEngine();

}  // namespace kestavo::com
