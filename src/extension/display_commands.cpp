// Display commands: tilt.
#include "core/numbers.h"
#include "extension/commands.h"

namespace kestavo::commands {

namespace {

constexpr std::int16_t kMinTilt = 0;
constexpr std::int16_t kMaxTilt = 80;

void ClampTilt(SharedState& s) {
  if (s.Tilt < kMinTilt) s.Tilt = kMinTilt;
  if (s.Tilt > kMaxTilt) s.Tilt = kMaxTilt;
}

}  // namespace

void GeSetTilt(Command& c) {
  SharedState& s = c.ctx.state;
  c.steps.run([&] { s.Tilt = c.int16_arg(1); });
  c.steps.run([&] { ClampTilt(s); });
}

void GeAddTilt(Command& c) {
  SharedState& s = c.ctx.state;
  // The sum is taken as a real number and only then rounded, half to even.
  c.steps.run([&] { s.Tilt = ToInt16(s.Tilt + c.number_arg(1)); });
  c.steps.run([&] { ClampTilt(s); });
}

}  // namespace kestavo::commands
