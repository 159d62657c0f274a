// GoogleTest support for comparing call logs.
//
//   EXPECT_LINES(desktop.log().lines(sim::Area::kWindows), kEmbedSequence);
//
// On a mismatch the message shows both expressions and a line diff of the whole
// sequences ("- " expected only, "+ " actual only).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/call_log.h"
#include "platform/sim/window_manager.h"

namespace kestavo::sim {

inline ::testing::AssertionResult SameLines(const char* actual_expr, const char* expected_expr,
                                            const std::vector<std::string>& actual,
                                            const std::vector<std::string>& expected) {
  const std::string diff = DiffLines(expected, actual);
  if (diff.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual_expr << " differs from " << expected_expr
                                       << " (- expected, + actual):\n"
                                       << diff;
}

inline void PrintTo(const Call& call, std::ostream* os) { *os << call.text(); }
inline void PrintTo(const Message& message, std::ostream* os) { *os << message.text(); }

}  // namespace kestavo::sim

#define EXPECT_LINES(actual, expected) \
  EXPECT_PRED_FORMAT2(::kestavo::sim::SameLines, actual, expected)
#define ASSERT_LINES(actual, expected) \
  ASSERT_PRED_FORMAT2(::kestavo::sim::SameLines, actual, expected)
