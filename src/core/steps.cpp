/*
 * Turns the exception in flight into a remembered number and description, the newest replacing the
 * last.
 */
#include "core/steps.h"

namespace kestavo {

std::string Steps::error_line() const {
  return "err=" + std::to_string(number_) + " " + description_;
}

void Steps::remember() noexcept {
  const Failure failure = FailureInFlight();
  number_ = failure.number();
  description_ = failure.description();
}

}  // namespace kestavo
