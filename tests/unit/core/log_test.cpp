/*
 * Runs WriteLog against the simulated desktop's files and compares the log byte for byte. The
 * cases cover a new file, an existing one, unusual bytes and a file that refuses writing.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include "platform/sim/desktop.h"

namespace kestavo {
namespace {

class LogTest : public ::testing::Test {
 protected:
  sim::Desktop desktop;
  // Bound to `desktop`, so it must be declared after it.
  Files& files = desktop.files();
};

TEST_F(LogTest, FirstEntryCreatesTheFileAndEntriesFollowInOrder) {
  ASSERT_FALSE(desktop.files().exists(kLogPath));
  WriteLog(files, "a");
  WriteLog(files, "");
  WriteLog(files, "\r\nInitialize b");
  // Each entry gets one line end, so the empty entry leaves a bare "\r\n" and the third keeps its
  // own leading one.
  EXPECT_EQ(desktop.files().contents(kLogPath), "a\r\n\r\n\r\nInitialize b\r\n");
}

TEST_F(LogTest, EntriesAreAppendedToWhatEarlierRunsLeft) {
  desktop.files().put(kLogPath, "old run\r\n");
  WriteLog(files, "new run");
  EXPECT_EQ(desktop.files().contents(kLogPath), "old run\r\nnew run\r\n");
}

TEST_F(LogTest, BytesPassUnchanged) {
  // The length is passed because the NUL would otherwise end the text.
  const std::string text("\xE4\xF6\xFC tab\there \0nul", 16);
  WriteLog(files, text);
  EXPECT_EQ(desktop.files().contents(kLogPath), text + "\r\n");
}

TEST_F(LogTest, UnwritableLogRaisesAndWritesNothing) {
  struct Row {
    const char* name;
    void (*prepare)(sim::SimFiles&);
  };
  const Row rows[] = {
      {"locked by another program", [](sim::SimFiles& f) { f.lock(kLogPath); }},
      {"read-only", [](sim::SimFiles& f) { f.set_read_only(kLogPath); }},
  };
  for (const Row& row : rows) {
    // A fresh desktop for each row keeps one obstacle from leaking into the next.
    sim::Desktop d;
    d.files().put(kLogPath, "before\r\n");
    row.prepare(d.files());
    Files& f = d.files();
    EXPECT_THROW(WriteLog(f, "lost"), Failure) << row.name;
    // Both obstacles are lifted whichever the row set, so that the file can be read and written
    // again.
    d.files().lock(kLogPath, false);
    d.files().set_read_only(kLogPath, false);
    EXPECT_EQ(d.files().contents(kLogPath), "before\r\n") << row.name;
    // Nothing stays open: the next entry goes through.
    WriteLog(f, "next");
    EXPECT_EQ(d.files().contents(kLogPath), "before\r\nnext\r\n") << row.name;
  }
}

}  // namespace
}  // namespace kestavo
