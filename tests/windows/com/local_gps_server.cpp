// kestavo-local-gps-server.exe: the front end's GPS class served by a process of its
// own, as an EXE front end registers it (LocalServer32). COM starts it for the first
// creation:
//
//   kestavo-local-gps-server.exe <journal file> -Embedding
//
// It offers one GPS object with a fixed, valid fix and writes a line to the journal
// for each step: "started", "created", "get <member>", "released" once the last
// client reference has gone, then "exit". Without a client within 30 s, or with the
// object kept beyond 60 s, it writes "timeout" and ends all the same.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

#include "fake_dispatch.h"
#include "local_gps_server.h"

namespace {

using kestavo::com::testing::FakeDispatch;

std::FILE* journal = nullptr;

void Journal(const std::string& line) {
  if (!journal) return;
  std::fprintf(journal, "%s\n", line.c_str());
  std::fflush(journal);
}

// Hands out the one GPS object; the process lives on its own count, not the factory's.
class GpsClass final : public IClassFactory {
 public:
  explicit GpsClass(FakeDispatch* gps) : gps_(gps) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // lives on the stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    const HRESULT hr = gps_->QueryInterface(iid, out);
    if (SUCCEEDED(hr)) {
      created_ = true;
      Journal("created");
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  bool created() const { return created_; }

 private:
  FakeDispatch* gps_;
  bool created_ = false;
};

// A number property that journals its reads.
void Number(FakeDispatch* gps, const wchar_t* name, VARTYPE type, double value) {
  std::string narrow;
  for (const wchar_t* c = name; *c; ++c) narrow.push_back(static_cast<char>(*c));
  gps->member(name, [narrow, type, value](WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*) {
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    Journal("get " + narrow);
    if (result) {
      V_VT(result) = type;
      if (type == VT_BOOL) V_BOOL(result) = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      if (type == VT_I2) V_I2(result) = static_cast<SHORT>(value);
      if (type == VT_R8) V_R8(result) = value;
    }
    return S_OK;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kestavo-local-gps-server <journal file> -Embedding\n");
    return 2;
  }
  journal = std::fopen(argv[1], "ab");  // lines end in LF alone
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  Journal("started");
  FakeDispatch* gps = FakeDispatch::Make();
  Number(gps, L"valid", VT_BOOL, 1);
  Number(gps, L"Lat", VT_R8, kestavo::com::testing::kLocalGpsLat);
  Number(gps, L"Lon", VT_R8, kestavo::com::testing::kLocalGpsLon);
  Number(gps, L"Alt", VT_R8, 4.5);
  Number(gps, L"speed", VT_R8, 32.25);
  Number(gps, L"Hdg", VT_R8, 221.5);
  Number(gps, L"Sats", VT_I2, 9);
  GpsClass gps_class(gps);
  DWORD cookie = 0;
  if (FAILED(CoRegisterClassObject(kestavo::com::testing::kClsidLocalGps, &gps_class,
                                   CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
    Journal("not registered");
    return 1;
  }
  const DWORD start = GetTickCount();
  bool released = false;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Only this process's own reference is left once the client has let go.
    if (gps_class.created() && gps->refs() == 1) {
      released = true;
      break;
    }
    const DWORD limit = gps_class.created() ? 60000 : 30000;
    if (GetTickCount() - start > limit) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  Journal(released ? "released" : "timeout");
  CoRevokeClassObject(cookie);
  gps->Release();
  CoUninitialize();
  Journal("exit");
  if (journal) std::fclose(journal);
  return 0;
}
