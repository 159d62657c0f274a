// The Failure number that a call raises, for tables of failing calls.
#pragma once

#include "platform/failure.h"

namespace kestavo::testing_support {

// The number of the Failure that `body` raises, 0 when it raises none.
template <typename Body>
int RaisedBy(Body&& body) {
  try {
    body();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace kestavo::testing_support
