/*
 * Checks how a Report turns the verdicts added to it into an exit status and into the text that is
 * read.
 */
#include "check/report.h"

#include <gtest/gtest.h>

namespace kestavo::check {
namespace {

TEST(ReportTest, TheWorstVerdictGivesTheExitStatus) {
  Report clean(nullptr);
  clean.add(Verdict::kOk, "log", "writable");
  EXPECT_EQ(clean.exit_status(), 0);

  Report warned(nullptr);
  warned.add(Verdict::kOk, "log", "writable");
  warned.add(Verdict::kWarning, "Places", "twice", "delete one");
  EXPECT_EQ(warned.exit_status(), 1);

  // The failure comes first and milder verdicts follow, so neither the last verdict nor a sum of
  // them would give 2.
  Report failed(nullptr);
  failed.add(Verdict::kFailed, "log", "not writable", "grant");
  failed.add(Verdict::kWarning, "Places", "twice", "delete one");
  failed.add(Verdict::kOk, "Google Earth", "there");
  EXPECT_EQ(failed.exit_status(), 2);
}

TEST(ReportTest, EachLineEndsInCrLfAndAdviceFollowsOnlyWhatIsNotOk) {
  Report report(nullptr);
  report.say("kestavo-check");
  report.add(Verdict::kOk, "log", "writable", "never shown");
  report.add(Verdict::kFailed, "widget X", "missing at step 2", "post this report");
  report.detail("there: class \"QWidget\"");
  report.add(Verdict::kWarning, "Places", "twice", "delete one");
  report.finish();
  // Verdicts are padded to nine columns, and advice and details are indented by the same nine. The
  // lines from say and detail are not counted, which leaves three checks.
  EXPECT_EQ(report.text(),
            "kestavo-check\r\n"
            "ok       log: writable\r\n"
            "FAILED   widget X: missing at step 2\r\n"
            "         what to do: post this report\r\n"
            "         there: class \"QWidget\"\r\n"
            "warning  Places: twice\r\n"
            "         what to do: delete one\r\n"
            "3 checks: 1 ok, 1 warning, 1 failed\r\n");
}

}  // namespace
}  // namespace kestavo::check
