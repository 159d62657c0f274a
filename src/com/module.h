// The type library embedded as resource 1 in the module that holds this code
// (Kestavo.dll, or a test program that links the face).
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace kestavo::com {

// The embedded type library, unregistered.
HRESULT LoadOwnTypeLib(ITypeLib** out);

}  // namespace kestavo::com
