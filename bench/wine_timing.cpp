// Kestavo's costs through the real Windows platform, for a run under Wine: the GPS
// refresh against a bare write-beside-and-rename of the same bytes, in alternating
// blocks (bench/blocks.h) with the wineserver's CPU time counted from /proc, and
// what a flush to the disk would add; the UI action against its window calls and log
// line, the watchdog's Searching tick against its two FindWindowA calls, and the
// automation calls through IDispatch::Invoke of Kestavo.dll against a direct call of
// the same C++ method. Prints "name value" lines for ./kestavo bench.
//
//   wine kestavo_wine_timing.exe PATH\Kestavo.dll
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/blocks.h"
#include "bench/boundary.h"
#include "com/automation.h"
#include "com/guids.h"
#include "core/context.h"
#include "core/log.h"
#include "earth/ui_actions.h"
#include "extension/dv_extension.h"
#include "kml/gps_kml.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/win32_platform.h"
#include "sim_apps/core_rig.h"
#include "timers/timer_form.h"
#include "timers/watchdog.h"

namespace kestavo::bench {
namespace {

using win32::Bstr;
using win32::ComPtr;
using win32::Variant;

// Wall and thread CPU time of `count` runs of `step`, in nanoseconds per run. The
// thread's CPU time moves in steps of the system's clock tick: time enough runs.
struct Cost {
  double wall_ns = 0;
  double cpu_ns = 0;
};

void Print(const char* name, const Cost& cost) {
  std::printf("%s.wall_ns %.1f\n%s.cpu_ns %.1f\n", name, cost.wall_ns, name, cost.cpu_ns);
}

std::uint64_t ThreadCpu100ns() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return ticks(kernel) + ticks(user);
}

// A file of /proc, kept open and read afresh from its start. Wine's server opens the
// files of its clients, so "/proc/self" is the wineserver's own.
class ProcFile {
 public:
  explicit ProcFile(const std::string& unix_path) {
    std::string path = "Z:" + unix_path;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    file_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~ProcFile() {
    if (ok()) CloseHandle(file_);
  }
  ProcFile(const ProcFile&) = delete;
  ProcFile& operator=(const ProcFile&) = delete;
  bool ok() const { return file_ != INVALID_HANDLE_VALUE; }

  // The text as the kernel makes it now; empty when it cannot be read.
  const char* text() {
    OVERLAPPED at{};  // from the start, whatever was read before
    DWORD got = 0;
    if (!ok() || !ReadFile(file_, buffer_, sizeof buffer_ - 1, &got, &at)) got = 0;
    buffer_[got] = '\0';
    return buffer_;
  }
  // schedstat's first number: the nanoseconds that the task has run on a CPU.
  double first_number() { return std::strtod(text(), nullptr); }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  char buffer_[256];
};

double NowNs() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1e9 / frequency;
}

// This program's thread as Linux knows it: the process's main task, found by its
// name among the processes of /proc and checked against the thread's own CPU time
// while it spins. Empty when that fails (not under Wine, say).
std::unique_ptr<ProcFile> OwnTaskSchedstat() {
  char module[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string name(module, length);
  name = name.substr(name.find_last_of("\\/") + 1).substr(0, 15);  // as the kernel keeps it
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("Z:\\proc\\*", &entry);
  if (find == INVALID_HANDLE_VALUE) return nullptr;
  std::vector<std::unique_ptr<ProcFile>> candidates;
  do {
    const std::string pid = entry.cFileName;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcFile comm("/proc/" + pid + "/comm");
    std::string text = comm.text();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (text == name) {
      candidates.push_back(
          std::make_unique<ProcFile>("/proc/" + pid + "/task/" + pid + "/schedstat"));
    }
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  // The system's count moves in clock ticks: spin until it has moved by 50 ms, which
  // the task's count must match within 20 ms, however busy the machine.
  constexpr double kSpinNs = 50e6, kSlackNs = 20e6;
  for (std::unique_ptr<ProcFile>& candidate : candidates) {
    const double before = candidate->first_number();
    const std::uint64_t cpu_before = ThreadCpu100ns();
    double spun = 0;
    while (spun < kSpinNs) spun = static_cast<double>(ThreadCpu100ns() - cpu_before) * 100.0;
    const double ran = candidate->first_number() - before;
    if (ran > spun - kSlackNs && ran < spun + kSlackNs) return std::move(candidate);
  }
  return nullptr;
}

// Wall time; this thread's CPU time; and the CPU time of the whole work, this
// thread's and the wineserver's, which does the file system's calls of its clients.
// Both CPU times come from /proc's schedstat, in nanoseconds.
class WineProbe {
 public:
  static constexpr std::size_t kMeasures = 3;
  static constexpr std::array<const char*, kMeasures> kNames = {"wall", "cpu", "whole"};

  WineProbe() : own_(OwnTaskSchedstat()), server_("/proc/self/schedstat") {
    ProcFile comm("/proc/self/comm");
    server_named_ = std::string(comm.text()).rfind("wineserver", 0) == 0;
  }
  // Whether /proc gave both CPU times, the second of them the wineserver's.
  bool ok() const { return own_ != nullptr && server_.ok() && server_named_; }
  void read(std::array<double, kMeasures>& out) {
    out[0] = NowNs();
    out[1] = own_->first_number();
    out[2] = out[1] + server_.first_number();
  }

 private:
  std::unique_ptr<ProcFile> own_;
  ProcFile server_;
  bool server_named_ = false;
};

// Accumulates the cost of blocks of runs.
class Meter {
 public:
  Meter() { QueryPerformanceFrequency(&frequency_); }
  template <typename Step>
  void run(long count, Step& step) {
    LARGE_INTEGER start, end;
    const std::uint64_t cpu_start = ThreadCpu100ns();
    QueryPerformanceCounter(&start);
    for (long i = 0; i < count; ++i) step();
    QueryPerformanceCounter(&end);
    cpu_ += ThreadCpu100ns() - cpu_start;
    ticks_ += end.QuadPart - start.QuadPart;
    runs_ += count;
  }
  Cost cost() const {
    Cost cost;
    const double runs = static_cast<double>(runs_);
    cost.wall_ns = static_cast<double>(ticks_) * 1e9 / static_cast<double>(frequency_.QuadPart) / runs;
    cost.cpu_ns = static_cast<double>(cpu_) * 100.0 / runs;
    return cost;
  }

 private:
  LARGE_INTEGER frequency_;
  std::int64_t ticks_ = 0;
  std::uint64_t cpu_ = 0;
  long runs_ = 0;
};

// Two steps timed in alternating blocks, so that a drift of the machine (or of the
// log file's size) falls on both alike. Each block's thread CPU time is off by up to
// a clock tick: steps that take milliseconds want fewer, longer blocks.
template <typename A, typename B>
void TimePair(const char* name_a, const char* name_b, long count, A a, B b, long blocks = 50) {
  for (long i = 0; i < count / 20 + 1; ++i) {
    a();
    b();
  }
  Meter meter_a, meter_b;
  const long block = count / blocks + 1;
  for (long done = 0; done < count; done += block) {
    meter_a.run(block, a);
    meter_b.run(block, b);
  }
  Print(name_a, meter_a.cost());
  Print(name_b, meter_b.cost());
}

// IUnknown and IDispatch's type information for a stand-in object of the front
// end's that lives on the stack, without type information.
class StackDispatch : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the stack
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

 private:
  ULONG refs_ = 1;
};

// The front end's form as far as ProcessCommand reads it: "Tag", empty.
class Form final : public StackDispatch {
 public:
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (count != 1 || lstrcmpiW(names[0], L"Tag") != 0) return DISP_E_UNKNOWNNAME;
    ids[0] = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != 1 || !(flags & DISPATCH_PROPERTYGET) || result == nullptr) {
      return DISP_E_MEMBERNOTFOUND;
    }
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = SysAllocString(L"");
    return S_OK;
  }
};

// The front end's GPS object as far as the GPS refresh reads it: a fix that every
// read answers through IDispatch, by name, as the host's object does.
class Gps final : public StackDispatch {
 public:
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (count != 1) return DISP_E_UNKNOWNNAME;
    for (DISPID i = 0; i < kMembers; ++i) {
      if (lstrcmpiW(names[0], kNames[i]) == 0) {
        ids[0] = i + 1;
        return S_OK;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id < 1 || id > kMembers || !(flags & DISPATCH_PROPERTYGET) || result == nullptr) {
      return DISP_E_MEMBERNOTFOUND;
    }
    // A fix as a receiver gives it: degrees with the minutes' decimals.
    static const double kValues[] = {48.13730166666667, 11.57561, 519.4, 25.3, 230.5};
    if (id <= 5) {
      V_VT(result) = VT_R8;
      V_R8(result) = kValues[id - 1];
    } else if (id == 6) {
      V_VT(result) = VT_I2;
      V_I2(result) = 8;
    } else {
      V_VT(result) = VT_BOOL;
      V_BOOL(result) = VARIANT_TRUE;
    }
    return S_OK;
  }

 private:
  static constexpr DISPID kMembers = 7;
  static constexpr const wchar_t* kNames[kMembers] = {L"Lat", L"Lon", L"Alt",  L"speed",
                                                      L"Hdg", L"Sats", L"valid"};
};

std::string ReadWhole(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

// The plainest replace of `path` by `bytes`: a new file beside it, written, closed
// and moved over it; with `flush`, flushed before the close and moved with
// write-through, as "myplaces.kml" is.
void BareReplace(const std::string& temp, const std::string& path, const std::string& bytes,
                 bool flush) {
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (file == INVALID_HANDLE_VALUE ||
      !WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      (flush && !FlushFileBuffers(file)) || !CloseHandle(file) ||
      !MoveFileExA(temp.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | (flush ? MOVEFILE_WRITE_THROUGH : 0))) {
    std::fprintf(stderr, "the bare replace of %s failed (%lu)\n", path.c_str(), GetLastError());
    std::exit(1);
  }
}

// The GPS tick on the real platform: the fix read through automation from the
// stand-in GPS object, the shipped template filled, "GPS.kml" replaced in the
// program's own folder (its extension folder, as Kestavo.dll's is for the DLL).
int GpsRefresh(const std::string& data_folder, long count) {
  win32::Win32Platform windows;
  com::DispatchAutomation automation;
  Gps gps;  // outlives the record, which holds it
  CoreRig rig(windows.platform(automation));
  SharedState& state = rig.state;
  state.GpsSource = std::make_shared<com::DispatchObject>(&gps);
  state.GpsKmlTemplate = ReadWhole(data_folder + "\\GPS.kml.ini");
  state.Tilt = 45;
  state.MetricUnits = kTrue;
  state.ZoomTable = {{0, 300}, {30, 600}, {50, 900}};
  state.EarthRunning = kTrue;
  if (state.GpsKmlTemplate.empty()) {
    std::fprintf(stderr, "no GPS.kml.ini in %s\n", data_folder.c_str());
    return 1;
  }
  Context& ctx = rig.context;
  const std::string path = rig.platform.files.extension_folder() + "\\GPS.kml";
  const std::string temp = path + ".bare-new";
  DeleteFileA(path.c_str());
  TimerGPS_Timer(ctx);
  const std::string bytes = ReadWhole(path);
  if (bytes.empty()) {
    std::fprintf(stderr, "the GPS refresh wrote no %s\n", path.c_str());
    return 1;
  }
  auto refresh = [&] { TimerGPS_Timer(ctx); };
  auto floor = [&] { BareReplace(temp, path, bytes, false); };
  WineProbe probe;
  if (!probe.ok()) {
    std::fprintf(stderr, "no CPU times of this thread and the wineserver in /proc\n");
    return 1;
  }
  PrintBlocks("wine.gps", WineProbe::kNames,
              TimeJudged(probe, 0, kJudgedWineBlockNs, refresh, floor));
  // What forcing each write to the disk would cost: the bare replace with and without.
  TimePair("wine.flush", "wine.no_flush", count / 4 + 1,
           [&] { BareReplace(temp, path, bytes, true); },
           [&] { BareReplace(temp, path, bytes, false); }, 10);

  // Allocations per refresh, and those of them made below the core (the Windows
  // side and the automation call into the GPS object).
  BoundaryPlatform boundary(rig.platform, {&EnterPlatform, &LeavePlatform});
  SharedState split = state;
  split.GpsSource = boundary.wrap(state.GpsSource);
  Context split_ctx{boundary.platform(), split, rig.timer_form};
  for (int i = 0; i < 16; ++i) TimerGPS_Timer(split_ctx);
  const std::uint64_t all = AllocationCount();
  const std::uint64_t below = PlatformAllocationCount();
  constexpr int kRuns = 1000;
  for (int i = 0; i < kRuns; ++i) TimerGPS_Timer(split_ctx);
  const double per_all = static_cast<double>(AllocationCount() - all) / kRuns;
  const double per_below = static_cast<double>(PlatformAllocationCount() - below) / kRuns;
  std::printf("wine.gps.allocs_core %.2f\nwine.gps.allocs_platform %.2f\n", per_all - per_below,
              per_below);
  DeleteFileA(temp.c_str());
  return 0;
}

// ---- The UI action against its window calls and its log line ----

HWND Window(Hwnd window) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(window)); }
Hwnd Handle(HWND window) { return static_cast<Hwnd>(reinterpret_cast<std::intptr_t>(window)); }

// The window manager of the real platform, and beside it every call made through it
// kept as the bare user32 call with the same arguments. A lookup under a window that
// finds nothing makes the widget, a "QWidget" child of that name: the first action
// builds the part of Google Earth's widget tree that the action walks.
class BareWindows final : public WindowManager {
 public:
  explicit BareWindows(WindowManager& inner) : inner_(inner) {}
  using Call = std::function<void()>;
  const std::vector<Call>& calls() const { return calls_; }
  void set_growing(bool on) { growing_ = on; }

  Hwnd find_window(const std::optional<std::string>& c,
                   const std::optional<std::string>& t) override {
    calls_.push_back([=] { FindWindowA(c ? c->c_str() : nullptr, t ? t->c_str() : nullptr); });
    return inner_.find_window(c, t);
  }
  Hwnd find_window_ex(Hwnd p, Hwnd a, const std::string& c, const std::string& t) override {
    Hwnd found = inner_.find_window_ex(p, a, c, t);
    if (found == 0 && p != 0 && growing_) {
      found = Handle(CreateWindowExA(0, c.c_str(), t.c_str(), WS_CHILD, 0, 0, 10, 10, Window(p),
                                     nullptr, nullptr, nullptr));
    }
    calls_.push_back([=] { FindWindowExA(Window(p), Window(a), c.c_str(), t.c_str()); });
    return found;
  }
  bool is_window(Hwnd h) override {
    calls_.push_back([=] { IsWindow(Window(h)); });
    return inner_.is_window(h);
  }
  bool get_window_rect(Hwnd h, Rect& r) override {
    calls_.push_back([=] {
      RECT out;
      GetWindowRect(Window(h), &out);
    });
    return inner_.get_window_rect(h, r);
  }
  Hwnd set_parent(Hwnd c, Hwnd p) override {
    calls_.push_back([=] { SetParent(Window(c), Window(p)); });
    return inner_.set_parent(c, p);
  }
  bool set_window_pos(Hwnd h, Hwnd a, int x, int y, int cx, int cy, std::uint32_t f) override {
    calls_.push_back([=] { SetWindowPos(Window(h), Window(a), x, y, cx, cy, f); });
    return inner_.set_window_pos(h, a, x, y, cx, cy, f);
  }
  bool show_window(Hwnd h, int c) override {
    calls_.push_back([=] { ShowWindow(Window(h), c); });
    return inner_.show_window(h, c);
  }
  std::int32_t get_window_long(Hwnd h, int i) override {
    calls_.push_back([=] { GetWindowLongA(Window(h), i); });
    return inner_.get_window_long(h, i);
  }
  std::int32_t set_window_long(Hwnd h, int i, std::int32_t v) override {
    calls_.push_back([=] { SetWindowLongA(Window(h), i, v); });
    return inner_.set_window_long(h, i, v);
  }
  std::optional<std::intptr_t> send_message_timeout(Hwnd h, std::uint32_t m, std::uintptr_t wp,
                                                    std::intptr_t lp, std::uint32_t t) override {
    calls_.push_back([=] {
      DWORD_PTR result = 0;
      SendMessageTimeoutA(Window(h), m, wp, lp, SMTO_NORMAL | SMTO_ABORTIFHUNG, t, &result);
    });
    return inner_.send_message_timeout(h, m, wp, lp, t);
  }
  bool post_message(Hwnd h, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) override {
    calls_.push_back([=] { PostMessageA(Window(h), m, wp, lp); });
    return inner_.post_message(h, m, wp, lp);
  }
  void keybd_event(std::uint8_t k, std::uint8_t s, std::uint32_t f, std::uintptr_t e) override {
    calls_.push_back([=] { ::keybd_event(k, s, f, e); });
    inner_.keybd_event(k, s, f, e);
  }
  bool set_foreground_window(Hwnd h) override {
    calls_.push_back([=] { SetForegroundWindow(Window(h)); });
    return inner_.set_foreground_window(h);
  }

 private:
  WindowManager& inner_;
  std::vector<Call> calls_;
  bool growing_ = true;
};

// The log's line appended the way Kestavo appends it: opened (made if missing),
// written at its end, closed.
void BareAppend(const char* path, const std::string& bytes) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  LARGE_INTEGER zero{};
  if (file == INVALID_HANDLE_VALUE || !SetFilePointerEx(file, zero, nullptr, FILE_END) ||
      !WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      !CloseHandle(file)) {
    std::fprintf(stderr, "the bare append to %s failed (%lu)\n", path, GetLastError());
    std::exit(1);
  }
}

// PerformEarthAction(1), the fly-to tab's click, on the real platform, against the
// same window calls made straight to user32 and the same log line appended.
int UiAction(long count) {
  WNDCLASSA widget{};
  widget.lpfnWndProc = DefWindowProcA;
  widget.hInstance = GetModuleHandleA(nullptr);
  widget.lpszClassName = "QWidget";
  RegisterClassA(&widget);
  win32::Win32Platform windows;
  com::DispatchAutomation automation;
  Platform real = windows.platform(automation);
  BareWindows bare(real.windows);
  CoreRig rig(WithPart(real, bare));
  SharedState& state = rig.state;
  Context& ctx = rig.context;
  const HWND panel = CreateWindowExA(0, "QWidget", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
  state.LeftPanelWindow = Handle(panel);
  state.SearchTabWindow = Handle(CreateWindowExA(0, "QWidget", "", WS_CHILD, 0, 0, 10, 10, panel,
                                                 nullptr, nullptr, nullptr));
  earth::PerformEarthAction(ctx, earth::EarthAction::FlyToTab);  // builds the widgets
  bare.set_growing(false);
  const std::string log_before = ReadWhole(kLogPath);
  const std::size_t calls_before = bare.calls().size();
  earth::PerformEarthAction(ctx, earth::EarthAction::FlyToTab);
  const std::vector<BareWindows::Call> calls(bare.calls().begin() + calls_before, bare.calls().end());
  const std::string log_after = ReadWhole(kLogPath);
  if (log_after.size() <= log_before.size() || calls.empty()) {
    std::fprintf(stderr, "the UI action made no window call or log line\n");
    return 1;
  }
  const std::string line = log_after.substr(log_before.size());
  Context direct{real, state, rig.timer_form};  // without the recording
  TimePair("wine.ui", "wine.ui_floor", count,
           [&] { earth::PerformEarthAction(direct, earth::EarthAction::FlyToTab); },
           [&] {
             for (const BareWindows::Call& call : calls) call();
             BareAppend(kLogPath, line);
           });
  std::printf("wine.ui.calls %zu\n", calls.size());
  DestroyWindow(panel);
  return 0;
}

void Watchdog(long count) {
  win32::Win32Platform windows;
  com::DispatchAutomation automation;
  CoreRig rig(windows.platform(automation));
  rig.state.EarthWindowTitle = "Google Earth";
  TimePair("wine.searching", "wine.searching_floor", count, [&] { TimerGE_Timer(rig.context); },
           [] {
             FindWindowA("QWidget", "Google Earth Plus");
             FindWindowA("QWidget", "Google Earth");
           });
}

HRESULT InvokeProcessCommand(IDispatch* extension, DISPID id, IDispatch* form) {
  Bstr cmd(SysAllocString(L"ge_settilt;30"));
  VARIANT args[2];
  V_VT(&args[0]) = VT_DISPATCH;
  V_DISPATCH(&args[0]) = form;
  V_VT(&args[1]) = VT_BSTR | VT_BYREF;
  V_BSTRREF(&args[1]) = cmd.ref();
  DISPPARAMS params{args, nullptr, 2, 0};
  Variant result;
  return extension->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result.get(), nullptr,
                           nullptr);
}

HRESULT InvokeReturnLabel(IDispatch* extension, DISPID id) {
  Bstr label(SysAllocString(L"ge_tilt"));
  Bstr format(SysAllocString(L""));
  VARIANT args[2];
  V_VT(&args[0]) = VT_BSTR | VT_BYREF;
  V_BSTRREF(&args[0]) = format.ref();
  V_VT(&args[1]) = VT_BSTR | VT_BYREF;
  V_BSTRREF(&args[1]) = label.ref();
  DISPPARAMS params{args, nullptr, 2, 0};
  Variant result;
  return extension->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result.get(), nullptr,
                           nullptr);
}

DISPID Lookup(IDispatch* extension, const wchar_t* member) {
  LPOLESTR name = const_cast<LPOLESTR>(member);
  DISPID id = DISPID_UNKNOWN;
  extension->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
  return id;
}

int Automation(const char* dll_path, long count) {
  HMODULE dll = LoadLibraryA(dll_path);
  if (dll == nullptr) {
    std::fprintf(stderr, "cannot load %s (%lu)\n", dll_path, GetLastError());
    return 1;
  }
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  auto get_class_object = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
  ComPtr<IClassFactory> factory;
  ComPtr<IDispatch> extension;
  if (get_class_object == nullptr ||
      FAILED(get_class_object(CLSID_DVExtension, IID_IClassFactory,
                              reinterpret_cast<void**>(factory.put()))) ||
      FAILED(factory->CreateInstance(nullptr, IID_IDispatch,
                                     reinterpret_cast<void**>(extension.put())))) {
    std::fprintf(stderr, "cannot create the extension object\n");
    return 1;
  }
  Form form;
  const DISPID process_command = Lookup(extension.get(), L"ProcessCommand");
  const DISPID return_label = Lookup(extension.get(), L"ReturnLabel");
  if (FAILED(InvokeProcessCommand(extension.get(), process_command, &form)) ||
      FAILED(InvokeReturnLabel(extension.get(), return_label))) {
    std::fprintf(stderr, "the calls fail\n");
    return 1;
  }
  // The same methods called directly, on this program's own platform and record.
  win32::Win32Platform windows;
  com::DispatchAutomation automation;
  CoreRig rig(windows.platform(automation));
  DVExtension direct(rig.context);
  const ObjectRef frm = std::make_shared<com::DispatchObject>(&form);
  auto pc_direct = [&] {
    std::string cmd = "ge_settilt;30";
    direct.ProcessCommand(cmd, frm);
  };
  auto rl_direct = [&] {
    const std::string text = direct.ReturnLabel("ge_tilt", "");
    if (text.empty()) std::abort();
  };
  IDispatch* dispatch = extension.get();
  TimePair("wine.pc_invoke", "wine.pc_direct", count,
           [&] { InvokeProcessCommand(dispatch, process_command, &form); }, pc_direct);
  TimePair("wine.pc_late", "wine.pc_direct_again", count, [&] {
    InvokeProcessCommand(dispatch, Lookup(dispatch, L"ProcessCommand"), &form);
  }, pc_direct);
  TimePair("wine.rl_invoke", "wine.rl_direct", count * 100,
           [&] { InvokeReturnLabel(dispatch, return_label); }, rl_direct);
  TimePair("wine.rl_late", "wine.rl_direct_again", count * 100,
           [&] { InvokeReturnLabel(dispatch, Lookup(dispatch, L"ReturnLabel")); }, rl_direct);
  extension = ComPtr<IDispatch>();  // shutdown of the DLL's object
  factory = ComPtr<IClassFactory>();
  return 0;
}

}  // namespace
}  // namespace kestavo::bench

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kestavo_wine_timing PATH\\Kestavo.dll COUNT\n");
    return 2;
  }
  const long count = std::strtol(argv[2], nullptr, 10);
  if (FAILED(CoInitialize(nullptr))) return 1;
  std::string folder = argv[1];
  folder = folder.substr(0, folder.find_last_of('\\') == std::string::npos
                                ? 0
                                : folder.find_last_of('\\'));
  if (kestavo::bench::GpsRefresh(folder, count) != 0) return 1;
  if (kestavo::bench::UiAction(count * 2) != 0) return 1;
  kestavo::bench::Watchdog(count * 10);
  const int rc = kestavo::bench::Automation(argv[1], count);
  CoUninitialize();
  std::fflush(stdout);
  return rc;
}
