/*
 * Checks the simulated file system, which stores Windows paths as real files below a host folder,
 * with one subfolder per drive. The tests prepare files through helpers such as put,
 * set_read_only, lock and hold_open, then use the calls the program itself makes: read, write,
 * append, replace and normal_file_exists. Failures come back as runtime error numbers, and the
 * usual follow-up check is that the old contents survived. Replace gets special attention because
 * it writes a new file beside the old one before swapping them.
 */
#include "platform/sim/files.h"

#include <gtest/gtest.h>

#include "support/raised_by.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/sim/desktop.h"
#include "support/expect_lines.h"

namespace kestavo::sim {
namespace {

namespace fs = std::filesystem;

// The failure number a call raises, 0 when it raises none.
using testing_support::RaisedBy;

class FilesTest : public ::testing::Test {
 protected:
  // The reference below is bound to this desktop's files, so desktop must be declared first. A
  // fresh one per test also gives each test its own temporary root.
  Desktop desktop;
  SimFiles& files = desktop.files();
};

TEST_F(FilesTest, WindowsPathsMapBelowTheRootWithoutRegardToCase) {
  files.write("C:\\kestavo.txt", "a\r\n");
  EXPECT_TRUE(fs::exists(files.root() / "C" / "kestavo.txt"));
  files.put("C:\\Program Files\\Kestavo\\net.kml", "old");
  struct Row {
    const char* path;
    fs::path host;  // relative to the root
  };
  // Parts of a path that already exist take the case they have on disk, and parts that do not,
  // such as new.kml, keep the case given. Forward slashes, dot segments and a missing drive letter
  // are resolved before the lookup.
  const Row rows[] = {
      {"C:\\Program Files\\Kestavo\\net.kml", "C/Program Files/Kestavo/net.kml"},
      {"c:\\PROGRAM FILES\\kestavo\\NET.KML", "C/Program Files/Kestavo/net.kml"},
      {"C:/Program Files/Kestavo/net.kml", "C/Program Files/Kestavo/net.kml"},
      {"C:\\Program Files\\Other\\..\\Kestavo\\.\\net.kml", "C/Program Files/Kestavo/net.kml"},
      {"\\Program Files\\Kestavo\\Net.kml", "C/Program Files/Kestavo/net.kml"},
      {"kestavo.txt", "C/kestavo.txt"},  // below the current folder, C: at first
      {"C:\\Program Files\\Kestavo\\new.kml", "C/Program Files/Kestavo/new.kml"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(files.host_path(row.path), files.root() / row.host) << row.path;
  }
  // On a host that tells case apart, writing the name as given would create a second file; the
  // listing shows there is still just one.
  files.write("C:\\PROGRAM FILES\\KESTAVO\\NET.kml", "new");
  EXPECT_EQ(files.names("C:\\Program Files\\Kestavo"), (std::vector<std::string>{"net.kml"}))
      << "an existing name keeps its case";
  EXPECT_EQ(files.read("c:\\program files\\kestavo\\net.KML", false), "new");
  EXPECT_EQ(files.extension_folder(), "C:\\Program Files\\Kestavo");
  // The trailing backslash is dropped from the stored folder, and the folder is created together
  // with its drive.
  files.set_extension_folder("D:\\Apps\\Kestavo\\");
  EXPECT_EQ(files.extension_folder(), "D:\\Apps\\Kestavo");
  EXPECT_TRUE(fs::is_directory(files.root() / "D" / "Apps" / "Kestavo"));
}

TEST_F(FilesTest, FailuresAsTheRuntimeReportsThem) {
  const std::string kFile = "C:\\Program Files\\Kestavo\\GPS.kml";
  struct Row {
    const char* name;
    std::function<void()> scene;
    std::function<void()> call;
    int expected;
  };
  // Each scene prepares the file and each call then acts on it. The true passed to read allows a
  // missing file to be created, but not a missing folder, so that row still fails. Hidden files
  // refuse write yet accept append, while read-only files refuse both and can still be read. A
  // fault armed without a number gives the device error; one armed with 70 gives that number
  // instead.
  const std::vector<Row> rows = {
      {"read missing", [] {}, [&] { files.read(kFile + ".old", false); }, kErrFileNotFound},
      {"read missing folder", [] {}, [&] { files.read("C:\\Nope\\x.txt", true); },
       kErrPathNotFound},
      {"write missing folder", [] {}, [&] { files.write("C:\\Nope\\x.txt", "x"); },
       kErrPathNotFound},
      {"missing drive", [] {}, [&] { files.append("Q:\\kestavo.txt", "x"); }, kErrPathNotFound},
      {"read a folder", [] {}, [&] { files.read("C:\\Program Files", false); },
       kErrPathFileAccess},
      {"write read-only", [&] { files.set_read_only(kFile); }, [&] { files.write(kFile, "x"); },
       kErrPathFileAccess},
      {"append read-only", [&] { files.set_read_only(kFile); },
       [&] { files.append(kFile, "x"); }, kErrPathFileAccess},
      {"replace read-only", [&] { files.set_read_only(kFile); },
       [&] { files.replace(kFile, "x", Flush::kNo); }, kErrPathFileAccess},
      {"read read-only", [&] { files.set_read_only(kFile); }, [&] { files.read(kFile, false); },
       0},
      {"write hidden", [&] { files.set_hidden(kFile); }, [&] { files.write(kFile, "x"); },
       kErrPathFileAccess},
      {"append hidden", [&] { files.set_hidden(kFile); }, [&] { files.append(kFile, "x"); }, 0},
      {"read locked", [&] { files.lock(kFile); }, [&] { files.read(kFile, false); },
       kErrPermissionDenied},
      {"write locked", [&] { files.lock(kFile); }, [&] { files.write(kFile, "x"); },
       kErrPermissionDenied},
      {"replace locked", [&] { files.lock(kFile); }, [&] { files.replace(kFile, "x", Flush::kNo); },
       kErrPermissionDenied},
      {"bad name", [] {}, [&] { files.write("C:\\a?b.txt", "x"); }, kErrPathFileAccess},
      {"UNC path", [] {}, [&] { files.write("\\\\server\\share\\x", "x"); }, kErrPathFileAccess},
      {"disk fault", [&] { desktop.faults().fail("AppendFile", 1); },
       [&] { files.append(kFile, "x"); }, kErrDeviceIo},
      {"fault with a number", [&] { desktop.faults().fail("ReadFile", 1, false, 70); },
       [&] { files.read(kFile, false); }, kErrPermissionDenied},
  };
  for (const Row& row : rows) {
    files.put(kFile, "whole");
    row.scene();
    EXPECT_EQ(RaisedBy(row.call), row.expected) << row.name;
    if (row.expected != 0) {
      // This works for locked files too, so contents looks past the lock that made the call fail.
      // Rows expecting 0 are skipped because a successful append changes the text.
      EXPECT_EQ(files.contents(kFile), "whole") << row.name;
    }
    // Attributes and locks must not outlive their row: appending to a hidden file expects 0 and
    // would fail if an earlier read-only mark were still set.
    files.remove(kFile);
  }
}

TEST_F(FilesTest, ReadAppendAndNormalFiles) {
  // With true, a missing file is created and read as empty instead of raising an error.
  EXPECT_EQ(files.read("C:\\new.txt", true), "");
  EXPECT_TRUE(files.exists("C:\\new.txt")) << "created empty";
  files.append("C:\\kestavo.txt", "a\r\n");
  files.append("C:\\KESTAVO.TXT", "b\r\n");
  EXPECT_EQ(files.contents("C:\\kestavo.txt"), "a\r\nb\r\n");
  // The length is given because the first byte is a NUL, which would otherwise end the string at
  // once.
  files.write("C:\\kestavo.txt", std::string("\0\xff", 2));
  EXPECT_EQ(files.read("C:\\kestavo.txt", false), std::string("\0\xff", 2)) << "raw bytes";

  files.put("C:\\hidden.ini", "");
  files.set_hidden("C:\\hidden.ini");
  files.put("C:\\system.ini", "");
  files.set_system("C:\\system.ini");
  files.put("C:\\plain.ini", "");
  files.set_read_only("C:\\plain.ini");
  struct Row {
    const char* path;
    bool expected;
  };
  // A read-only file still counts as normal; hidden files, system files and folders do not.
  // Missing drives, missing folders and bad names answer false instead of raising an error.
  const Row rows[] = {
      {"C:\\PLAIN.INI", true},  {"C:\\hidden.ini", false}, {"C:\\system.ini", false},
      {"C:\\Program Files", false}, {"C:\\missing.ini", false}, {"C:\\No\\x.ini", false},
      {"Q:\\x.ini", false},     {"C:\\bad|name", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(files.normal_file_exists(row.path), row.expected) << row.path;
  }
  // plain.ini was found above, so the false comes from the fault. This call reports a fault
  // through its result and raises nothing.
  desktop.faults().fail("NormalFileExists", 1);
  EXPECT_FALSE(files.normal_file_exists("C:\\plain.ini"));
}

TEST_F(FilesTest, ReplaceKeepsTheOldFileWholeWhenThePowerGoes) {
  const std::string kFile = "C:\\Program Files\\Kestavo\\GPS.kml";
  files.put(kFile, "old fix");
  // The target is found without regard to case and keeps its old name, GPS.kml, even though the
  // caller wrote gps.KML.
  files.replace("c:\\program files\\kestavo\\gps.KML", "first fix", Flush::kNo);
  EXPECT_EQ(files.contents(kFile), "first fix");
  EXPECT_EQ(files.names("C:\\Program Files\\Kestavo"), (std::vector<std::string>{"GPS.kml"}));

  // The cut falls after the new text is written under its temporary name and before it takes the
  // old file's place, so both files exist afterwards.
  desktop.faults().fail("PowerCut", 1);
  EXPECT_THROW(files.replace(kFile, "second fix", Flush::kToDisk), PowerCut);
  EXPECT_EQ(files.contents(kFile), "first fix") << "the old file stands whole";
  EXPECT_EQ(files.contents("C:\\Program Files\\Kestavo\\" + SimFiles::temp_name("GPS.kml")),
            "second fix")
      << "the new one lies beside it";

  // The temporary file left by the power cut must not block the next replace of the same file.
  files.replace(kFile, "third fix", Flush::kNo);
  EXPECT_EQ(files.contents(kFile), "third fix");
  // Replace also works when there is no old file to swap out.
  files.replace("C:\\Program Files\\Kestavo\\Mode.kml", "new file", Flush::kNo);
  EXPECT_EQ(files.contents("C:\\Program Files\\Kestavo\\Mode.kml"), "new file");
  // The log keeps each path as the caller spelled it, not as it is on disk, and notes "flushed"
  // only for Flush::kToDisk.
  EXPECT_EQ(desktop.log().lines({"ReplaceFile"}),
            (std::vector<std::string>{
                R"(ReplaceFile("c:\program files\kestavo\gps.KML", "first fix"))",
                R"(ReplaceFile("C:\Program Files\Kestavo\GPS.kml", "second fix", flushed) = power cut)",
                R"(ReplaceFile("C:\Program Files\Kestavo\GPS.kml", "third fix"))",
                R"(ReplaceFile("C:\Program Files\Kestavo\Mode.kml", "new file"))",
            }));
}

TEST_F(FilesTest, CallsAreRecordedWithTheirFailures) {
  desktop.log().clear();
  files.append("C:\\kestavo.txt", "startge\r\n");
  // A failed call is logged as well, with its error number in place of a result.
  EXPECT_THROW(files.read("C:\\missing.txt", false), Failure);
  files.read("C:\\kestavo.txt", false);
  files.normal_file_exists("C:\\kestavo.txt");
  EXPECT_LINES(desktop.log().lines(Area::kFiles),
               (std::vector<std::string>{
                   R"(AppendFile("C:\kestavo.txt", "startge\r\n"))",
                   R"(ReadFile("C:\missing.txt", false) raises 53)",
                   R"(ReadFile("C:\kestavo.txt", false) = "startge\r\n")",
                   R"(NormalFileExists("C:\kestavo.txt") = true)",
               }));
}

TEST_F(FilesTest, FileHeldOpenByAReaderCannotBeReplacedButCanBeWritten) {
  const std::string kFolder = "C:\\Program Files\\Kestavo";
  const std::string kFile = kFolder + "\\GPS.kml";
  files.put(kFile, "old fix");
  files.hold_open(kFile);
  // Unlike a power cut, this failure cleans up after itself: the temporary file is gone when the
  // error reaches the caller.
  EXPECT_EQ(RaisedBy([&] { files.replace(kFile, "new fix", Flush::kNo); }), kErrFileAlreadyOpen);
  EXPECT_EQ(files.contents(kFile), "old fix");
  EXPECT_EQ(files.names(kFolder), (std::vector<std::string>{"GPS.kml"}))
      << "the new file is not left beside it";

  EXPECT_EQ(files.read(kFile, false), "old fix");
  // Writing and appending change the existing file in place and need no swap, so an open reader
  // does not stop them.
  files.write(kFile, "in place");
  files.append(kFile, "+");
  EXPECT_EQ(files.contents(kFile), "in place+");

  // Passing false releases the hold, after which the same replace succeeds.
  files.hold_open(kFile, false);
  files.replace(kFile, "replaced", Flush::kNo);
  EXPECT_EQ(files.contents(kFile), "replaced");
}

}  // namespace
}  // namespace kestavo::sim
