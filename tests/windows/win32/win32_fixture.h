// What the tests of the Windows side give the core besides the real platform: no
// host classes, and the host's GPS object with one fix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/failure.h"

namespace kestavo::testing_support {

class NoAutomation final : public Automation {
 public:
  ObjectRef create(const std::string&) override { throw Failure(kErrCantCreateObject); }
};

// A fix as a receiver gives it: the latitude with the minutes' decimals, whose text
// (48.1373016666667) is too long for a string's own space; the others are short.
class Fix final : public Object {
 public:
  Value get(const std::string& member) override {
    if (member == "Lat") return Value(48.13730166666667);
    if (member == "Lon") return Value(11.5756);
    if (member == "Alt") return Value(519.0);
    if (member == "speed") return Value(10.0);
    if (member == "Hdg") return Value(230.5);
    if (member == "Sats") return Value(std::int16_t{8});
    throw Failure(kErrNoSuchMember);
  }
  Value call(const std::string&, const std::vector<Value>&) override {
    throw Failure(kErrNoSuchMember);
  }
  void put(const std::string&, const Value&) override { throw Failure(kErrNoSuchMember); }
};

}  // namespace kestavo::testing_support
