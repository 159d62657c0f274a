// Whole-file operations: names without regard to case, the Failure numbers, read-only,
// locked and held-open files, and replacement.
#include <cstdlib>
#include <functional>

#include "platform/failure.h"
#include "support/raised_by.h"
#include "contract/contract_desktop.h"

namespace kestavo::contract {
namespace {

using testing_support::RaisedBy;

// Checks the platform's Files calls against a desktop that prepares files and inspects them by its
// own calls, so a result is not judged only by the code that produced it. A test puts files in the
// desktop's folder, changes their state (locked, held open, read-only, hidden), calls Files and
// compares either the text or the Failure number that RaisedBy hands back. Several tests end by
// listing the folder, which shows that a failed or finished call left no extra file there. States
// set on a file are undone before the test goes on to use it normally.
class FilesContract : public ContractTest {
 protected:
  Files& files() { return platform().files; }
  // The name may hold a subfolder of its own, as in "no such folder\\x.txt"; nothing here checks
  // that it exists.
  std::string at(const std::string& name) { return desktop().folder() + "\\" + name; }

};

TEST_P(FilesContract, WriteAppendReadRoundTrip) {
  const std::string path = at("out.txt");
  files().write(path, "first line\r\n");
  files().append(path, "second\r\n");
  EXPECT_EQ(files().read(path, false), "first line\r\nsecond\r\n");
  files().write(path, "x");
  EXPECT_EQ(desktop().contents(path), "x") << "write empties the file";
  files().append(at("new.log"), "made");
  EXPECT_EQ(desktop().contents(at("new.log")), "made");
}

// Each call spells the name differently, yet the folder must end with one entry that still reads
// "Net.kml". That holds even after replace, which puts new content in place under the name
// "NET.kml".
TEST_P(FilesContract, NamesIgnoreCaseAndKeepTheirCase) {
  desktop().put_file(at("Net.kml"), "old");
  EXPECT_EQ(files().read(at("NET.KML"), false), "old");
  files().write(at("net.KML"), "new");
  files().replace(at("NET.kml"), "newer", Flush::kNo);
  EXPECT_EQ(desktop().names(desktop().folder()), (std::vector<std::string>{"Net.kml"}));
  EXPECT_EQ(desktop().contents(at("Net.kml")), "newer");
}

// The second argument of read decides what a missing file means: false raises, true creates the
// file empty and returns "".
TEST_P(FilesContract, ReadOfMissingFile) {
  EXPECT_EQ(RaisedBy([&] { files().read(at("missing.txt"), false); }), kErrFileNotFound);
  EXPECT_EQ(files().read(at("created.txt"), true), "");
  EXPECT_EQ(desktop().contents(at("created.txt")), "") << "created empty";
}

TEST_P(FilesContract, FailureNumbers) {
  desktop().put_file(at("locked.txt"), "L");
  desktop().lock(at("locked.txt"), true);
  const std::string folder = desktop().folder();
  // Here the folder is missing, not just the file, so even read with true cannot create it and
  // must raise kErrPathNotFound.
  const std::string no_folder = at("no such folder\\x.txt");
  struct Row {
    const char* what;
    // Held as a function so that building the table runs nothing; each call happens inside
    // RaisedBy in the loop below. The captured strings are declared before the table and outlive
    // it.
    std::function<void()> call;
    int number;
  };
  const Row rows[] = {
      {"read in a missing folder", [&] { files().read(no_folder, true); }, kErrPathNotFound},
      {"write in a missing folder", [&] { files().write(no_folder, "x"); }, kErrPathNotFound},
      {"replace in a missing folder", [&] { files().replace(no_folder, "x", Flush::kNo); },
       kErrPathNotFound},
      {"read a folder", [&] { files().read(folder, false); }, kErrPathFileAccess},
      {"write a folder", [&] { files().write(folder, "x"); }, kErrPathFileAccess},
      {"replace a folder", [&] { files().replace(folder, "x", Flush::kNo); }, kErrPathFileAccess},
      {"read locked", [&] { files().read(at("locked.txt"), false); }, kErrPermissionDenied},
      {"write locked", [&] { files().write(at("locked.txt"), "x"); }, kErrPermissionDenied},
      {"append locked", [&] { files().append(at("locked.txt"), "x"); }, kErrPermissionDenied},
      {"replace locked", [&] { files().replace(at("locked.txt"), "x", Flush::kToDisk); },
       kErrPermissionDenied},
      {"bad name", [&] { files().write(at("a?b.txt"), "x"); }, kErrPathFileAccess},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RaisedBy(row.call), row.number) << row.what;
  }
  // The lock is lifted before the content is compared, so the check reads an ordinary file. "L"
  // shows that none of the refused calls emptied or extended it.
  desktop().lock(at("locked.txt"), false);
  EXPECT_EQ(desktop().contents(at("locked.txt")), "L");
  // The bad name, the missing folder and the failed replaces must all have added nothing to the
  // folder.
  EXPECT_EQ(desktop().names(folder), (std::vector<std::string>{"locked.txt"}))
      << "no file left behind";
}

// A read-only file gives kErrPathFileAccess, while a locked one gives kErrPermissionDenied;
// callers can tell the two apart by number.
TEST_P(FilesContract, ReadOnlyFilesAreReadButNotWritten) {
  const std::string path = at("readonly.txt");
  desktop().put_file(path, "R");
  // A false result means the attribute does not stop writes here. It is cleared again before the
  // skip, since Windows refuses to delete a read-only file.
  if (!desktop().set_read_only(path, true)) {
    desktop().set_read_only(path, false);
    GTEST_SKIP() << "this desktop does not enforce read-only files (Wine run as root)";
  }
  // These are EXPECT, not ASSERT, so a mismatch does not leave the test before the attribute is
  // cleared further down.
  EXPECT_EQ(RaisedBy([&] { files().write(path, "x"); }), kErrPathFileAccess) << "write";
  EXPECT_EQ(RaisedBy([&] { files().append(path, "x"); }), kErrPathFileAccess) << "append";
  EXPECT_EQ(RaisedBy([&] { files().replace(path, "x", Flush::kNo); }), kErrPathFileAccess)
      << "replace";
  EXPECT_EQ(files().read(path, false), "R");
  desktop().set_read_only(path, false);
  EXPECT_EQ(desktop().contents(path), "R");
  EXPECT_EQ(desktop().names(desktop().folder()), (std::vector<std::string>{"readonly.txt"}));
}

TEST_P(FilesContract, ReplacePutsTheNewFileInPlace) {
  // A reader sees the same whether or not the file is forced to the disk.
  for (const Flush flush : {Flush::kNo, Flush::kToDisk}) {
    // A name of its own for each pass makes the first replace of the pass meet a missing file and
    // the second an existing one.
    const std::string name = flush == Flush::kNo ? "GPS.KML" : "myplaces.kml";
    files().replace(at(name), "first", flush);
    EXPECT_EQ(desktop().contents(at(name)), "first") << name << " made when missing";
    files().replace(at(name), "second, longer", flush);
    EXPECT_EQ(desktop().contents(at(name)), "second, longer") << name;
  }
  EXPECT_EQ(desktop().names(desktop().folder()),
            (std::vector<std::string>{"GPS.KML", "myplaces.kml"}));
}

// The held handle refuses delete sharing, which replacing the file needs but reading or writing in
// place does not. So replace fails with kErrFileAlreadyOpen while read, write and append still
// work, and replace succeeds once the handle is released.
TEST_P(FilesContract, AReaderWithoutDeleteSharingStopsOnlyTheReplace) {
  desktop().put_file(at("GPS.KML"), "old");
  desktop().hold_open(at("GPS.KML"), true);
  EXPECT_EQ(files().read(at("GPS.KML"), false), "old");
  EXPECT_EQ(RaisedBy([&] { files().replace(at("GPS.KML"), "new", Flush::kNo); }),
            kErrFileAlreadyOpen);
  EXPECT_EQ(desktop().contents(at("GPS.KML")), "old");
  EXPECT_EQ(desktop().names(desktop().folder()), (std::vector<std::string>{"GPS.KML"}))
      << "no new file left beside it";
  // Still held open at this point: write and append change the existing file instead of putting
  // another in its place.
  files().write(at("GPS.KML"), "in place");
  files().append(at("GPS.KML"), "+");
  EXPECT_EQ(desktop().contents(at("GPS.KML")), "in place+");
  desktop().hold_open(at("GPS.KML"), false);
  files().replace(at("GPS.KML"), "new", Flush::kNo);
  EXPECT_EQ(desktop().contents(at("GPS.KML")), "new");
}

// An empty file counts as existing, but a folder, a hidden file and a path through a missing
// folder give false without raising.
TEST_P(FilesContract, NormalFileExists) {
  desktop().put_file(at("plain.txt"), "");
  EXPECT_TRUE(files().normal_file_exists(at("plain.txt")));
  EXPECT_TRUE(files().normal_file_exists(at("PLAIN.TXT")));
  EXPECT_FALSE(files().normal_file_exists(at("missing.txt")));
  EXPECT_FALSE(files().normal_file_exists(desktop().folder()));
  EXPECT_FALSE(files().normal_file_exists(at("no folder\\x.txt")));
  desktop().put_file(at("hidden.txt"), "");
  // Skipping here comes after the checks on plain files, which have already run and can still fail
  // the test.
  if (!desktop().set_hidden(at("hidden.txt"))) GTEST_SKIP() << "no hidden files here";
  EXPECT_FALSE(files().normal_file_exists(at("hidden.txt")));
  // Windows refuses CREATE_ALWAYS over a hidden file; Wine overwrites it.
  if (!(on_win32() && std::getenv("KESTAVO_WINE"))) {
    EXPECT_EQ(RaisedBy([&] { files().write(at("hidden.txt"), "x"); }), kErrPathFileAccess)
        << "CREATE_ALWAYS over a hidden file";
  }
}

TEST_P(FilesContract, ExtensionFolderIsAFolderWithoutTrailingBackslash) {
  const std::string folder = files().extension_folder();
  // ASSERT, because the next line indexes the second character. Three is the length of a bare root
  // such as "C:\\".
  ASSERT_GE(folder.size(), 3u);
  EXPECT_EQ(folder[1], ':');
  // A root of three characters keeps its backslash, as "C:" alone would name the drive's current
  // folder. Anything longer must end without one.
  if (folder.size() > 3) {
    EXPECT_NE(folder.back(), '\\') << folder;
  }
  EXPECT_TRUE(desktop().folder_exists(folder)) << folder;
}

KESTAVO_CONTRACT_SUITE(FilesContract);

}  // namespace
}  // namespace kestavo::contract
