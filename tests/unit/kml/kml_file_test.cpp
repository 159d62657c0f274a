/*
 * Checks how WriteKmlFile puts a text plus one CR LF into a file: by replacing the file as a
 * whole, or by writing in place when the replace raises 55. The fixture starts from a simulated
 * desktop that holds an old GPS.kml. The tests hold, lock or remove that file or inject a fault,
 * write, and then compare the contents, the logged ReplaceFile and WriteFile calls and the names
 * left in the folder.
 */
#include "kml/kml_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/sim/desktop.h"
#include "support/expect_lines.h"

namespace kestavo::kml {
namespace {

constexpr char kFolder[] = "C:\\Program Files\\Kestavo";
constexpr char kFile[] = "C:\\Program Files\\Kestavo\\GPS.kml";

class WriteKmlFileTest : public ::testing::Test {
 protected:
  WriteKmlFileTest() { files().put(kFile, "old\r\n"); }

  sim::SimFiles& files() { return desktop_.files(); }
  std::vector<std::string> folder() { return files().names(kFolder); }
  // Filtered to the two writing calls, so that a comparison shows their order and whether the
  // fallback ran.
  std::vector<std::string> write_calls() {
    return desktop_.log().lines({"ReplaceFile", "WriteFile"});
  }

  sim::Desktop desktop_;
};

TEST_F(WriteKmlFileTest, ReplacesTheWholeFileWithTheTextAndCrLf) {
  WriteKmlFile(files(), kFile, "<kml/>");
  EXPECT_EQ(files().contents(kFile), "<kml/>\r\n");
  EXPECT_LINES(write_calls(),
               (std::vector<std::string>{
                   R"(ReplaceFile("C:\Program Files\Kestavo\GPS.kml", "<kml/>\r\n"))",
               }));
  EXPECT_EQ(folder(), (std::vector<std::string>{"GPS.kml"}));

  WriteKmlFile(files(), "C:\\Program Files\\Kestavo\\Mode.kml", "");
  EXPECT_EQ(files().contents("C:\\Program Files\\Kestavo\\Mode.kml"), "\r\n") << "a new file";
}

TEST_F(WriteKmlFileTest, HeldOpenWithoutDeleteSharingIsWrittenInPlace) {
  files().hold_open(kFile);
  WriteKmlFile(files(), kFile, "<kml>new</kml>");
  EXPECT_EQ(files().contents(kFile), "<kml>new</kml>\r\n");
  EXPECT_LINES(
      write_calls(),
      (std::vector<std::string>{
          R"(ReplaceFile("C:\Program Files\Kestavo\GPS.kml", "<kml>new</kml>\r\n") raises 55)",
          R"(WriteFile("C:\Program Files\Kestavo\GPS.kml", "<kml>new</kml>\r\n"))",
      }));
  EXPECT_EQ(folder(), (std::vector<std::string>{"GPS.kml"})) << "no temporary file left";

  // Once released, the file is replaced again: the WriteFile count stays at the 1 from the write
  // above, so the fallback is not remembered.
  files().hold_open(kFile, false);
  WriteKmlFile(files(), kFile, "again");
  EXPECT_EQ(desktop_.log().count("WriteFile"), 1u) << "the next write replaces again";
  EXPECT_EQ(files().contents(kFile), "again\r\n");
}

TEST_F(WriteKmlFileTest, OtherFailuresRaiseAndLeaveTheOldFile) {
  struct Row {
    const char* name;
    std::function<void()> scene;
    int expected;
  };
  const std::vector<Row> rows = {
      {"locked without sharing", [&] { files().lock(kFile); }, kErrPermissionDenied},
      {"read-only", [&] { files().set_read_only(kFile); }, kErrPathFileAccess},
      {"disk fault", [&] { desktop_.faults().fail("ReplaceFile", 1); }, kErrDeviceIo},
      {"folder gone", [&] { files().remove(kFolder); }, kErrPathNotFound},
  };
  for (const Row& row : rows) {
    // The rows share one desktop, so the old text is put back before the scene changes anything.
    files().put(kFile, "old\r\n");
    row.scene();
    // The call log grows over the rows, so the count is compared with the one before this call.
    const std::size_t writes = desktop_.log().count("WriteFile");
    try {
      WriteKmlFile(files(), kFile, "new");
      ADD_FAILURE() << "row: " << row.name << ": no failure raised";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), row.expected) << "row: " << row.name;
    }
    EXPECT_EQ(desktop_.log().count("WriteFile"), writes) << "row: " << row.name << ": no fallback";
    if (row.expected != kErrPathNotFound) {
      EXPECT_EQ(files().contents(kFile), "old\r\n") << "row: " << row.name;
      EXPECT_EQ(folder(), (std::vector<std::string>{"GPS.kml"})) << "row: " << row.name;
      // Undoes whichever scene ran, or the next row would meet a locked or read-only file.
      files().lock(kFile, false);
      files().set_read_only(kFile, false);
    }
    desktop_.faults().clear();
  }
}

}  // namespace
}  // namespace kestavo::kml
