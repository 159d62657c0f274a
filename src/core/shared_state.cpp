#include "core/shared_state.h"

namespace kestavo {

SharedState& SharedState::Process() {
  // Made on first use and never destroyed: the host may release its last extension
  // object while static destructors run.
  static SharedState* const state = new SharedState();
  return *state;
}

}  // namespace kestavo
