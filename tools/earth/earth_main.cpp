// googleearth-standin.exe: Google Earth as the extension sees it, for the tests.
//
//   googleearth-standin.exe [options] ["<file.kml>"]
//     --journal <path>     one line per message that a widget receives, and one per
//                          thing the stand-in does ("event ..."); also
//                          KESTAVO_EARTH_JOURNAL
//     --generation 3|4     the UI generation of the widget tree (default 4)
//     --ignore-close       WM_CLOSE is journalled and ignored
//     --die-after <ms>     the process ends then, without closing its windows
//     --quit-after <ms>    the program closes then, as when the user closes it: its
//                          windows go one after another, the last made first and
//                          the main window last, without a message answered
//                          meanwhile (both counted from when the main window has
//                          its title)
//     --slow-close <ms>    each widget takes that long over WM_NCDESTROY as its
//                          window goes, as a big widget tree takes its time to close
//     --hang-after <ms>    the process stops pumping messages then
//     --slow-key <vk> <ms> a widget takes that long over each WM_KEYDOWN of key vk
//                          (after journalling it), as a busy Google Earth may
//     --leave-out <name>   the widgets of that name are not made, nor anything below
//                          them (a Google Earth of another layout)
//     --max-life <ms>      the process ends after this time whatever happens
//                          (default 180000), so that no test leaves it behind
//     --register           write the KML open command for this program's path under
//                          HKEY_CLASSES_ROOT and exit
// KESTAVO_EARTH_OPTIONS adds options (blank-separated) to those of the command line,
// since Google Earth is started through its registered open command.
//
// It follows the network links of the file it opens, and of the links in the
// Places of "myplaces.kml" (folder from HKCU "Software\Google\GECommonSettings",
// value "KMLPath"), re-reading each linked file on its refresh interval, and draws
// the car's position, heading, tilt and range and the darkness in its render window.
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "earth/earth.h"
#include "earth/painting.h"
#include "earth/places.h"
#include "earth/surface.h"
#include "earth/xml_reader.h"
#include "sim_apps/earth_widgets.h"

namespace kestavo::earth_standin {

Earth* g_earth = nullptr;

// Does nothing without a journal file. Each line starts with the milliseconds since the start and
// is flushed at once, so a test can read it while the process runs and nothing is lost when the
// process is ended abruptly.
void Journal(const char* format, ...) {
  if (!g_earth || !g_earth->journal) return;
  std::fprintf(g_earth->journal, "%lu ", GetTickCount() - g_earth->start_tick);
  va_list args;
  va_start(args, format);
  std::vfprintf(g_earth->journal, format, args);
  va_end(args);
  std::fputc('\n', g_earth->journal);
  std::fflush(g_earth->journal);
}

// The first widget of that kind in tree order, or null.
Widget* Find(Kind kind) {
  for (auto& w : g_earth->widgets) {
    if (w->spec.kind == kind) return w.get();
  }
  return nullptr;
}

void Redraw(Kind kind) {
  for (auto& w : g_earth->widgets) {
    if (w->spec.kind == kind) InvalidateRect(w->hwnd, nullptr, FALSE);
  }
}

namespace {

constexpr const char* kClass = earth::kWidgetClass;

// Takes Ctrl as down if either source says so: the key's state at this moment, or the state that
// goes with the messages this thread has taken from its queue. The high bit, 0x8000, means down.
bool CtrlDown() {
  return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0 || (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// Null until Run has stored the pointer, which it can do only after the window exists; WidgetProc
// leaves the messages of that time to the default procedure.
Widget* WidgetOf(HWND hwnd) {
  return reinterpret_cast<Widget*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// --- messages ----------------------------------------------------------------

void LayoutChildren(HWND parent) {
  RECT rc;
  GetClientRect(parent, &rc);
  const int pw = rc.right, ph = rc.bottom;
  for (auto& w : g_earth->widgets) {
    // A widget that now sits in another window is skipped: its spec's place holds only for its
    // first parent.
    if (w->original_parent != parent || GetParent(w->hwnd) != parent) continue;
    const Place& p = w->spec.place;
    int x = p.x >= 0 ? p.x : pw + p.x;
    int y = p.y >= 0 ? p.y : ph + p.y;
    int cw = p.w > 0 ? p.w : pw + p.w - x;
    int ch = p.h > 0 ? p.h : ph + p.h - y;
    MoveWindow(w->hwnd, x, y, std::max(cw, 0), std::max(ch, 0), TRUE);
  }
}

void ShowPages() {
  for (auto& w : g_earth->widgets) {
    if (w->spec.kind == Kind::kFlyPage) ShowWindow(w->hwnd, g_earth->fly_tab ? SW_SHOW : SW_HIDE);
    if (w->spec.kind == Kind::kDirPage) ShowWindow(w->hwnd, g_earth->fly_tab ? SW_HIDE : SW_SHOW);
  }
  Redraw(Kind::kTabBar);
}

// Maps virtual-key codes, not characters, so letters come out as capitals whatever Shift says. 0
// stands for a key that types nothing here, which includes the digits of the number pad, as they
// have codes of their own.
char KeyChar(WPARAM vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == ' ') {
    return static_cast<char>(vk);
  }
  if (vk == 190 || vk == VK_DECIMAL) return '.';
  if (vk == 109 || vk == 189) return '-';
  if (vk == 188) return ',';
  return 0;
}

void Type(Widget& w, char c) {
  w.typed.push_back(c);
  Journal("event typed %s '%c' \"%s\"", w.path.c_str(), c, w.typed.c_str());
  InvalidateRect(w.hwnd, nullptr, FALSE);
}

// WM_CHAR: the character in the window's own code page (the ANSI one: the widgets'
// class is registered as ANSI, so a Unicode sender's character arrives converted).
void OnChar(Widget& w, WPARAM code) {
  if (w.spec.kind == Kind::kEdit && code >= 0x20 && code <= 0xFF && code != 0x7F)
    Type(w, static_cast<char>(code));
}

// The clear button empties the edits of the tab page forward.
void ClearEdits() {
  const earth_widgets::Role page[] = {g_earth->fly_tab ? earth_widgets::Role::kFlyEdit
                                                       : earth_widgets::Role::kDirFromEdit,
                                      g_earth->fly_tab ? earth_widgets::Role::kFlyEdit
                                                       : earth_widgets::Role::kDirToEdit};
  for (auto& w : g_earth->widgets) {
    if (w->spec.role != page[0] && w->spec.role != page[1]) continue;
    w->typed.clear();
    InvalidateRect(w->hwnd, nullptr, FALSE);
  }
  Journal("event cleared %s", g_earth->fly_tab ? "fly" : "directions");
}

void OnKeyDown(Widget& w, WPARAM vk) {
  switch (w.spec.kind) {
    case Kind::kEdit:
      if (vk == VK_BACK) {
        if (!w.typed.empty()) w.typed.pop_back();
        InvalidateRect(w.hwnd, nullptr, FALSE);
      } else if (vk == VK_RETURN) {
        Journal("event enter %s \"%s\"", w.path.c_str(), w.typed.c_str());
      } else if (char c = KeyChar(vk)) {
        Type(w, c);
      }
      return;
    case Kind::kPlaces: {
      const int n = static_cast<int>(g_earth->places.size());
      if (vk == VK_HOME) g_earth->selected = n > 0 ? 0 : -1;
      if (vk == VK_END) g_earth->selected = n - 1;
      if (vk == 'V' && CtrlDown()) Paste();
      if (vk == 'X' && CtrlDown()) CutSelected();
      if (vk == 'V' || vk == 'X') {
        Journal("event key %c ctrl=%d", static_cast<char>(vk), CtrlDown() ? 1 : 0);
      }
      Redraw(Kind::kPlaces);
      return;
    }
    default:
      return;
  }
}

void OnClick(Widget& w, LPARAM lp) {
  const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  switch (w.spec.kind) {
    case Kind::kTabBar:
      g_earth->fly_tab = x < 100;
      Journal("event tab %s", g_earth->fly_tab ? "fly" : "directions");
      ShowPages();
      return;
    case Kind::kButton:
      Journal("event click %s", w.path.c_str());
      if (w.spec.role == earth_widgets::Role::kClear) ClearEdits();
      return;
    case Kind::kPlaces: {
      int row = (y - 20) / 18;
      if (y >= 20 && row < static_cast<int>(g_earth->places.size())) g_earth->selected = row;
      Redraw(Kind::kPlaces);
      return;
    }
    default:
      return;
  }
}

LRESULT CALLBACK WidgetProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Widget* w = WidgetOf(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  Journal("msg %s 0x%04X 0x%llX 0x%llX", w->path.c_str(), msg,
          static_cast<unsigned long long>(wp), static_cast<unsigned long long>(lp));
  switch (msg) {
    case WM_SIZE:
      LayoutChildren(hwnd);
      if (w->spec.kind == Kind::kRender) InvalidateRect(hwnd, nullptr, FALSE);
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      HDC mem = CreateCompatibleDC(dc);
      HBITMAP bmp = CreateCompatibleBitmap(dc, std::max<LONG>(rc.right, 1),
                                           std::max<LONG>(rc.bottom, 1));
      HGDIOBJ old = SelectObject(mem, bmp);
      PaintWidget(*w, mem, rc);
      BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteObject(bmp);
      DeleteDC(mem);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
      if (static_cast<long>(wp) == g_earth->options.slow_key) Sleep(g_earth->options.slow_key_ms);
      OnKeyDown(*w, wp);
      return 0;
    case WM_CHAR:
      OnChar(*w, wp);
      return 0;
    case WM_LBUTTONDOWN:
      OnClick(*w, lp);
      return 0;
    case WM_TIMER:
      if (w->spec.kind != Kind::kMain) break;
      if (wp == kTimerDie) {
        Journal("event die");
        ExitProcess(3);
      }
      if (wp == kTimerQuit) {
        KillTimer(hwnd, kTimerQuit);
        Journal("event quit");
        // One window after another, the last made first: the main window goes last.
        for (auto it = g_earth->widgets.rbegin(); it != g_earth->widgets.rend(); ++it) {
          DestroyWindow((*it)->hwnd);
        }
        return 0;
      }
      if (wp == kTimerMaxLife) {
        Journal("event max-life");
        ExitProcess(4);
      }
      if (wp == kTimerHang) {
        Journal("event hang");
        Sleep(static_cast<DWORD>(g_earth->options.max_life));
        ExitProcess(5);
      }
      for (PlaceEntry& e : g_earth->places) {
        if (e.timer == wp) {
          PlaceEntry copy = e;  // ReadLink may add or remove entries
          ReadLink(copy);
          break;
        }
      }
      return 0;
    case WM_CLOSE:
      if (w->spec.kind != Kind::kMain) break;
      if (g_earth->options.ignore_close) {
        Journal("event close-ignored");
        return 0;
      }
      Journal("event close");
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (w->spec.kind == Kind::kMain) PostQuitMessage(0);
      break;
    case WM_NCDESTROY:
      if (g_earth->options.slow_close_ms > 0) {
        Sleep(static_cast<DWORD>(g_earth->options.slow_close_ms));
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void ParseOptions(Options& o, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (a == "--journal") o.journal = next();
    else if (a == "--generation") o.generation = std::atoi(next().c_str());
    else if (a == "--ignore-close") o.ignore_close = true;
    else if (a == "--die-after") o.die_after = std::atoi(next().c_str());
    else if (a == "--quit-after") o.quit_after = std::atoi(next().c_str());
    else if (a == "--slow-close") o.slow_close_ms = std::atoi(next().c_str());
    else if (a == "--hang-after") o.hang_after = std::atoi(next().c_str());
    else if (a == "--leave-out") o.leave_out = next();
    else if (a == "--max-life") o.max_life = std::atoi(next().c_str());
    else if (a == "--slow-key") {
      o.slow_key = std::strtol(next().c_str(), nullptr, 0);
      o.slow_key_ms = std::atoi(next().c_str());
    }
    else if (a == "--register") o.do_register = true;
    else if (!a.empty()) o.file = a;
  }
}

// Splits at runs of blanks and knows no quotes, so an argument from the environment cannot contain
// a blank.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

int Register() {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  // Both parts are quoted, so that a program path or a file name with blanks stays one argument.
  std::string command = std::string("\"") + exe + "\" \"%1\"";
  HKEY key;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, "Google Earth.kmlfile\\shell\\open\\command", 0, nullptr,
                      0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot create the KML open command key\n");
    return 1;
  }
  LONG rc = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>(command.size() + 1));
  RegCloseKey(key);
  std::printf("%s\n", command.c_str());
  return rc == ERROR_SUCCESS ? 0 : 1;
}

int Run(HINSTANCE instance, int show) {
  Earth earth;
  g_earth = &earth;
  earth.start_tick = GetTickCount();
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
  if (const char* env = std::getenv("KESTAVO_EARTH_OPTIONS")) {
    for (std::string& a : Split(env)) args.push_back(std::move(a));
  }
  if (const char* env = std::getenv("KESTAVO_EARTH_JOURNAL")) earth.options.journal = env;
  ParseOptions(earth.options, args);
  if (earth.options.do_register) return Register();
  if (!earth.options.journal.empty()) earth.journal = std::fopen(earth.options.journal.c_str(), "ab");

  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  XmlReader xml;
  earth.xml = &xml;
  Journal("event start pid=%lu show=%d generation=%d file=%s xml=%s", GetCurrentProcessId(), show,
          earth.options.generation, earth.options.file.c_str(), xml.prog_id().c_str());

  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WidgetProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kClass;
  if (!RegisterClassA(&wc)) return 2;

  // Generation 3 has a "Navigation Panel" in place of the "toolbarFrame".
  const bool generation3 = earth.options.generation == 3;
  std::vector<WidgetSpec> tree = earth_widgets::WidgetTree(
      {.toolbar = !generation3, .navigation_panel = generation3,
       .left_out = earth.options.leave_out});
  for (const WidgetSpec& spec : tree) {
    auto w = std::make_unique<Widget>();
    w->spec = spec;
    Widget* parent = spec.parent >= 0 ? earth.widgets[static_cast<size_t>(spec.parent)].get()
                                      : nullptr;
    w->path = parent ? parent->path + "/" + std::string(spec.name) : std::string(spec.name);
    std::string name(spec.name);
    if (parent) {
      bool hidden = spec.kind == Kind::kDirPage;
      w->hwnd = CreateWindowExA(0, kClass, name.c_str(),
                                WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                    (hidden ? 0 : WS_VISIBLE),
                                0, 0, 10, 10, parent->hwnd, nullptr, instance, nullptr);
      w->original_parent = parent->hwnd;
    } else {
      // Untitled until its widgets exist: Kestavo finds the main window by its title,
      // and a tick that found it half built would take it for the old generation.
      w->hwnd = CreateWindowExA(0, kClass, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                40, 40, 900, 640, nullptr, nullptr, instance, nullptr);
    }
    if (!w->hwnd) return 2;
    SetWindowLongPtrA(w->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w.get()));
    earth.widgets.push_back(std::move(w));
  }
  HWND main = earth.widgets.front()->hwnd;
  for (auto& w : earth.widgets) LayoutChildren(w->hwnd);
  SetWindowTextA(main, std::string(earth.widgets.front()->spec.name).c_str());
  Journal("event tree widgets=%zu main=%ld", earth.widgets.size(),
          static_cast<long>(reinterpret_cast<LONG_PTR>(main)));

  if (earth.options.die_after > 0) SetTimer(main, kTimerDie, earth.options.die_after, nullptr);
  if (earth.options.hang_after > 0) SetTimer(main, kTimerHang, earth.options.hang_after, nullptr);
  if (earth.options.quit_after > 0) SetTimer(main, kTimerQuit, earth.options.quit_after, nullptr);
  if (earth.options.max_life > 0) SetTimer(main, kTimerMaxLife, earth.options.max_life, nullptr);

  std::string folder = ReadKmlFolder();
  if (!folder.empty()) OpenFile(folder + "\\myplaces.kml", "myplaces");
  if (!earth.options.file.empty()) OpenFile(earth.options.file, "command-line");
  earth.selected = static_cast<int>(earth.places.size()) - 1;

  ShowWindow(main, show);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  Journal("event exit");
  earth.xml = nullptr;
  CoUninitialize();
  if (earth.journal) std::fclose(earth.journal);
  g_earth = nullptr;
  return 0;
}

}  // namespace
}  // namespace kestavo::earth_standin

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  return kestavo::earth_standin::Run(instance, show);
}
