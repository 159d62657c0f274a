/*
 * Checks how SimProcesses splits a command line, records or refuses a start, and runs a scripted
 * Program on the simulated desktop. install ties a path to a factory; start then builds the
 * program and runs on_start, whose delayed actions wait for the clock to move. Window messages
 * come back through on_message. The tests keep raw pointers to programs that the factories hand
 * over and read them even after exit or kill, so those objects must outlive the simulated process.
 */
#include "platform/sim/processes.h"

#include <gtest/gtest.h>

#include "support/raised_by.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/sim/desktop.h"
#include "support/expect_lines.h"

namespace kestavo::sim {
namespace {

constexpr char kEarthPath[] = "C:\\Program Files\\Google\\Google Earth\\googleearth.exe";

using testing_support::RaisedBy;

// Builds its main window 300 ms after the start, raises a dialog 200 ms later,
// ignores the first WM_CLOSE to its main window and ends on the second.
class SlowProgram : public Program {
 public:
  void on_start() override {
    after(300, [this] {
      // The spec names no class, yet the tests look this window up as QWidget, so they depend on
      // that being the default of WindowSpec.
      WindowSpec spec;
      spec.text = "Google Earth";
      main_ = create_window(spec);
      create_tree(main_, "qt_central_widget\n  MainWindowHSplitter\n");
      // Scheduled from inside the first action, so the delay counts from there: 300 + 200 puts the
      // dialog at 500 ms after the start.
      after(200, [this] {
        WindowSpec dialog;
        dialog.text = "Warning";
        create_tree(create_window(dialog), "Button1");
      });
    });
  }
  std::optional<std::intptr_t> on_message(Hwnd window, const Message& message) override {
    // The increment sits last in the condition, so a message to another window or of another kind
    // does not count. Returning 0 claims the message, which keeps the default handling of WM_CLOSE
    // from destroying the window.
    if (window == main_ && message.message == kWmClose && ++closes_ == 1) return 0;
    // By now closes_ is 2. exit() takes the dialog down as well, though the dialog got no message
    // of its own.
    if (window == main_ && message.message == kWmClose) exit();
    return std::nullopt;
  }
  // Runs for exit() but not for kill(), which lets the tests tell the two ends apart.
  void on_exit() override { exited = true; }
  bool exited = false;

 private:
  Hwnd main_ = 0;
  int closes_ = 0;
};

// SlowProgram installed as Google Earth; `started` names the instance last started.
void InstallSlowProgram(Desktop& desktop, SlowProgram*& started) {
  // Holds a reference to the caller's pointer, which must still exist whenever start runs this
  // factory.
  desktop.processes().install(kEarthPath, [&started] {
    auto program = std::make_unique<SlowProgram>();
    // Taken before the return, because ownership leaves with the unique_ptr.
    started = program.get();
    return program;
  });
}

TEST(ProcessesTest, TheProgramPathIsTheFirstToken) {
  struct Row {
    const char* line;
    const char* path;
    const char* arguments;
  };
  // A quoted path ends at the closing quote, or at the end of the line when that quote is missing.
  // A leading blank ends the token at once and gives an empty path. Blanks between path and
  // arguments are dropped, so the two before /x leave "/x y".
  const Row rows[] = {
      {R"("C:\Program Files\GE\googleearth.exe" "C:\K\Net.kml")", R"(C:\Program Files\GE\googleearth.exe)",
       R"("C:\K\Net.kml")"},
      {R"(C:\GE\ge.exe  /x y)", R"(C:\GE\ge.exe)", "/x y"},
      {R"("C:\GE\ge.exe)", R"(C:\GE\ge.exe)", ""},
      {R"( "C:\K\Net.kml")", "", R"("C:\K\Net.kml")"},
      {"ge.exe", "ge.exe", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SimProcesses::program_path(row.line), row.path) << row.line;
  }
  Desktop desktop;
  for (const Row& row : rows) desktop.processes().install(row.path);
  for (const Row& row : rows) {
    // The row with an empty path is left out here; only its split is checked, above.
    if (*row.path == '\0') continue;
    desktop.processes().start(row.line, kSwHide);
    EXPECT_EQ(desktop.processes().started().back().program->arguments(), row.arguments)
        << row.line;
  }
}

TEST(ProcessesTest, StartsAreRecordedAndUnknownProgramsRaise53) {
  Desktop desktop;
  SimProcesses& processes = desktop.processes();
  processes.install(kEarthPath);
  const std::string line = std::string("\"") + kEarthPath + "\" \"C:\\Program Files\\Kestavo\\Net.kml\"";
  const std::string upper = "\"C:\\PROGRAM FILES\\GOOGLE\\GOOGLE EARTH\\GOOGLEEARTH.EXE\"";
  struct Row {
    const char* name;
    std::string line;
    int expected;
  };
  // expected is 0 where nothing is raised. Blanks alone are an invalid call, while a blank before
  // a quoted argument counts as a program that is not found.
  const std::vector<Row> rows = {
      {"registered", line, 0},
      {"path case", upper, 0},
      {"not installed", "\"C:\\Other\\x.exe\" \"a\"", kErrFileNotFound},
      {"no program path", " \"C:\\Program Files\\Kestavo\\Net.kml\"", kErrFileNotFound},
      {"empty", "", kErrInvalidCall},
      {"blanks", "   ", kErrInvalidCall},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RaisedBy([&] { processes.start(row.line, kSwHide); }), row.expected) << row.name;
  }
  // The program is installed, so only the armed fault can make this start raise.
  desktop.faults().fail("Shell", 1);
  EXPECT_EQ(RaisedBy([&] { processes.start(line, kSwHide); }), kErrFileNotFound);
  // Refused starts leave no record: of the six rows only the first two count, and the faulted call
  // adds none.
  ASSERT_EQ(processes.started().size(), 2u);
  EXPECT_EQ(processes.started()[0].command_line, line);
  EXPECT_EQ(processes.started()[0].show_command, kSwHide);
  EXPECT_NE(processes.started()[0].pid, processes.started()[1].pid);
  EXPECT_EQ(desktop.log().lines(Area::kProcesses).front(),
            R"(Shell("\"C:\Program Files\Google\Google Earth\googleearth.exe\" \"C:\Program Files\Kestavo\Net.kml\"", 0) = 2)");
  // The log does keep refused calls, one line per row, so index 4 is the "empty" row.
  EXPECT_EQ(desktop.log().lines(Area::kProcesses)[4], R"(Shell("", 0) raises 5)");
}

TEST(ProcessesTest, AScriptedProgramBuildsItsWindowsLaterAndDiesOnRequest) {
  Desktop desktop;
  SlowProgram* earth = nullptr;
  InstallSlowProgram(desktop, earth);
  desktop.processes().start(std::string("\"") + kEarthPath + "\"", kSwHide);
  ASSERT_NE(earth, nullptr);
  SimWindowManager& windows = desktop.windows();
  EXPECT_EQ(windows.find_window("QWidget", "Google Earth"), 0) << "nothing yet";
  // One millisecond short of the 300 at which the main window is built.
  desktop.clock().sleep(299);
  EXPECT_EQ(windows.find_window("QWidget", "Google Earth"), 0);
  desktop.clock().sleep(1);  // another process: it goes on while we sleep
  const Hwnd earth_main = windows.find_window("QWidget", "Google Earth");
  ASSERT_NE(earth_main, 0);
  EXPECT_EQ(windows.window(earth_main).process, earth->pid());
  EXPECT_NE(windows.path(earth_main, {"qt_central_widget", "MainWindowHSplitter"}), 0);
  desktop.advance(200);
  const Hwnd warning = windows.find_window("QWidget", "Warning");
  ASSERT_NE(warning, 0);
  EXPECT_NE(windows.find_window_ex(warning, 0, "QWidget", "Button1"), 0);

  windows.post_message(earth_main, kWmClose, 0, 0);
  desktop.advance(10);
  EXPECT_TRUE(windows.exists(earth_main)) << "the first WM_CLOSE is ignored";
  EXPECT_TRUE(earth->running());
  windows.post_message(earth_main, kWmClose, 0, 0);
  desktop.advance(10);
  EXPECT_FALSE(earth->running());
  EXPECT_TRUE(earth->exited);
  EXPECT_EQ(windows.find_window("QWidget", std::nullopt), 0) << "the dialog went too";
  // The message history stays readable after the window is gone.
  EXPECT_EQ(windows.messages(earth_main).size(), 2u);
}

TEST(ProcessesTest, AKilledProgramRunsNoMoreActions) {
  Desktop desktop;
  SlowProgram* earth = nullptr;
  InstallSlowProgram(desktop, earth);
  desktop.processes().start(std::string("\"") + kEarthPath + "\"", kSwShow);
  desktop.advance(300);
  ASSERT_NE(desktop.windows().find_window("QWidget", "Google Earth"), 0);
  desktop.processes().kill(earth->pid());
  // Runs well past 500 ms, when the dialog would have come up.
  desktop.advance(1000);
  EXPECT_FALSE(earth->exited) << "killed, not exited";
  EXPECT_EQ(desktop.windows().find_window("QWidget", std::nullopt), 0) << "no dialog after death";
}

// Pastes from the clipboard on Ctrl+V, as Google Earth's Places tree does.
class PastingProgram : public Program {
 public:
  void on_start() override {
    WindowSpec spec;
    spec.text = "qt_viewport";
    create_window(spec);
  }
  std::optional<std::intptr_t> on_message(Hwnd, const Message& message) override {
    // 0x56 is the virtual key code of V; the Ctrl state travels with the message.
    if (message.message == kWmKeyDown && message.wparam == 0x56 && message.ctrl_down) {
      pasted.push_back(desktop().clipboard().text().value_or("(none)"));
    }
    return std::nullopt;
  }
  std::vector<std::string> pasted;
};

TEST(ProcessesTest, AProgramSeesTheWholeDesktop) {
  Desktop desktop;
  PastingProgram* earth = nullptr;
  desktop.processes().install("ge.exe", [&] {
    auto program = std::make_unique<PastingProgram>();
    earth = program.get();
    return program;
  });
  desktop.processes().start("ge.exe", kSwHide);
  const Hwnd viewport = desktop.windows().find_window("QWidget", "qt_viewport");
  desktop.clipboard().put_text("<kml/>");
  desktop.windows().send_message_timeout(viewport, kWmKeyDown, 0x56, 0, 1000);
  // Ctrl stays down from here on, so of the two V keys only the second one pastes.
  desktop.windows().keybd_event(kVkControl, 0, 0, 0);
  desktop.windows().send_message_timeout(viewport, kWmKeyDown, 0x56, 0, 1000);
  EXPECT_EQ(earth->pasted, std::vector<std::string>{"<kml/>"}) << "only with Ctrl down";

  CallLog log;
  Faults faults;
  SimWindowManager windows(log, faults);
  SimClock clock(log, windows);
  // Wired by hand, without a Desktop. on_start needs only the window manager, so the start
  // succeeds. The first reach for the clipboard throws, and because a sent message is handled
  // inside the call, the exception comes out of send_message_timeout.
  SimProcesses alone(log, faults, windows, clock);
  alone.install("ge.exe", [] { return std::make_unique<PastingProgram>(); });
  alone.start("ge.exe", kSwHide);
  const Hwnd lonely = windows.find_window("QWidget", "qt_viewport");
  windows.keybd_event(kVkControl, 0, 0, 0);
  EXPECT_THROW(windows.send_message_timeout(lonely, kWmKeyDown, 0x56, 0, 1000), std::logic_error)
      << "no desktop to reach";
}

}  // namespace
}  // namespace kestavo::sim
