// The "continue after error" policy.
//
// A procedure with this policy runs each statement through one Steps object: a step
// that raises is abandoned where it failed, the failure is remembered, and the next
// step runs. A failing condition counts as passed, so the steps it guards run.
// Procedures without error handling of their own simply let Failure propagate.
#pragma once

#include <string>
#include <utility>

#include "platform/failure.h"

namespace kestavo {

class Steps {
 public:
  // Runs one step; a failure inside it is remembered and swallowed.
  template <class F>
  void run(F&& step) {
    try {
      std::forward<F>(step)();
    } catch (...) {
      remember();
    }
  }

  // Tests a condition; a failure while testing counts as true.
  template <class F>
  bool test(F&& condition) {
    try {
      return static_cast<bool>(std::forward<F>(condition)());
    } catch (...) {
      remember();
      return true;
    }
  }

  // "err=" and the number, a blank and the description of the last failure not
  // cleared; "err=0 " when there is none.
  std::string error_line() const;
  int number() const { return number_; }
  const std::string& description() const { return description_; }
  bool failed() const { return number_ != 0; }
  void clear() {
    number_ = 0;
    description_.clear();
  }

 private:
  // Records the exception in flight. Faults that are not Failures (out of memory, a
  // bug) are recorded too: this policy never lets anything escape.
  void remember() noexcept;

  int number_ = 0;
  std::string description_;
};

}  // namespace kestavo
