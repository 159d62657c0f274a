/*
 * Starts Google Earth through the command registered for its files and checks the command line,
 * the log file and the started programs. StartGoogleEarth logs "startge", reads the command, cuts
 * its last five characters, appends the quoted Net.kml from the extension folder, starts the
 * result hidden and logs an error line. Errors on the way do not stop it or reach the caller; they
 * show up only in that last line.
 */
#include "earth/launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "earth_fixture.h"
#include "sim_apps/rig.h"

namespace kestavo::earth {
namespace {

// The quotes are part of the value, so cutting characters from the end of a bare program path
// takes the closing quote first.
const std::string kProgram = std::string("\"") + sim::kEarthProgramPath + "\"";
const std::string kNetArgument = std::string("\"") + kNetKml + "\"";

class LaunchTest : public EarthTest {
 protected:
  // Replaces the open command that the simulated installation has registered.
  void Register(const std::string& command) {
    desktop.registry().set_string(kHkeyClassesRoot, kOpenCommandKey, "", command);
  }
};

TEST_F(LaunchTest, StartsTheRegisteredProgramHiddenWithNetKmlAndReturnsAtOnce) {
  // Starts as true so that the reset to kFalse can be seen.
  state.RouteShown = kTrue;
  StartGoogleEarth(ctx);

  const std::string line = kProgram + " " + kNetArgument;
  // The whole log is compared, so the order counts too: the key is closed before the program
  // starts. "err=0 " ends in a blank because number and description are joined by one and there is
  // no description.
  EXPECT_LINES(desktop.log().lines(),
               (Lines{
                   R"(AppendFile("C:\kestavo.txt", "startge\r\n"))",
                   R"(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Google Earth.kmlfile\shell\open\command", 0, 0x20019) = 0, key 0x100)",
                   R"(RegQueryValueExA(0x100, "", 255) = 0, type 1, length 60)",
                   R"(RegCloseKey(0x100) = 0)",
                   R"(ExtensionFolder() = "C:\Program Files\Kestavo")",
                   "Shell(" + sim::Quote(line) + ", 0) = 2",
                   R"(AppendFile("C:\kestavo.txt", "err=0 \r\n"))",
               }));
  EXPECT_LINES(LogLines(), (Lines{"startge", "err=0 "}));
  EXPECT_EQ(state.RouteShown, kFalse);
  ASSERT_EQ(installation.started().size(), 1u);
  const sim::ScriptedEarth& ge = installation.last();
  EXPECT_EQ(ge.show_command(), kSwHide);
  // The simulated clock has not moved yet, so a wait inside the call would show here.
  EXPECT_FALSE(ge.built()) << "nothing waited for Google Earth's window";
  desktop.advance(sim::kEarthBuildDelayMs);
  ASSERT_TRUE(ge.built());
  EXPECT_FALSE(desktop.windows().is_visible(ge.main_window()));
}

TEST_F(LaunchTest, TheLastFiveCharactersOfTheCommandGoWhateverTheyAre) {
  struct Row {
    const char* name;
    std::string folder;
    std::string registered;
    std::string expected_line;
    std::string expected_err;
  };
  const std::string path = sim::kEarthProgramPath;
  // The usual ending, a blank and "%1" in quotes, is exactly five characters. With a bare %1 only
  // three belong to the placeholder, so the closing quote and the last letter of the path go as
  // well; without a placeholder the quote and four letters go. Such a path names no program, hence
  // error 53.
  const std::vector<Row> rows = {
      {"another folder", "D:\\Car PC\\Kestavo", kProgram + " \"%1\"",
       kProgram + " \"D:\\Car PC\\Kestavo\\Net.kml\"", "err=0 "},
      {"unquoted placeholder", sim::kDefaultExtensionFolder, kProgram + " %1",
       "\"" + path.substr(0, path.size() - 1) + " " + kNetArgument, "err=53 File not found"},
      {"no placeholder", sim::kDefaultExtensionFolder, kProgram,
       "\"" + path.substr(0, path.size() - 4) + " " + kNetArgument, "err=53 File not found"},
      {"other arguments kept", sim::kDefaultExtensionFolder, kProgram + " /fs \"%1\"",
       kProgram + " /fs " + kNetArgument, "err=0 "},
  };
  for (const Row& row : rows) {
    sim::Rig rig;
    sim::Desktop& d = rig.desktop;
    sim::EarthInstallation earth(d);
    d.registry().set_string(kHkeyClassesRoot, kOpenCommandKey, "", row.registered);
    d.files().set_extension_folder(row.folder);
    Context& c = rig.context;
    StartGoogleEarth(c);
    const Lines shell = d.log().lines(sim::Area::kProcesses);
    ASSERT_EQ(shell.size(), 1u) << row.name;
    // Only the start of the line is compared, as the result behind it differs between a start and
    // a failure.
    EXPECT_TRUE(shell[0].starts_with("Shell(" + sim::Quote(row.expected_line) + ", 0)"))
        << row.name << ": " << shell[0];
    EXPECT_EQ(d.files().contents(kLogPath), "startge\r\n" + row.expected_err + "\r\n")
        << row.name;
  }
}

TEST_F(LaunchTest, FailuresOnlyReachTheErrorLine) {
  struct Row {
    const char* name;
    std::function<void(sim::Desktop&)> arrange;
    Lines log;
    std::size_t starts;
  };
  // The error line carries the latest error, and a later success does not clear it. An empty
  // command first fails to be cut (5) and then to start (53), so 53 is logged; with four
  // characters the start succeeds and 5 remains. A failed first append is likewise reported by the
  // second.
  const std::vector<Row> rows = {
      // "" cannot lose five characters and starts as a blank and the quoted file.
      {"not installed",
       [](sim::Desktop& d) { d.registry().delete_key(kHkeyClassesRoot, "Google Earth.kmlfile"); },
       {"startge", "err=53 File not found"}, 0},
      {"command of four characters",
       [](sim::Desktop& d) {
         d.registry().set_string(kHkeyClassesRoot, kOpenCommandKey, "", "ge.x");
         // Makes the uncut name startable, so the error from cutting is the only one in this row.
         d.processes().install("ge.x");
       },
       {"startge", "err=5 Invalid procedure call or argument"}, 1},
      {"program gone, association left",
       [](sim::Desktop& d) { d.processes().uninstall(sim::kEarthProgramPath); },
       {"startge", "err=53 File not found"}, 0},
      {"first log line lost", [](sim::Desktop& d) { d.faults().fail("AppendFile", 1); },
       {"err=57 Device I/O error"}, 1},
      {"log not writable", [](sim::Desktop& d) { d.faults().fail("AppendFile", 1, true); }, {}, 1},
  };
  for (const Row& row : rows) {
    sim::Rig rig;
    sim::Desktop& d = rig.desktop;
    sim::EarthInstallation earth(d);
    row.arrange(d);
    SharedState& s = rig.state;
    s.RouteShown = kTrue;
    Context& c = rig.context;
    EXPECT_NO_THROW(StartGoogleEarth(c)) << row.name;
    std::string expected;
    for (const std::string& line : row.log) expected += line + "\r\n";
    // A log that was never written has no contents and counts as empty, as the last row expects.
    EXPECT_EQ(d.files().contents(kLogPath).value_or(""), expected) << row.name;
    EXPECT_EQ(d.processes().started().size(), row.starts) << row.name;
    EXPECT_EQ(s.RouteShown, kFalse) << row.name;
  }
}

// Too short to be cut, the command is used whole, with Net.kml appended as usual.
TEST_F(LaunchTest, ACommandShorterThanFiveCharactersStaysAsItIs) {
  Register("ge.x");
  desktop.processes().install("ge.x");
  StartGoogleEarth(ctx);
  EXPECT_EQ(desktop.processes().started().at(0).command_line, "ge.x " + kNetArgument);
}

TEST_F(LaunchTest, CallingItTwiceStartsTwoPrograms) {
  StartGoogleEarth(ctx);
  StartGoogleEarth(ctx);
  EXPECT_EQ(installation.started().size(), 2u);
  // Both programs were started at the same simulated time, so one build delay serves for the two.
  desktop.advance(sim::kEarthBuildDelayMs);
  EXPECT_TRUE(installation.started()[0]->built());
  EXPECT_TRUE(installation.started()[1]->built());
}

}  // namespace
}  // namespace kestavo::earth
