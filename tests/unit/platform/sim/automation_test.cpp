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
  EXPECT_EQ(received, std::vector<Value>{Value(true)});
  object->call("Run", {Value(std::int16_t{5}), Value::null()});
  EXPECT_EQ(received, (std::vector<Value>{Value(std::int16_t{5}), Value::null()}));
  EXPECT_EQ(calls, 2);

  object->fail_member("Stored", kErrTypeMismatch);
  EXPECT_EQ(RaisedBy([&] { object->get("Stored"); }), kErrTypeMismatch);
  faults.fail("Put", 1);
  EXPECT_EQ(RaisedBy([&] { object->put("Sink", 1.0); }), kErrNoSuchMember);
  faults.fail("Get", 1, false, 91);
  EXPECT_EQ(RaisedBy([&] { object->get("Computed"); }), kErrObjectNotSet);
}

TEST_F(AutomationTest, TheHostFormHandsOutItsPictureBox) {
  auto form = automation.make_form();
  auto box = form->add_picture(5, 1004);
  form->set("Tag", "GE");
  const Value pic = form->call("pic", {Value(std::int16_t{5})});
  ASSERT_TRUE(pic.is_object());
  EXPECT_EQ(pic.object(), box);
  EXPECT_EQ(pic.object()->get("hwnd"), Value(std::int32_t{1004}));
  pic.object()->put("Visible", true);
  EXPECT_EQ(box->value("Visible"), Value(true));
  EXPECT_EQ(form->get("Tag"), Value("GE"));
  EXPECT_EQ(form->get("appwindow"), Value(""));
  EXPECT_EQ(RaisedBy([&] { form->call("pic", {Value(std::int16_t{3})}); }), kErrSubscript);
  EXPECT_EQ(RaisedBy([&] { form->call("pic", {Value("5")}); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedBy([&] { form->get("hwnd"); }), kErrNoSuchMember);
  EXPECT_LINES(log.lines(), (std::vector<std::string>{
                                "Call(form, \"pic\", 5) = <pic(5)>",
                                "Get(pic(5), \"hwnd\") = 1004&",
                                "Put(pic(5), \"Visible\", True)",
                                "Get(form, \"Tag\") = \"GE\"",
                                "Get(form, \"appwindow\") = \"\"",
                                "Call(form, \"pic\", 3) raises 9",
                                "Call(form, \"pic\", \"5\") raises 13",
                                "Get(form, \"hwnd\") raises 438",
                            }));
}

TEST_F(AutomationTest, CreateObjectMakesRegisteredClassesOnly) {
  EXPECT_EQ(RaisedBy([&] { automation.create("Drivolan.SDK"); }), kErrCantCreateObject);
  auto sdk = automation.install_sdk();
  auto gps = automation.install_gps();
  sdk->answer("=$ISUNITS$", true);
  const ObjectRef made = automation.create("drivolan.sdk");
  EXPECT_EQ(made, sdk);
  EXPECT_EQ(made->call("getinfo", {Value("=$ISUNITS$")}), Value(true));
  EXPECT_EQ(made->call("getinfo", {Value("=$OTHER$")}), Value(""));
  EXPECT_EQ(sdk->queries(), (std::vector<std::string>{"=$ISUNITS$", "=$OTHER$"}));

  gps->set_fix(48.5, -11.25, 500.0, 30.0, 270.0, 7, false);
  const ObjectRef source = automation.create("Drivolan.GPS");
  EXPECT_EQ(source->get("valid"), Value(false));
  EXPECT_EQ(source->get("Lat"), Value(48.5));
  EXPECT_EQ(source->get("Lon"), Value(-11.25));
  EXPECT_EQ(source->get("Alt"), Value(500.0));
  EXPECT_EQ(source->get("speed"), Value(30.0));
  EXPECT_EQ(source->get("Hdg"), Value(270.0));
  EXPECT_EQ(source->get("Sats"), Value(std::int16_t{7}));
  gps->set("valid", Value::null());
  EXPECT_TRUE(source->get("valid").is_null());
  EXPECT_EQ(automation.created("Drivolan.GPS"), 1);

  faults.fail("CreateObject", 1);
  EXPECT_EQ(RaisedBy([&] { automation.create("Drivolan.GPS"); }), kErrCantCreateObject);
  automation.unregister("Drivolan.GPS");
  EXPECT_EQ(RaisedBy([&] { automation.create("Drivolan.GPS"); }), kErrCantCreateObject);
  EXPECT_EQ(log.lines({"CreateObject"}).front(), R"(CreateObject("Drivolan.SDK") raises 429)");
  EXPECT_EQ(log.lines({"CreateObject"})[1], R"(CreateObject("drivolan.sdk") = <Drivolan.SDK>)");
}

TEST(AutomationLifetimeTest, ObjectsMayOutliveTheDesktop) {
  SimObjectRef survivor;
  {
    CallLog log;
    Faults faults;
    SimAutomation automation{log, faults};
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
