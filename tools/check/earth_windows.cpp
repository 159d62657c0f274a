// Check 5: Google Earth's windows, walked along every widget path that Kestavo uses.
#include <windows.h>

#include <cstdio>
#include <string>

#include "check/checks.h"
#include "earth/launch.h"
#include "earth/surface.h"
#include "earth/widget_paths.h"
#include "platform/failure.h"
#include "platform/win32/win32_util.h"

namespace kestavo::check {

namespace {

// Looks for Google Earth's main window, starts the program hidden if there is none, and walks each
// widget path from that window, with one verdict per path. Launching needs the open command and
// the folder that earlier checks stored in Findings, so those must run first. Searching and
// walking go through the System interfaces, while the detail lines about windows actually present
// come from direct Win32 calls. Only an instance started here is closed at the end.
constexpr std::uint32_t kSearchStepMs = 50;     // the watchdog's tick
constexpr std::uint32_t kMainWindowWaitMs = 60000;
constexpr std::uint32_t kSettleMs = 1000;       // for widgets made after the title
constexpr std::uint32_t kCloseWaitMs = 10000;

// Pads to eight hex digits, so 0x1A2B shows as "0x00001A2B". The cast keeps 32 bits, which is
// enough because window handles carry no more than that, even in 64-bit Windows.
std::string HandleText(Hwnd window) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(window));
  return text;
}

// A failed call returns length 0 and gives "", for example when the window has gone in the
// meantime.
std::string ClassOf(HWND window) {
  char name[256] = {};
  const int length = GetClassNameA(window, name, sizeof name);
  return std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Text beyond 255 characters is cut, and "" stands for both no text and a failed call. For another
// program's window, Windows returns the stored caption without sending a message, so a hung Google
// Earth cannot block the check.
std::string TextOf(HWND window) {
  char text[256] = {};
  const int length = GetWindowTextA(window, text, sizeof text);
  return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The direct children of `parent` in window order, one detail line each.
void ListChildren(Report& report, Hwnd parent) {
  const HWND window = win32::ToHwnd(parent);
  int count = 0;
  // Each call continues after the child found last. If that child is destroyed in between, the
  // search returns null and the list ends early.
  for (HWND child = FindWindowExA(window, nullptr, nullptr, nullptr); child != nullptr;
       child = FindWindowExA(window, child, nullptr, nullptr)) {
    report.detail("there: class \"" + ClassOf(child) + "\", text \"" + TextOf(child) + "\", " +
                  HandleText(win32::FromHwnd(child)));
    ++count;
  }
  if (count == 0) report.detail("there: no child windows");
}

// The top-level windows of Google Earth's class, for a main window of another title.
void ListTopWindows(Report& report) {
  int count = 0;
  // A null parent means the desktop, so this goes through top-level windows, hidden ones included.
  for (HWND top = FindWindowExA(nullptr, nullptr, earth::kWidgetClass, nullptr); top != nullptr;
       top = FindWindowExA(nullptr, top, earth::kWidgetClass, nullptr)) {
    report.detail("top-level \"" + std::string(earth::kWidgetClass) + "\" window: text \"" +
                  TextOf(top) + "\", " + HandleText(win32::FromHwnd(top)));
    ++count;
  }
  if (count == 0) {
    report.detail(std::string("no top-level \"") + earth::kWidgetClass + "\" window at all");
  }
}

// Joins the names for the report: "A" and "B" become "A / B".
std::string PathText(const earth::WidgetPath& path) {
  std::string text;
  for (const char* name : path.names) text += (text.empty() ? "" : " / ") + std::string(name);
  return text;
}

// Walks one path as Kestavo's lookups do; reports where it ends.
void WalkPath(Report& report, WindowManager& windows, Hwnd main, const earth::WidgetPath& path) {
  const std::string check = std::string("widget ") + path.handle;
  Hwnd window = main;
  std::string parent_name = "the main window";
  // Each window found becomes the parent for the next name, starting from the main window. When
  // the loop runs to its end, `window` is the last widget of the path.
  for (std::size_t step = 0; step < path.names.size(); ++step) {
    const Hwnd parent = window;
    window = earth::Lookup(windows, parent, path.names[step]);
    if (window != 0) {
      parent_name = std::string("\"") + path.names[step] + "\"";
      continue;
    }
    // For a path of the older layout the verdicts are reversed: missing at any step is good, and
    // found to the end is a failure.
    if (path.generation_3_only) {
      report.add(Verdict::kOk, check, PathText(path) + ": not there, as Kestavo wants it");
      return;
    }
    // Steps are reported from 1: if the second name is missing, the line says step 2 and names the
    // first widget as the parent.
    report.add(Verdict::kFailed, check,
               PathText(path) + ": missing at step " + std::to_string(step + 1) + " \"" +
                   path.names[step] + "\" under " + parent_name + " " + HandleText(parent),
               "this Google Earth's windows differ from those Kestavo knows; post this report "
               "to Kestavo's developers with Google Earth's version and language");
    // Shows what the parent really contains, to be compared with the missing name.
    ListChildren(report, parent);
    return;
  }
  if (path.generation_3_only) {
    report.add(Verdict::kFailed, check,
               PathText(path) + ": found, " + HandleText(window) +
                   ": this is the older layout (generation 3), which Kestavo does not embed",
               "install a Google Earth of generation 4 or later (with the toolbar over the 3D "
               "view)");
    return;
  }
  report.add(Verdict::kOk, check, PathText(path) + ": found, " + HandleText(window));
}

}  // namespace

void CheckEarthWindows(Report& report, System& system, const Findings& findings) {
  const std::string check = "Google Earth's windows";
  WindowManager& windows = system.windows;
  std::string title = earth::kMainTitle;
  Hwnd main = earth::FindMainWindow(windows, title);
  bool started = false;
  if (main == 0) {
    // With neither a running window nor an open command there is nothing to start, so the paths
    // are not walked.
    if (findings.open_command.empty()) {
      report.add(Verdict::kFailed, check, "not checked: Google Earth is not found",
                 "install Google Earth (desktop) and run the check again");
      return;
    }
    // A failed start becomes a line in the report, because checks must not raise.
    try {
      system.processes.start(
          earth::EarthCommandLine(earth::OpenCommandProgram(findings.open_command),
                                  findings.folder),
          kSwHide);
    } catch (const Failure& failure) {
      report.add(Verdict::kFailed, check,
                 "Google Earth does not start (err=" + std::to_string(failure.number()) + " " +
                     failure.description() + ")",
                 "install Google Earth (desktop) again");
      return;
    }
    started = true;
    report.say("Started Google Earth as Kestavo does (hidden); waiting up to " +
               std::to_string(kMainWindowWaitMs / 1000) + " s for its main window ...");
    // Sleeps first and then looks, at most 60000 / 50 = 1200 times. Only the sleeps are counted,
    // so slow searches make the real wait longer.
    for (std::uint32_t waited = 0; main == 0 && waited < kMainWindowWaitMs;
         waited += kSearchStepMs) {
      system.clock.sleep(kSearchStepMs);
      main = earth::FindMainWindow(windows, title);
    }
    if (main == 0) {
      // Closing works by a message to the main window, so without that window the started program
      // has to be left running.
      report.add(Verdict::kFailed, check,
                 std::string("no main window titled \"") + earth::kMainTitle + "\" or \"" +
                     earth::kPlusTitle + "\" within " + std::to_string(kMainWindowWaitMs / 1000) +
                     " s; this check cannot close what it started",
                 "look at Google Earth's title: one in another language or of another edition "
                 "is not found by Kestavo; post this report to Kestavo's developers");
      ListTopWindows(report);
      return;
    }
    // Reached only after a start by this check; an instance that was already running is walked at
    // once.
    system.clock.sleep(kSettleMs);
  }
  report.add(Verdict::kOk, check,
             "main window \"" + title + "\", " + HandleText(main) +
                 (started ? ", started by this check" : ", already running (left running)"));

  // A path that fails does not stop the loop, so one report covers them all.
  for (const earth::WidgetPath& path : earth::kWidgetPaths) WalkPath(report, windows, main, path);

  // An instance that was running before belongs to the user and stays open.
  if (!started) return;
  // Posting returns at once, without waiting for Google Earth to act on it, hence the polling
  // below.
  windows.post_message(main, kWmClose, 0, 0);
  std::uint32_t waited = 0;
  // Ends as soon as the window is gone, or after 10000 / 50 = 200 sleeps.
  while (windows.is_window(main) && waited < kCloseWaitMs) {
    system.clock.sleep(kSearchStepMs);
    waited += kSearchStepMs;
  }
  // Only a warning, since the results of the walk stand either way.
  if (windows.is_window(main)) {
    report.add(Verdict::kWarning, check,
               "Google Earth did not close within " + std::to_string(kCloseWaitMs / 1000) + " s",
               "close Google Earth by hand");
  } else {
    report.add(Verdict::kOk, check, "Google Earth, which this check started, is closed again");
  }
}

}  // namespace kestavo::check
