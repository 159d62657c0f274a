// The class object of Kestavo.DVExtension.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "com/engine.h"

namespace kestavo::com {

// A class factory that makes ExtensionObjects over engines from `factory`. It lives
// on the heap and is reference counted; CreateInstance answers E_OUTOFMEMORY or the
// start-up's failure as an HRESULT, never an exception.
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out, EngineFactory factory);

// Server locks taken through IClassFactory::LockServer and not given back; never
// below zero.
long ServerLocks();
// Class factories alive (for DllCanUnloadNow: a host may keep one without a lock).
long LiveClassFactories();

}  // namespace kestavo::com
