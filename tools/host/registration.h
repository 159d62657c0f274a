// "Drivolan.SDK" and "Drivolan.GPS" for the extension to create: their ProgID, CLSID
// and LocalServer32 keys under HKEY_CLASSES_ROOT, and their class objects in this
// process.
#pragma once

#include <windows.h>

#include "host/standin_objects.h"

namespace kestavo::host_standin {

struct Classes {
  ClassFactory* sdk_factory = nullptr;
  ClassFactory* gps_factory = nullptr;
  DWORD sdk_cookie = 0, gps_cookie = 0;
};

// Registers both: the SDK makes a new object for each creation, answering in metric
// units or not; the GPS hands out `gps` each time. What fails goes to Fail.
Classes RegisterClasses(bool metric, Gps* gps);
// Revokes the class objects and releases them.
void RevokeClasses(const Classes& classes);

}  // namespace kestavo::host_standin
