// Which files the real Windows side forces to the disk: the user's "myplaces.kml" is
// flushed and moved with write-through; "GPS.kml", "Mode.kml" and "NET.kml", which
// Kestavo rewrites from memory, are replaced without either. The test watches
// FlushFileBuffers and MoveFileExA through this program's import table.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/steps.h"
#include "kml/gps_kml.h"
#include "kml/startup_files.h"
#include "platform/failure.h"
#include "platform/win32/win32_platform.h"
#include "sim_apps/core_rig.h"
#include "support/win32_test_side.h"
#include "windows/win32/import_hook.h"
#include "windows/win32/win32_fixture.h"

namespace kestavo {
namespace {

using testing_support::Fix;
using testing_support::ImportHook;
using testing_support::NoAutomation;

// Runs Kestavo's KML writers on the real Windows platform in temporary folders and compares the
// complete list of flushes and moves that they cause. The import hooks send both calls to the
// Journalled functions, which note a line and then call the real function, so the files really
// change as well. Those functions have no parameter for a context, so they reach the journal and
// the originals through these globals. The globals serve one live FlushTest at a time.
std::vector<std::string>* g_journal = nullptr;
void* g_flush = nullptr;
void* g_move = nullptr;

// Drops the folder, which is a temporary one, so that journal lines can be compared with fixed
// text: "C:\t\GPS.kml" becomes "GPS.kml", and a name without a backslash stays whole.
std::string BaseName(const char* path) {
  const std::string text = path;
  const std::string::size_type cut = text.find_last_of('\\');
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

// Callers jump here straight from the import table, so the signature and WINAPI must match the
// real function exactly. g_journal and g_flush must be set by then.
BOOL WINAPI JournalledFlush(HANDLE file) {
  g_journal->push_back("FlushFileBuffers");
  return reinterpret_cast<decltype(&::FlushFileBuffers)>(g_flush)(file);
}

BOOL WINAPI JournalledMove(LPCSTR from, LPCSTR to, DWORD flags) {
  std::string line = "MoveFileExA(" + BaseName(from) + ", " + BaseName(to) + ",";
  // The flags are written in a fixed order, whatever the caller's: both together give
  // "MoveFileExA(a, b, REPLACE_EXISTING WRITE_THROUGH)".
  if (flags & MOVEFILE_REPLACE_EXISTING) line += " REPLACE_EXISTING";
  if (flags & MOVEFILE_WRITE_THROUGH) line += " WRITE_THROUGH";
  // Makes an unexpected flag visible, so the comparison with the expected line fails.
  if (flags & ~DWORD{MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH}) line += " other";
  g_journal->push_back(line + ")");
  return reinterpret_cast<decltype(&::MoveFileExA)>(g_move)(from, to, flags);
}

// The real files, with a folder of the test's as the extension folder.
class FolderFiles final : public Files {
 public:
  // Keeps only a reference to `real`, which must outlive this object. Paths that the core builds
  // from extension_folder() land in the test's folder; the other calls go on unchanged.
  FolderFiles(Files& real, std::string folder) : real_(real), folder_(std::move(folder)) {}
  const std::string& extension_folder() override { return folder_; }
  void append(const std::string& p, const std::string& b) override { real_.append(p, b); }
  void write(const std::string& p, const std::string& b) override { real_.write(p, b); }
  void replace(const std::string& p, const std::string& b, Flush f) override {
    // The caller's flush choice is passed on as it came, since that choice is what the journal is
    // to show.
    real_.replace(p, b, f);
  }
  std::string read(const std::string& p, bool c) override { return real_.read(p, c); }
  bool normal_file_exists(const std::string& p) override { return real_.normal_file_exists(p); }

 private:
  Files& real_;
  std::string folder_;
};

// The order of the members matters: the journal outlives the hooks, the hooks outlive the platform
// and the rig, and folder_, files_ and rig_ are each built from members above them.
class FlushTest : public ::testing::Test {
 protected:
  // The hooks are in place before this body runs but the globals are set only here, so
  // constructing the members must not call either hooked function.
  FlushTest() {
    g_journal = &journal_;
    g_flush = flush_.original();
    g_move = move_.original();
    rig_.state.GpsSource = std::make_shared<Fix>();
    rig_.state.GpsKmlTemplate = "<kml>[TITLE] [GPSLAT]</kml>";
    rig_.state.ModeKmlTemplate = "<kml>[TITLE] [DARKNESS]</kml>";
    rig_.state.NetKmlTemplate =
        "<Folder><name>KESTAVO - [TITLE]</name><href>[GPSKML]</href></Folder>";
    rig_.state.ZoomTable = {{0, 300}};
  }
  ~FlushTest() override { g_journal = nullptr; }

  std::string at(const std::string& name) { return folder_ + "\\" + name; }

  std::vector<std::string> journal_;
  ImportHook flush_{"kernel32.dll", "FlushFileBuffers", reinterpret_cast<void*>(&JournalledFlush)};
  ImportHook move_{"kernel32.dll", "MoveFileExA", reinterpret_cast<void*>(&JournalledMove)};
  win32::TestSide side_;
  std::string folder_ = side_.temp_folder();
  win32::Win32Platform windows_;
  NoAutomation automation_;
  FolderFiles files_{windows_.files(), folder_};
  Platform real_ = windows_.platform(automation_);
  CoreRig rig_{WithPart(real_, files_)};
};

TEST_F(FlushTest, RegeneratedFilesAreReplacedWithoutForcingThemToTheDisk) {
  // Twice: over no file, then over the file of the first round.
  for (int round = 0; round < 2; ++round) {
    // Each round is compared with its own moves only.
    journal_.clear();
    kml::WriteGpsKml(rig_.context, "GPS");
    kml::WriteGpsKml(rig_.context, "Mode");
    Steps steps;
    kml::WriteNetFile(rig_.context, steps);
    EXPECT_FALSE(steps.failed()) << steps.error_line();
    // The whole list is compared, so a flush or a write-through flag anywhere would fail the test.
    // Each file is written under a temporary name and then moved over the final one.
    EXPECT_EQ(journal_, (std::vector<std::string>{
                            "MoveFileExA(GPS.kml.kestavo-new, GPS.kml, REPLACE_EXISTING)",
                            "MoveFileExA(Mode.kml.kestavo-new, Mode.kml, REPLACE_EXISTING)",
                            "MoveFileExA(NET.kml.kestavo-new, NET.kml, REPLACE_EXISTING)",
                        }))
        << "round " << round;
    // Puts the constructor's template back, so that the second round starts from the same text as
    // the first.
    rig_.state.NetKmlTemplate =
        "<Folder><name>KESTAVO - [TITLE]</name><href>[GPSKML]</href></Folder>";
  }
  // The fix's latitude 48.13730166666667 appears with 15 significant digits, as 48.1373016666667.
  EXPECT_EQ(side_.contents(at("GPS.kml")), "<kml>GPS 48.1373016666667</kml>\r\n");
  EXPECT_EQ(side_.contents(at("Mode.kml")), "<kml>Mode 00</kml>\r\n");
  EXPECT_THAT(side_.contents(at("NET.kml")).value_or(""),
              ::testing::HasSubstr("<Folder><name>KESTAVO - GPS</name><href>" + at("GPS.KML") +
                                   "</href></Folder>"));
  // Lists the whole folder, which shows that no ".kestavo-new" file is left over.
  EXPECT_EQ(side_.names(folder_), (std::vector<std::string>{"GPS.kml", "Mode.kml", "NET.kml"}));
}

TEST_F(FlushTest, ThePlacesFileIsFlushedAndMovedWithWriteThrough) {
  // A second folder, apart from the extension folder, so that the listing at the end holds the
  // places file alone.
  const std::string kml_folder = side_.temp_folder();
  const std::string places = kml_folder + "\\myplaces.kml";
  side_.put_file(places, "<kml><Document><open>1</open>\r\n</Document></kml>\r\n");
  Steps steps;
  kml::UpdateMyPlaces(rig_.context, steps, kml_folder, {});
  EXPECT_FALSE(steps.failed()) << steps.error_line();
  // The order counts: the new content must be on the disk before the move gives it the final name,
  // or a power cut could leave the user's places file incomplete.
  EXPECT_EQ(journal_, (std::vector<std::string>{
                          "FlushFileBuffers",
                          "MoveFileExA(myplaces.kml.kestavo-new, myplaces.kml, REPLACE_EXISTING "
                          "WRITE_THROUGH)",
                      }));
  // The folder goes in between the \r and the \n that follow the open element; the rest of the
  // user's text is unchanged.
  EXPECT_EQ(side_.contents(places),
            "<kml><Document><open>1</open>\r<Folder><name>KESTAVO - VIEWMODE</name><href>" +
                at("Mode.KML") + "</href></Folder>\n</Document></kml>\r\n");
  EXPECT_EQ(side_.names(kml_folder), (std::vector<std::string>{"myplaces.kml"}));
}

}  // namespace
}  // namespace kestavo
