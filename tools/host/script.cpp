#include "host/script.h"

#include <windows.h>
#include <oleauto.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/host.h"
#include "host/resources.h"
#include "standin/ansi_text.h"

namespace kestavo::host_standin {
namespace {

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

}  // namespace

void RunScript(const std::string& path) {
  std::ifstream script(path);
  if (!script) Fail("script", "cannot read " + path);
  std::string line;
  while (!g_host->stopped && std::getline(script, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    Say("> %s", line.c_str());
    RunLine(line);
  }
}

}  // namespace kestavo::host_standin
