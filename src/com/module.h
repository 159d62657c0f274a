// The module that holds this code (Kestavo.dll, or a test program that links the
// face), and the type library embedded in it as resource 1.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

namespace kestavo::com {

HMODULE ThisModule();
// The full path of ThisModule(); "" if Windows cannot tell it.
std::wstring ThisModulePath();
// The embedded type library, unregistered.
HRESULT LoadOwnTypeLib(ITypeLib** out);

}  // namespace kestavo::com
