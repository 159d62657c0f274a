// drivolan-standin.exe: the Drivolan front end as Kestavo sees it, for the tests.
//
//   drivolan-standin.exe --script <file> [--transcript <file>] [--nmea <file>]
//                        [--gps-interval <ms>] [--imperial] [--no-extension]
//
// It registers "Drivolan.SDK" and "Drivolan.GPS" (ProgID, CLSID and LocalServer32
// under HKEY_CLASSES_ROOT, and their class objects in this process), creates
// "Kestavo.DVExtension" late-bound, and runs the script: one line each, "#" starts a
// comment; a line is a skin command for ProcessCommand unless it starts with "@":
//   @wait <ms>                            pump messages
//   @until-indicator <name> <text> <ms>   pump until ReturnIndicator gives text
//   @label <name> / @indicator <name>     write the answer to the transcript
//   @clipboard-set <text> / @clipboard-get
//   @window-info                          where Google Earth's window is
//   @snapshot <marker file>               create the file and pump until it is gone
//                                         (at most 30 s): a screenshot is taken then
//   @release                              release the extension (its shutdown runs)
//   @create                               create it again after a release
//   @resources                            this process's handle, GDI and USER counts
//   @earth-options <options>              KESTAVO_EARTH_OPTIONS for the Google Earth
//                                         started next (it inherits this process's
//                                         environment); none without options
//   @until-earth-gone <ms>                pump until no googleearth.exe process is left
//   @stop-if-failed                       end the script here if a step failed so far
// Host commands that ProcessCommand returns in CMD (result 3) are carried out:
// "LOAD;<skin>" shows that skin (the form's appwindow), "EXIT" leaves it, and any
// other part is sent back to the extension as a command. The exit code is 0 when
// every step worked.
#include <windows.h>
#include <oleauto.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/dispatch_object.h"
#include "host/host_objects.h"
#include "nmea/nmea.h"

namespace kestavo::host_standin {
namespace {

// {2BF50468-D8FF-4F1B-8819-ED06169391F9}
constexpr CLSID kClsidSdk = {0x2bf50468, 0xd8ff, 0x4f1b,
                             {0x88, 0x19, 0xed, 0x06, 0x16, 0x93, 0x91, 0xf9}};
// {0FD38F1D-C4CE-4EDD-A070-DC37AFD65F22}
constexpr CLSID kClsidGps = {0x0fd38f1d, 0xc4ce, 0x4edd,
                             {0xa0, 0x70, 0xdc, 0x37, 0xaf, 0xd6, 0x5f, 0x22}};
constexpr UINT_PTR kTimerGps = 1;
constexpr UINT_PTR kTimerLamps = 2;
constexpr int kPicX = 10, kPicY = 10, kPicW = 800, kPicH = 560;

struct Options {
  std::string script, transcript, nmea, snapshot_marker;
  int gps_interval = 250;
  bool metric = true;
  bool no_extension = false;
};

struct Host {
  Options options;
  FILE* transcript = nullptr;
  HWND main = nullptr, pic = nullptr, lamps = nullptr;
  Form* form = nullptr;
  Gps* gps = nullptr;
  IDispatch* extension = nullptr;
  std::vector<std::string> used;
  int failures = 0;
  bool stopped = false;  // @stop-if-failed met a failure: the script ends
  DWORD start = 0;
};
Host* g_host = nullptr;

void Say(const char* format, ...) {
  if (!g_host || !g_host->transcript) return;
  std::fprintf(g_host->transcript, "%lu ", GetTickCount() - g_host->start);
  va_list args;
  va_start(args, format);
  std::vfprintf(g_host->transcript, format, args);
  va_end(args);
  std::fputc('\n', g_host->transcript);
  std::fflush(g_host->transcript);
}

void Fail(const char* what, const std::string& detail) {
  ++g_host->failures;
  Say("FAIL %s %s", what, detail.c_str());
}

void NoteUse(const std::string& what) {
  for (const std::string& u : g_host->used) {
    if (u == what) return;
  }
  g_host->used.push_back(what);
  Say("host-object %s", what.c_str());
}

std::string Hex(HRESULT hr) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08lX", static_cast<unsigned long>(hr));
  return b;
}

// --- registration ------------------------------------------------------------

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

// --- the extension -----------------------------------------------------------

HRESULT CallExtension(const wchar_t* member, std::vector<VARIANT>& args, VARIANT* result,
                      std::string* error) {
  DISPID id;
  LPOLESTR name = const_cast<LPOLESTR>(member);
  HRESULT hr = g_host->extension->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    *error = "GetIDsOfNames " + Hex(hr);
    return hr;
  }
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS dp{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  EXCEPINFO ex{};
  UINT arg_err = 0;
  hr = g_host->extension->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, result,
                                 &ex, &arg_err);
  if (FAILED(hr)) {
    *error = Hex(hr);
    if (hr == DISP_E_EXCEPTION) {
      *error += " " + Narrow(ex.bstrDescription);
      SysFreeString(ex.bstrDescription);
      SysFreeString(ex.bstrSource);
      SysFreeString(ex.bstrHelpFile);
    }
  }
  return hr;
}

// ReturnLabel / ReturnIndicator with typed by-reference strings.
std::string Ask(const wchar_t* member, const std::string& what, bool* ok) {
  *ok = false;
  if (!g_host->extension) return {};
  BSTR a = SysAllocString(Wide(what).c_str());
  BSTR fmt = SysAllocString(L"");
  VARIANT va, vf;
  VariantInit(&va);
  VariantInit(&vf);
  va.vt = VT_BYREF | VT_BSTR;
  va.pbstrVal = &a;
  vf.vt = VT_BYREF | VT_BSTR;
  vf.pbstrVal = &fmt;
  std::vector<VARIANT> args{va};
  if (wcscmp(member, L"ReturnLabel") == 0) args.push_back(vf);
  VARIANT r;
  VariantInit(&r);
  std::string error;
  std::string answer;
  if (SUCCEEDED(CallExtension(member, args, &r, &error))) {
    if (SUCCEEDED(VariantChangeType(&r, &r, 0, VT_BSTR))) {
      answer = Narrow(r.bstrVal);
      *ok = true;
    }
  }
  VariantClear(&r);
  SysFreeString(a);
  SysFreeString(fmt);
  return answer;
}

void ProcessCommand(const std::string& command, int depth);

void CarryOut(const std::string& host_command, int depth) {
  size_t start = 0;
  while (start <= host_command.size()) {
    size_t end = host_command.find("||", start);
    std::string part = host_command.substr(start, end == std::string::npos ? std::string::npos
                                                                           : end - start);
    if (_strnicmp(part.c_str(), "LOAD;", 5) == 0) {
      g_host->form->set_appwindow(part.substr(5));
      Say("host load %s", part.substr(5).c_str());
    } else if (_stricmp(part.c_str(), "EXIT") == 0) {
      g_host->form->set_appwindow("");
      Say("host exit");
    } else if (!part.empty()) {
      ProcessCommand(part, depth + 1);
    }
    if (end == std::string::npos) break;
    start = end + 2;
  }
}

void ProcessCommand(const std::string& command, int depth) {
  if (!g_host->extension) {
    Fail("cmd", command + ": no extension");
    return;
  }
  if (depth > 4) {
    Fail("cmd", command + ": host commands nest too deep");
    return;
  }
  BSTR cmd = SysAllocString(Wide(command).c_str());
  IDispatch* frm = g_host->form;
  VARIANT vc, vf;
  VariantInit(&vc);
  VariantInit(&vf);
  vc.vt = VT_BYREF | VT_BSTR;
  vc.pbstrVal = &cmd;
  vf.vt = VT_BYREF | VT_DISPATCH;
  vf.ppdispVal = &frm;
  std::vector<VARIANT> args{vc, vf};
  VARIANT r;
  VariantInit(&r);
  std::string error;
  DWORD t0 = GetTickCount();
  HRESULT hr = CallExtension(L"ProcessCommand", args, &r, &error);
  DWORD took = GetTickCount() - t0;
  std::string after = Narrow(cmd);
  SysFreeString(cmd);
  if (FAILED(hr)) {
    Fail("cmd", command + ": " + error);
    return;
  }
  VariantChangeType(&r, &r, 0, VT_I4);
  long rc = r.vt == VT_I4 ? r.lVal : -1;
  Say("cmd %s rc=%ld CMD=%s ms=%lu", command.c_str(), rc, after.c_str(), took);
  if (rc == 3) CarryOut(after, depth);
}

// --- pumping, lamps ----------------------------------------------------------

void Pump(DWORD ms) {
  const DWORD until = GetTickCount() + ms;
  for (;;) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(until - now) <= 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, until - now, QS_ALLINPUT);
  }
}

void UpdateLamps() {
  if (!g_host->lamps) return;
  std::string text;
  bool ok = false;
  text += "ge_tilt: " + Ask(L"ReturnLabel", "ge_tilt", &ok) + "\r\n";
  text += "ge_darkness: " + Ask(L"ReturnLabel", "ge_darkness", &ok) + "\r\n";
  text += "ge_showgps: " + Ask(L"ReturnIndicator", "ge_showgps", &ok) + "\r\n";
  text += "ge_running: " + Ask(L"ReturnIndicator", "ge_running", &ok) + "\r\n";
  if (g_host->gps) {
    char b[160];
    const nmea::Fix& f = g_host->gps->fix();
    std::snprintf(b, sizeof b, "\r\nGPS fix %zu/%zu\r\n%.5f %.5f\r\n%.1f kn %.0f deg",
                  g_host->gps->index() + 1, g_host->gps->size(), f.Lat, f.Lon, f.speed, f.Hdg);
    text += b;
  }
  SetWindowTextA(g_host->lamps, text.c_str());
}

struct Button {
  const char* label;
  const char* command;
};
constexpr Button kButtons[] = {
    {"Start", "ge_start"},       {"Close", "ge_close"},         {"Fly to Paris", "ge_flyto;Paris"},
    {"Night", "ge_nightmode"},   {"Day", "ge_daymode"},         {"Road", "ge_roadmode"},
    {"Tilt +10", "ge_addtilt;10"}, {"GPS on/off", "ge_togglegps"},
};

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      if (wp == kTimerGps && g_host->gps) g_host->gps->Advance();
      if (wp == kTimerLamps) UpdateLamps();
      return 0;
    case WM_COMMAND: {
      const WORD id = LOWORD(wp);
      if (id >= 100 && id < 100 + std::size(kButtons)) {
        ProcessCommand(kButtons[id - 100].command, 0);
      }
      return 0;
    }
    case WM_CLOSE:
      return 0;  // the script ends the program
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

bool CreateWindows(HINSTANCE instance) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "DrivolanStandIn";
  if (!RegisterClassA(&wc)) return false;
  g_host->main = CreateWindowExA(0, wc.lpszClassName, "Drivolan",
                                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1040, 680, nullptr,
                                 nullptr, instance, nullptr);
  if (!g_host->main) return false;
  g_host->pic = CreateWindowExA(0, "STATIC", "", WS_CHILD | SS_BLACKRECT |
                                WS_CLIPCHILDREN | WS_CLIPSIBLINGS, kPicX, kPicY, kPicW, kPicH,
                                g_host->main, nullptr, instance, nullptr);
  g_host->lamps = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, kPicX + kPicW + 10,
                                  kPicY, 200, 300, g_host->main, nullptr, instance, nullptr);
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    CreateWindowExA(0, "BUTTON", kButtons[i].label, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                    kPicX + static_cast<int>(i) * 100, kPicY + kPicH + 12, 94, 28, g_host->main,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + i)), instance, nullptr);
  }
  ShowWindow(g_host->main, SW_SHOW);
  UpdateWindow(g_host->main);
  return g_host->pic != nullptr;
}

// --- script ------------------------------------------------------------------

using standin::ClipboardText;
using standin::SetClipboard;

// Whether a process runs from a program file of this name (without regard to case).
bool ProcessRuns(const char* exe_name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32First(snapshot, &entry); more && !found;
       more = Process32Next(snapshot, &entry)) {
    found = lstrcmpiA(entry.szExeFile, exe_name) == 0;
  }
  CloseHandle(snapshot);
  return found;
}

void UntilEarthGone(DWORD limit) {
  const DWORD t0 = GetTickCount();
  bool runs = ProcessRuns("googleearth.exe");
  while (runs && GetTickCount() - t0 < limit) {
    Pump(5);
    runs = ProcessRuns("googleearth.exe");
  }
  if (runs) {
    Fail("until-earth-gone", "googleearth.exe still runs");
  } else {
    Say("earth gone ms=%lu", GetTickCount() - t0);
  }
}

void WindowInfo() {
  HWND earth = FindWindowExA(g_host->pic, nullptr, "QWidget", "Google Earth");
  RECT pic{}, er{};
  GetWindowRect(g_host->pic, &pic);
  if (!earth) {
    Say("window-info embedded=0 toplevel=%d", FindWindowA("QWidget", "Google Earth") ? 1 : 0);
    return;
  }
  GetWindowRect(earth, &er);
  HWND render = FindWindowExA(earth, nullptr, "QWidget", "Render Window");
  RECT rr{};
  if (render) GetWindowRect(render, &rr);
  LONG style = GetWindowLongA(earth, GWL_STYLE);
  Say("window-info embedded=1 visible=%d frame=%d pic=%ldx%ld earth=%ld,%ld,%ldx%ld "
      "render=%d %ldx%ld",
      IsWindowVisible(earth) ? 1 : 0, (style & (WS_THICKFRAME | WS_DLGFRAME)) ? 1 : 0,
      pic.right - pic.left, pic.bottom - pic.top, er.left - pic.left, er.top - pic.top,
      er.right - er.left, er.bottom - er.top, render ? 1 : 0, rr.right - rr.left,
      rr.bottom - rr.top);
}

// Creates "Drivolan.GPS" as the extension does, through its ProgID, and reads it.
void GpsCheck() {
  CLSID clsid;
  IDispatch* gps = nullptr;
  HRESULT hr = CLSIDFromProgID(L"Drivolan.GPS", &clsid);
  if (SUCCEEDED(hr)) {
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(&gps));
  }
  if (FAILED(hr)) {
    Fail("gps-check", "Drivolan.GPS " + Hex(hr));
    return;
  }
  auto read = [gps](const wchar_t* member) {
    DISPID id;
    LPOLESTR n = const_cast<LPOLESTR>(member);
    VARIANT r;
    VariantInit(&r);
    DISPPARAMS none{};
    if (SUCCEEDED(gps->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id))) {
      gps->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &r, nullptr,
                  nullptr);
    }
    VariantChangeType(&r, &r, 0, VT_R8);
    double v = r.vt == VT_R8 ? r.dblVal : -999;
    VariantClear(&r);
    return v;
  };
  Say("gps-check valid=%.0f lat=%.5f lon=%.5f speed=%.1f", read(L"valid"), read(L"Lat"),
      read(L"Lon"), read(L"speed"));
  gps->Release();
}

void CreateExtension() {
  CLSID clsid;
  DWORD t0 = GetTickCount();
  HRESULT hr = CLSIDFromProgID(L"Kestavo.DVExtension", &clsid);
  if (SUCCEEDED(hr)) {
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(&g_host->extension));
  }
  if (FAILED(hr)) {
    Fail("create", "Kestavo.DVExtension " + Hex(hr));
  } else {
    Say("created Kestavo.DVExtension ms=%lu", GetTickCount() - t0);
    SetTimer(g_host->main, kTimerLamps, 500, nullptr);
  }
}

// Kernel handles of this process from the system's handle table; -1 when it cannot
// be read. Wine answers GetProcessHandleCount with 0, but lists the handles.
long ListedHandles() {
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  struct Entry {
    ULONG owner;
    BYTE type, flags;
    USHORT value;
    PVOID object;
    ACCESS_MASK access;
  };
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    ULONG needed = 0;
    const LONG status = query(kSystemHandleInformation, buffer.data(),
                              static_cast<ULONG>(buffer.size()), &needed);
    if (status == kInfoLengthMismatch) {
      buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
      continue;
    }
    if (status < 0) return -1;
    break;
  }
  ULONG count = 0;
  std::memcpy(&count, buffer.data(), sizeof count);
  const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
  long mine = 0;
  for (ULONG i = 0; i < count; ++i) {
    if (entries[i].owner == GetCurrentProcessId()) ++mine;
  }
  return mine;
}

// GDI objects of this process by probing the handle table's slots; Wine keeps
// GetGuiResources at 0 but takes a slot number as a handle.
long ProbedGdiObjects() {
  long n = 0;
  for (UINT_PTR slot = 1; slot < 0x10000; ++slot) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0) ++n;
  }
  return n;
}

// Google Earth's windows live in the picture box too; only this process's count.
BOOL CALLBACK CountChild(HWND hwnd, LPARAM count) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == GetCurrentProcessId()) ++*reinterpret_cast<long*>(count);
  return TRUE;
}

BOOL CALLBACK CountOwnWindows(HWND hwnd, LPARAM count) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  ++*reinterpret_cast<long*>(count);
  EnumChildWindows(hwnd, CountChild, count);
  return TRUE;
}

// This process's kernel handles and GDI and USER objects as the system counts them,
// and as counted from its tables (handles, GDI objects, windows).
void Resources() {
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  long windows = 0;
  EnumWindows(CountOwnWindows, reinterpret_cast<LPARAM>(&windows));
  Say("resources handles=%lu gdi=%lu user=%lu listed-handles=%ld probed-gdi=%ld windows=%ld",
      handles, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
      GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), ListedHandles(), ProbedGdiObjects(),
      windows);
}

void Release() {
  if (!g_host->extension) return;
  DWORD t0 = GetTickCount();
  ULONG left = g_host->extension->Release();
  g_host->extension = nullptr;
  Say("release refs=%lu ms=%lu", left, GetTickCount() - t0);
}

void RunLine(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  std::string rest;
  std::getline(in, rest);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  if (word == "@wait") {
    Pump(static_cast<DWORD>(std::atoi(rest.c_str())));
  } else if (word == "@until-indicator") {
    std::string name, want;
    int limit = 0;
    std::istringstream r(rest);
    r >> name >> want >> limit;
    DWORD t0 = GetTickCount();
    bool ok = false;
    std::string got;
    while (GetTickCount() - t0 < static_cast<DWORD>(limit)) {
      got = Ask(L"ReturnIndicator", name, &ok);
      if (ok && got == want) break;
      Pump(50);
    }
    if (ok && got == want) {
      Say("until %s %s ms=%lu", name.c_str(), want.c_str(), GetTickCount() - t0);
    } else {
      Fail("until", name + " still " + got);
    }
  } else if (word == "@label" || word == "@indicator") {
    bool ok = false;
    std::string answer = Ask(word == "@label" ? L"ReturnLabel" : L"ReturnIndicator", rest, &ok);
    if (ok) {
      Say("%s %s %s", word.c_str() + 1, rest.c_str(), answer.c_str());
    } else {
      Fail(word.c_str(), rest);
    }
  } else if (word == "@clipboard-set") {
    SetClipboard(rest);
    Say("clipboard-set %s", rest.c_str());
  } else if (word == "@clipboard-get") {
    Say("clipboard %s", ClipboardText().c_str());
  } else if (word == "@window-info") {
    WindowInfo();
  } else if (word == "@snapshot") {
    if (rest.empty()) rest = g_host->options.snapshot_marker;
    HANDLE f = CreateFileA(rest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
      Fail("snapshot", rest);
      return;
    }
    CloseHandle(f);
    DWORD t0 = GetTickCount();
    while (GetFileAttributesA(rest.c_str()) != INVALID_FILE_ATTRIBUTES &&
           GetTickCount() - t0 < 30000) {
      Pump(100);
    }
    Say("snapshot %s", GetFileAttributesA(rest.c_str()) == INVALID_FILE_ATTRIBUTES ? "taken"
                                                                                  : "timeout");
  } else if (word == "@gps-check") {
    GpsCheck();
  } else if (word == "@release") {
    Release();
  } else if (word == "@create") {
    if (g_host->extension) {
      Fail("create", "the extension is still there");
    } else {
      CreateExtension();
    }
  } else if (word == "@resources") {
    Resources();
  } else if (word == "@earth-options") {
    SetEnvironmentVariableA("KESTAVO_EARTH_OPTIONS", rest.empty() ? nullptr : rest.c_str());
    Say("earth-options %s", rest.c_str());
  } else if (word == "@stop-if-failed") {
    g_host->stopped = g_host->failures > 0;
    if (g_host->stopped) Say("stopped after %d failures", g_host->failures);
  } else if (word == "@until-earth-gone") {
    UntilEarthGone(static_cast<DWORD>(std::atoi(rest.c_str())));
  } else if (word[0] == '@') {
    Fail("script", "unknown directive " + word);
  } else {
    ProcessCommand(line, 0);
  }
}

int Run(HINSTANCE instance) {
  Host host;
  g_host = &host;
  host.start = GetTickCount();
  for (int i = 1; i < __argc; ++i) {
    std::string a = __argv[i];
    auto next = [&]() -> std::string { return i + 1 < __argc ? __argv[++i] : ""; };
    if (a == "--script") host.options.script = next();
    else if (a == "--transcript") host.options.transcript = next();
    else if (a == "--nmea") host.options.nmea = next();
    else if (a == "--gps-interval") host.options.gps_interval = std::atoi(next().c_str());
    else if (a == "--imperial") host.options.metric = false;
    else if (a == "--no-extension") host.options.no_extension = true;
    else if (a == "--snapshot-marker") host.options.snapshot_marker = next();
  }
  if (!host.options.transcript.empty()) {
    host.transcript = std::fopen(host.options.transcript.c_str(), "wb");
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  if (!CreateWindows(instance)) return 2;
  Say("start pid=%lu main=%ld pic=%ld", GetCurrentProcessId(),
      static_cast<long>(reinterpret_cast<LONG_PTR>(host.main)),
      static_cast<long>(reinterpret_cast<LONG_PTR>(host.pic)));

  std::vector<nmea::Fix> fixes;
  if (!host.options.nmea.empty()) {
    std::ifstream f(host.options.nmea, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    fixes = nmea::ReadRecording(text.str());
    if (fixes.empty()) Fail("nmea", "no fixes in " + host.options.nmea);
  }
  Say("gps fixes=%zu", fixes.size());
  host.gps = new Gps(std::move(fixes), NoteUse);
  host.form = new Form(host.pic, NoteUse);
  const bool metric = host.options.metric;
  Gps* gps = host.gps;
  auto* sdk_factory = new ClassFactory([metric] { return new Sdk(metric, NoteUse); });
  auto* gps_factory = new ClassFactory([gps] {
    gps->AddRef();
    return static_cast<IDispatch*>(gps);
  });
  if (!RegisterProgId("Drivolan.SDK", kClsidSdk) || !RegisterProgId("Drivolan.GPS", kClsidGps)) {
    Fail("register", "cannot write the class keys");
  }
  DWORD sdk_cookie = 0, gps_cookie = 0;
  HRESULT hr1 = CoRegisterClassObject(kClsidSdk, sdk_factory,
                                      CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                      REGCLS_MULTIPLEUSE, &sdk_cookie);
  HRESULT hr2 = CoRegisterClassObject(kClsidGps, gps_factory,
                                      CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                      REGCLS_MULTIPLEUSE, &gps_cookie);
  if (FAILED(hr1) || FAILED(hr2)) Fail("CoRegisterClassObject", Hex(hr1) + " " + Hex(hr2));
  SetTimer(host.main, kTimerGps, static_cast<UINT>(host.options.gps_interval), nullptr);

  if (!host.options.no_extension) CreateExtension();

  std::ifstream script(host.options.script);
  if (!script) Fail("script", "cannot read " + host.options.script);
  std::string line;
  while (!host.stopped && std::getline(script, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    Say("> %s", line.c_str());
    RunLine(line);
  }
  KillTimer(host.main, kTimerLamps);
  Release();
  CoRevokeClassObject(sdk_cookie);
  CoRevokeClassObject(gps_cookie);
  sdk_factory->Release();
  gps_factory->Release();
  host.form->Release();
  host.gps->Release();
  Say("end failures=%d", host.failures);
  DestroyWindow(host.main);
  CoUninitialize();
  if (host.transcript) std::fclose(host.transcript);
  g_host = nullptr;
  return host.failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kestavo::host_standin

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return kestavo::host_standin::Run(instance);
}
