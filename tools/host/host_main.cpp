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

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/registration.h"
#include "host/script.h"
#include "nmea/nmea.h"

namespace kestavo::host_standin {
namespace {

// Both timers belong to the main window; MainProc tells them apart by these ids.
constexpr UINT_PTR kTimerGps = 1;
constexpr UINT_PTR kTimerLamps = 2;
constexpr int kPicX = 10, kPicY = 10, kPicW = 800, kPicH = 560;

// Looks the member up by name and calls it with `args` in call order. The extension must exist,
// which the callers check first. `error` is written only on failure, and the arguments stay the
// caller's to free.
HRESULT CallExtension(const wchar_t* member, std::vector<VARIANT>& args, VARIANT* result,
                      std::string* error) {
  DISPID id;
  LPOLESTR name = const_cast<LPOLESTR>(member);
  HRESULT hr = g_host->extension->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    *error = "GetIDsOfNames " + Hex(hr);
    return hr;
  }
  // DISPPARAMS wants the last argument first. The copies are shallow, so by-reference arguments
  // still point at the caller's own variables and changes made by the extension arrive there.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS dp{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  EXCEPINFO ex{};
  UINT arg_err = 0;
  hr = g_host->extension->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, result,
                                 &ex, &arg_err);
  if (FAILED(hr)) {
    *error = Hex(hr);
    // The description and its companion strings are filled in for this result code, and the caller
    // of Invoke has to free them.
    if (hr == DISP_E_EXCEPTION) {
      *error += " " + Narrow(ex.bstrDescription);
      SysFreeString(ex.bstrDescription);
      SysFreeString(ex.bstrSource);
      SysFreeString(ex.bstrHelpFile);
    }
  }
  return hr;
}

// Splits the text at "||" and runs the parts from left to right. "LOAD;a||ge_tilt||EXIT" sets the
// appwindow to "a", sends ge_tilt back to the extension one level deeper, then clears the
// appwindow.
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
    // Skips both bars. A trailing "||" leaves start equal to the size, which gives one last empty
    // part that is dropped.
    start = end + 2;
  }
}

}  // namespace

Host* g_host = nullptr;

void Say(const char* format, ...) {
  // Without a transcript, or outside Run, a line is dropped silently, so callers need no check of
  // their own.
  if (!g_host || !g_host->transcript) return;
  std::fprintf(g_host->transcript, "%lu ", GetTickCount() - g_host->start);
  va_list args;
  va_start(args, format);
  std::vfprintf(g_host->transcript, format, args);
  va_end(args);
  std::fputc('\n', g_host->transcript);
  // Flushed line by line, so what was written survives if the process dies in the middle of a
  // call.
  std::fflush(g_host->transcript);
}

void Fail(const char* what, const std::string& detail) {
  // Counted apart from the transcript, so the exit code reports failures even when no transcript
  // is written.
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

// --- the extension -----------------------------------------------------------

// ReturnLabel / ReturnIndicator with typed by-reference strings.
std::string Ask(const wchar_t* member, const std::string& what, bool* ok) {
  *ok = false;
  if (!g_host->extension) return {};
  BSTR a = SysAllocString(Wide(what).c_str());
  BSTR fmt = SysAllocString(L"");
  VARIANT va, vf;
  VariantInit(&va);
  VariantInit(&vf);
  // The variant holds the address of the BSTR variable, so the extension may swap the string. That
  // is why `a` and `fmt` themselves are freed below, and the variants are not cleared.
  va.vt = VT_BYREF | VT_BSTR;
  va.pbstrVal = &a;
  vf.vt = VT_BYREF | VT_BSTR;
  vf.pbstrVal = &fmt;
  std::vector<VARIANT> args{va};
  // ReturnLabel takes a second, format argument, left empty here; other members get the name
  // alone.
  if (wcscmp(member, L"ReturnLabel") == 0) args.push_back(vf);
  VARIANT r;
  VariantInit(&r);
  std::string error;
  std::string answer;
  if (SUCCEEDED(CallExtension(member, args, &r, &error))) {
    // A number or boolean answer is turned into text in place; an answer that cannot be converted
    // leaves *ok false.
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

void ProcessCommand(const std::string& command, int depth) {
  if (!g_host->extension) {
    Fail("cmd", command + ": no extension");
    return;
  }
  // Commands from the buttons start at depth 0 and each command handed back runs one deeper, so
  // depth 5 is refused. Without the limit, a command that returns itself would recurse until the
  // stack ran out.
  if (depth > 4) {
    Fail("cmd", command + ": host commands nest too deep");
    return;
  }
  BSTR cmd = SysAllocString(Wide(command).c_str());
  // A local copy of the pointer is passed by reference, so writing through it cannot change
  // g_host->form.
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
  // The extension answers by replacing the command text, so it is read back after the call and
  // before the string is freed.
  std::string after = Narrow(cmd);
  SysFreeString(cmd);
  if (FAILED(hr)) {
    Fail("cmd", command + ": " + error);
    return;
  }
  VariantChangeType(&r, &r, 0, VT_I4);
  // A result that does not convert to a long is logged as -1 and so never taken for 3, the code
  // that has host commands carried out.
  long rc = r.vt == VT_I4 ? r.lVal : -1;
  Say("cmd %s rc=%ld CMD=%s ms=%lu", command.c_str(), rc, after.c_str(), took);
  if (rc == 3) CarryOut(after, depth);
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
    // The lamps ask the extension for their texts, so their timer starts only once there is one.
    SetTimer(g_host->main, kTimerLamps, 500, nullptr);
  }
}

void Release() {
  // Makes a second release harmless: the script may already have released the extension when Run
  // does so at the end.
  if (!g_host->extension) return;
  DWORD t0 = GetTickCount();
  // The count returned is logged; above zero, something else still holds a reference and the
  // object lives on.
  ULONG left = g_host->extension->Release();
  g_host->extension = nullptr;
  Say("release refs=%lu ms=%lu", left, GetTickCount() - t0);
}

// --- pumping, lamps ----------------------------------------------------------

void Pump(DWORD ms) {
  const DWORD until = GetTickCount() + ms;
  for (;;) {
    MSG m;
    // The queue is emptied before the clock is looked at, so even Pump(0) dispatches what is
    // already waiting.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    const DWORD now = GetTickCount();
    // The signed difference stays right when the tick count wraps: 5 ms past the end gives -5 on
    // either side of the wrap. It holds for waits below 2^31 ms.
    if (static_cast<LONG>(until - now) <= 0) return;
    // Sleeps until a message arrives or the time left runs out, instead of spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, until - now, QS_ALLINPUT);
  }
}

namespace {

// Rewrites the whole panel on each lamp tick. The `ok` flag is not looked at: with no extension or
// a failed call, Ask gives an empty string and the value is blank.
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
// The position in this table sets both the button's place and its control id, 100 plus the index,
// which MainProc uses to find the command again.
constexpr Button kButtons[] = {
    {"Start", "ge_start"},       {"Close", "ge_close"},         {"Fly to Paris", "ge_flyto;Paris"},
    {"Night", "ge_nightmode"},   {"Day", "ge_daymode"},         {"Road", "ge_roadmode"},
    {"Tilt +10", "ge_addtilt;10"}, {"GPS on/off", "ge_togglegps"},
};

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // Timer ticks arrive only while messages are dispatched, so the GPS and the lamps stand still
    // while the script does not pump.
    case WM_TIMER:
      if (wp == kTimerGps && g_host->gps) g_host->gps->Advance();
      if (wp == kTimerLamps) UpdateLamps();
      return 0;
    case WM_COMMAND: {
      const WORD id = LOWORD(wp);
      // Id 102 is the entry at index 2, "Fly to Paris"; ids outside the table are ignored.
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

// Fails if the class, the main window or the picture window cannot be made. The lamps may be
// missing, which UpdateLamps checks.
bool CreateWindows(HINSTANCE instance) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A system colour in a class brush is given as its index plus one, so that index 0 is not read
  // as no brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "DrivolanStandIn";
  if (!RegisterClassA(&wc)) return false;
  g_host->main = CreateWindowExA(0, wc.lpszClassName, "Drivolan",
                                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1040, 680, nullptr,
                                 nullptr, instance, nullptr);
  if (!g_host->main) return false;
  // Created without WS_VISIBLE, so it starts hidden, unlike the lamps and the buttons.
  g_host->pic = CreateWindowExA(0, "STATIC", "", WS_CHILD | SS_BLACKRECT |
                                WS_CLIPCHILDREN | WS_CLIPSIBLINGS, kPicX, kPicY, kPicW, kPicH,
                                g_host->main, nullptr, instance, nullptr);
  g_host->lamps = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, kPicX + kPicW + 10,
                                  kPicY, 200, 300, g_host->main, nullptr, instance, nullptr);
  // Buttons stand 100 pixels apart and are 94 wide, leaving gaps of 6; index 2 starts at x = 210.
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    CreateWindowExA(0, "BUTTON", kButtons[i].label, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                    kPicX + static_cast<int>(i) * 100, kPicY + kPicH + 12, 94, 28, g_host->main,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + i)), instance, nullptr);
  }
  ShowWindow(g_host->main, SW_SHOW);
  UpdateWindow(g_host->main);
  return g_host->pic != nullptr;
}

// Returns 2 if COM or the windows cannot be set up, 1 if a step failed, and 0 otherwise.
int Run(HINSTANCE instance) {
  Host host;
  // Set before anything else, because Say and CreateWindows reach the state through it. It points
  // at a local and is cleared before that goes away.
  g_host = &host;
  host.start = GetTickCount();
  for (int i = 1; i < __argc; ++i) {
    std::string a = __argv[i];
    // Consumes the following argument as the option's value; an option at the very end gets an
    // empty string.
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
  // In a single-threaded apartment, COM calls from other threads or processes arrive as window
  // messages, so they too depend on pumping.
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
    // An unreadable recording counts as a failed step but does not end the run; the Gps then
    // starts with no fixes.
    if (fixes.empty()) Fail("nmea", "no fixes in " + host.options.nmea);
  }
  Say("gps fixes=%zu", fixes.size());
  host.gps = new Gps(std::move(fixes), NoteUse);
  host.form = new Form(host.pic, NoteUse);
  // Registered before the extension is created, so the front end's objects can already be found
  // when it starts up.
  const Classes classes = RegisterClasses(host.options.metric, host.gps);
  SetTimer(host.main, kTimerGps, static_cast<UINT>(host.options.gps_interval), nullptr);

  if (!host.options.no_extension) CreateExtension();

  RunScript(host.options.script);
  // The end runs in reverse: the lamps stop asking first, then the extension goes while the front
  // end's classes and objects still exist for its shutdown, and last the host drops its own
  // references to them.
  KillTimer(host.main, kTimerLamps);
  Release();
  RevokeClasses(classes);
  host.form->Release();
  host.gps->Release();
  Say("end failures=%d", host.failures);
  // Destroying the window also ends the GPS timer, which has no KillTimer of its own here.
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
