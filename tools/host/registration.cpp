#include "host/registration.h"

#include <cwchar>
#include <string>

#include "host/host.h"

namespace kestavo::host_standin {
namespace {

// {2BF50468-D8FF-4F1B-8819-ED06169391F9}
constexpr CLSID kClsidSdk = {0x2bf50468, 0xd8ff, 0x4f1b,
                             {0x88, 0x19, 0xed, 0x06, 0x16, 0x93, 0x91, 0xf9}};
// {0FD38F1D-C4CE-4EDD-A070-DC37AFD65F22}
constexpr CLSID kClsidGps = {0x0fd38f1d, 0xc4ce, 0x4edd,
                             {0xa0, 0x70, 0xdc, 0x37, 0xaf, 0xd6, 0x5f, 0x22}};

bool SetKey(const std::string& path, const std::string& value) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  LONG rc = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool RegisterProgId(const char* prog_id, const CLSID& clsid) {
  wchar_t wide[64];
  StringFromGUID2(clsid, wide, 64);
  std::string guid = Narrow(wide, wcslen(wide));
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string clsid_key = "CLSID\\" + guid;
  return SetKey(std::string(prog_id) + "\\CLSID", guid) &&
         SetKey(clsid_key, std::string(prog_id) + " (stand-in front end)") &&
         SetKey(clsid_key + "\\ProgID", prog_id) &&
         SetKey(clsid_key + "\\LocalServer32", std::string("\"") + exe + "\"");
}

}  // namespace

Classes RegisterClasses(bool metric, Gps* gps) {
  Classes classes;
  classes.sdk_factory = new ClassFactory([metric] { return new Sdk(metric, NoteUse); });
  classes.gps_factory = new ClassFactory([gps] {
    gps->AddRef();
    return static_cast<IDispatch*>(gps);
  });
  if (!RegisterProgId("Drivolan.SDK", kClsidSdk) || !RegisterProgId("Drivolan.GPS", kClsidGps)) {
    Fail("register", "cannot write the class keys");
  }
  HRESULT hr1 = CoRegisterClassObject(kClsidSdk, classes.sdk_factory,
                                      CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                      REGCLS_MULTIPLEUSE, &classes.sdk_cookie);
  HRESULT hr2 = CoRegisterClassObject(kClsidGps, classes.gps_factory,
                                      CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                      REGCLS_MULTIPLEUSE, &classes.gps_cookie);
  if (FAILED(hr1) || FAILED(hr2)) Fail("CoRegisterClassObject", Hex(hr1) + " " + Hex(hr2));
  return classes;
}

void RevokeClasses(const Classes& classes) {
  CoRevokeClassObject(classes.sdk_cookie);
  CoRevokeClassObject(classes.gps_cookie);
  classes.sdk_factory->Release();
  classes.gps_factory->Release();
}

}  // namespace kestavo::host_standin
