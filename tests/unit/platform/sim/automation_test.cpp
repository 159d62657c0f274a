/*
 * Checks simulated automation objects whose members a test registers by hand as properties,
 * getters, methods and setters. Each get, put or call is resolved against that table, and failures
 * are compared as error numbers through RaisedBy, which yields 0 when nothing is raised. An object
 * stays tied to the log and faults its SimAutomation was built from, so a fault armed later still
 * reaches it. The last test pins how values print as text.
 */
#include "platform/sim/automation.h"

#include <gtest/gtest.h>

#include "support/raised_by.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/expect_lines.h"

namespace kestavo::sim {
namespace {

using testing_support::RaisedBy;

class AutomationTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, and automation is constructed from the log and the
  // faults, so both have to come before it.
  CallLog log;
  Faults faults;
  SimAutomation automation{log, faults};
};

TEST_F(AutomationTest, MembersFromTheTableAndMissingMembersRaise438) {
  auto object = automation.make_object("thing");
  int calls = 0;
  std::vector<Value> received;
  object->property("Stored", 1.5)
      .getter("Computed", [] { return Value(std::int32_t{7}); })
      .method("Run", [&](const std::vector<Value>& args) {
        ++calls;
        received = args;
        return Value("ran");
      })
      .setter("Sink", [&](const Value& v) { received = {v}; });
  struct Row {
    const char* name;
    std::function<void()> access;
    int expected;
  };
  // The rows share one object and run in order. "put stored" replaces 1.5 with "x", so the reads
  // that expect 1.5 have to stand before it.
  const std::vector<Row> rows = {
      {"get stored", [&] { EXPECT_EQ(object->get("Stored"), Value(1.5)); }, 0},
      {"get ignores case", [&] { EXPECT_EQ(object->get("sTORED"), Value(1.5)); }, 0},
      {"put stored", [&] { object->put("stored", "x"); }, 0},
      {"getter", [&] { EXPECT_EQ(object->get("Computed"), Value(std::int32_t{7})); }, 0},
      {"call of a getter without arguments",
       [&] { EXPECT_EQ(object->call("Computed", {}), Value(std::int32_t{7})); }, 0},
      {"get of a method", [&] { EXPECT_EQ(object->get("Run"), Value("ran")); }, 0},
      {"setter", [&] { object->put("Sink", true); }, 0},
      {"missing get", [&] { object->get("Nope"); }, kErrNoSuchMember},
      {"missing call", [&] { object->call("Nope", {Value(std::int16_t{1})}); }, kErrNoSuchMember},
      {"missing put", [&] { object->put("Nope", 1.0); }, kErrNoSuchMember},
      {"put on a getter", [&] { object->put("Computed", 1.0); }, kErrNoSuchMember},
      {"arguments to a property", [&] { object->call("Stored", {Value(1.0)}); },
       kErrNoSuchMember},
  };
  for (const Row& row : rows) EXPECT_EQ(RaisedBy(row.access), row.expected) << row.name;
  EXPECT_EQ(object->value("Stored"), Value("x"));
  // Getting Run left received empty, and the later setter row then stored the single value true.
  EXPECT_EQ(received, std::vector<Value>{Value(true)});
  object->call("Run", {Value(std::int16_t{5}), Value::null()});
  EXPECT_EQ(received, (std::vector<Value>{Value(std::int16_t{5}), Value::null()}));
  // One run came from getting Run like a property, the other from the explicit call above.
  EXPECT_EQ(calls, 2);

  object->fail_member("Stored", kErrTypeMismatch);
  EXPECT_EQ(RaisedBy([&] { object->get("Stored"); }), kErrTypeMismatch);
  faults.fail("Put", 1);
  // Sink has a working setter, so this error comes from the armed fault alone.
  EXPECT_EQ(RaisedBy([&] { object->put("Sink", 1.0); }), kErrNoSuchMember);
  faults.fail("Get", 1, false, 91);
  EXPECT_EQ(RaisedBy([&] { object->get("Computed"); }), kErrObjectNotSet);
}

TEST(AutomationLifetimeTest, ObjectsMayOutliveTheDesktop) {
  SimObjectRef survivor;
  {
    CallLog log;
    Faults faults;
    SimAutomation automation{log, faults};
    // The object is held past the end of this scope, where the log, faults and automation are
    // destroyed, so it must cope without them.
    survivor = automation.make_object("gps");
    survivor->property("valid", true);
  }
  EXPECT_EQ(survivor->get("valid"), Value(true)) << "works, records nothing";
}

TEST(ValueTextTest, ValuesPrintAsTheRuntimeWritesThem) {
  struct Row {
    Value value;
    const char* expected;
  };
  // Suffixes separate the number types: a 16-bit -5 prints bare, a 32-bit 70000 gains &, and a
  // double 48.5 gains #.
  const Row rows[] = {
      {Value(), "Empty"},
      {Value::null(), "Null"},
      {Value(false), "False"},
      {Value(std::int16_t{-5}), "-5"},
      {Value(std::int32_t{70000}), "70000&"},
      {Value(48.5), "48.5#"},
      {Value("a\"b"), R"("a\"b")"},
      {Value(ObjectRef()), "Nothing"},
  };
  for (const Row& row : rows) EXPECT_EQ(ValueText(row.value), row.expected);
}

}  // namespace
}  // namespace kestavo::sim
