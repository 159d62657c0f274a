/*
 * Checks the fault switchboard that makes a chosen simulated call fail. A test arms a kind with
 * fail, and hit is then asked once per call: an empty optional lets the call proceed, and a number
 * makes it fail. Counting starts at arming and is separate for each kind.
 */
#include "platform/sim/faults.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kestavo::sim {
namespace {

// Which of five calls fail, as "ok"/"FAIL" marks.
std::string Pattern(Faults& faults, const char* kind) {
  std::string out;
  // The test is for a value, not for a nonzero number, since a hit may carry 0 and still be a
  // failure. Each pattern uses up five calls.
  for (int i = 0; i < 5; ++i) out += faults.hit(kind) ? 'F' : '.';
  return out;
}

TEST(FaultsTest, TransientAndPersistentFaultsCountFromArming) {
  struct Row {
    const char* name;
    int nth;
    bool persistent;
    const char* expected;
  };
  const Row rows[] = {
      {"first call once", 1, false, "F...."},
      {"third call once", 3, false, "..F.."},
      {"from the first on", 1, true, "FFFFF"},
      {"from the third on", 3, true, "..FFF"},
      {"beyond the calls", 9, false, "....."},
  };
  for (const Row& row : rows) {
    Faults faults;
    faults.hit("OpenClipboard");  // calls before arming do not count
    faults.fail("OpenClipboard", row.nth, row.persistent);
    EXPECT_EQ(Pattern(faults, "OpenClipboard"), row.expected) << row.name;
    EXPECT_EQ(Pattern(faults, "CloseClipboard"), ".....") << row.name << ": other kinds";
  }
}

TEST(FaultsTest, ErrorNumbersCountsAndDisarming) {
  Faults faults;
  // Persistent from the second call on: the first passes, the next two give 70, and failures
  // counts those two.
  faults.fail("ReadFile", 2, true, 70);
  EXPECT_EQ(faults.hit("ReadFile"), std::nullopt);
  EXPECT_EQ(faults.hit("ReadFile"), 70);
  EXPECT_EQ(faults.hit("ReadFile"), 70);
  EXPECT_EQ(faults.failures("ReadFile"), 2);
  faults.clear("ReadFile");
  EXPECT_EQ(faults.hit("ReadFile"), std::nullopt);
  faults.fail("Shell", 1);
  // Had the first arming survived, the first call below would fail.
  faults.fail("Shell", 2);  // re-arming replaces
  EXPECT_EQ(faults.hit("Shell"), std::nullopt);
  EXPECT_EQ(faults.hit("Shell"), 0) << "0: the kind's usual failure";
  faults.fail("Get", 1, true);
  faults.clear();
  EXPECT_EQ(faults.hit("Get"), std::nullopt);
  EXPECT_THROW(faults.fail("FindWindow", 1), std::invalid_argument) << "a typo, not a kind";
  // Calls are counted from 1, so 0 is rejected.
  EXPECT_THROW(faults.fail("Shell", 0), std::invalid_argument);
}

}  // namespace
}  // namespace kestavo::sim
