/*
 * Runs small lambdas through Steps, which executes each at once and catches what it throws, so a
 * failing step ends early and the caller carries on. The object keeps the latest failure for
 * number() and error_line(): a later success leaves it in place, a later failure replaces it, and
 * clear() resets it to 0.
 */
#include "core/steps.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace kestavo {
namespace {

TEST(StepsTest, CleanRunReportsErrorZeroAndABlank) {
  Steps steps;
  int ran = 0;
  steps.run([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(steps.failed());
  EXPECT_EQ(steps.error_line(), "err=0 ");
}

TEST(StepsTest, FailingStepIsAbandonedAndTheNextRuns) {
  Steps steps;
  std::vector<int> order;
  steps.run([&] {
    order.push_back(1);
    throw Failure(kErrFileNotFound);
    order.push_back(99);  // never reached
  });
  steps.run([&] { order.push_back(2); });
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(steps.error_line(), "err=53 File not found");
}

TEST(StepsTest, FailureStaysReportedUntilClearedOrReplaced) {
  Steps steps;
  steps.run([] { throw Failure(kErrOverflow); });
  steps.run([] {});
  EXPECT_EQ(steps.error_line(), "err=6 Overflow");
  steps.run([] { throw Failure(kErrNoSuchMember); });
  EXPECT_EQ(steps.error_line(), "err=438 Object doesn't support this property or method");
  steps.clear();
  EXPECT_EQ(steps.error_line(), "err=0 ");
}

TEST(StepsTest, FailingConditionCountsAsPassed) {
  Steps steps;
  // The condition throws before it has an answer, so the true comes from test() itself.
  EXPECT_TRUE(steps.test([]() -> bool { throw Failure(kErrSubscript); }));
  EXPECT_EQ(steps.number(), kErrSubscript);
  EXPECT_FALSE(steps.test([] { return false; }));
  EXPECT_TRUE(steps.test([] { return true; }));
}

TEST(StepsTest, FaultsThatAreNotFailuresNeverEscape) {
  Steps steps;
  steps.run([] { throw std::bad_alloc(); });
  EXPECT_EQ(steps.error_line(), "err=7 Out of memory");
  steps.run([] { throw std::logic_error("bug"); });
  EXPECT_EQ(steps.number(), kErrInternal);
  // An int does not derive from std::exception, so a handler for that base class alone would let
  // it escape.
  steps.run([] { throw 42; });
  EXPECT_EQ(steps.number(), kErrInternal);
}

}  // namespace
}  // namespace kestavo
