#include "core/steps.h"

namespace kestavo {

std::string Steps::error_line() const {
  return "err=" + std::to_string(number_) + " " + description_;
}

void Steps::remember() noexcept {
  try {
    throw;
  } catch (const Failure& f) {
    number_ = f.number();
    description_ = f.description();
  } catch (const std::bad_alloc&) {
    number_ = kErrOutOfMemory;
    description_ = ErrorDescription(kErrOutOfMemory);
  } catch (...) {
    number_ = kErrInternal;
    description_ = "Internal error";
  }
}

}  // namespace kestavo
