// What the lifetime client and kestavo-local-gps-server.exe agree on: the class the
// server registers and the fix it serves.
#pragma once

#include <windows.h>

namespace kestavo::com::testing {

constexpr CLSID kClsidLocalGps = {
    0x5b0e2a61, 0x3f2c, 0x4d8e, {0x9a, 0x41, 0x12, 0x6c, 0x70, 0x2e, 0x91, 0x03}};
constexpr double kLocalGpsLat = 52.8501;
constexpr double kLocalGpsLon = 5.3136;

}  // namespace kestavo::com::testing
