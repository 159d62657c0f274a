/*
 * Drives a simulated host form and its automation objects through named, late-bound calls, then
 * checks both the returned values and the lines those calls leave in a shared log. One test covers
 * members of the form and its picture box, the other covers creating objects by class name. The
 * tests also hold direct handles to the same objects, so a change made on one side must show on
 * the other.
 */
#include "sim_apps/host_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/expect_lines.h"
#include "support/raised_by.h"

namespace kestavo::sim {
namespace {

using testing_support::RaisedBy;

class HostObjectsTest : public ::testing::Test {
 protected:
  // Both are handed to automation, so they are declared before it: members are built in this order
  // and destroyed in reverse.
  CallLog log;
  Faults faults;
  SimAutomation automation{log, faults};
};

TEST_F(HostObjectsTest, TheHostFormHandsOutItsPictureBox) {
  auto form = MakeForm(automation);
  auto box = form->add_picture(5, 1004);
  form->set("Tag", "GE");
  // The expected log starts with this call, because add_picture and set leave no line there;
  // neither does box->value further down.
  const Value pic = form->call("pic", {Value(std::int16_t{5})});
  ASSERT_TRUE(pic.is_object());
  EXPECT_EQ(pic.object(), box);
  EXPECT_EQ(pic.object()->get("hwnd"), Value(std::int32_t{1004}));
  pic.object()->put("Visible", true);
  EXPECT_EQ(box->value("Visible"), Value(true));
  EXPECT_EQ(form->get("Tag"), Value("GE"));
  EXPECT_EQ(form->get("appwindow"), Value(""));
  // No picture has index 3, so this raises 9, while the string "5" raises 13 instead of being
  // converted to the valid index 5.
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

TEST_F(HostObjectsTest, CreateObjectMakesRegisteredClassesOnly) {
  EXPECT_EQ(RaisedBy([&] { automation.create("Drivolan.SDK"); }), kErrCantCreateObject);
  auto sdk = InstallSdk(automation);
  auto gps = InstallGps(automation);
  sdk->answer("=$ISUNITS$", true);
  // Class names match without regard to case. The log keeps the caller's spelling but shows the
  // object under its registered name.
  const ObjectRef made = automation.create("drivolan.sdk");
  EXPECT_EQ(made, sdk);
  EXPECT_EQ(made->call("getinfo", {Value("=$ISUNITS$")}), Value(true));
  // A query without a prepared answer gives an empty string instead of an error, and is still
  // recorded in queries().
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
  // Set after source was created, yet seen through it: both handles refer to one object.
  gps->set("valid", Value::null());
  EXPECT_TRUE(source->get("valid").is_null());
  EXPECT_EQ(automation.created("Drivolan.GPS"), 1);

  // The class is still registered here, so the 429 below comes from this injected fault.
  faults.fail("CreateObject", 1);
  EXPECT_EQ(RaisedBy([&] { automation.create("Drivolan.GPS"); }), kErrCantCreateObject);
  automation.unregister("Drivolan.GPS");
  EXPECT_EQ(RaisedBy([&] { automation.create("Drivolan.GPS"); }), kErrCantCreateObject);
  EXPECT_EQ(log.lines({"CreateObject"}).front(), R"(CreateObject("Drivolan.SDK") raises 429)");
  EXPECT_EQ(log.lines({"CreateObject"})[1], R"(CreateObject("drivolan.sdk") = <Drivolan.SDK>)");
}

}  // namespace
}  // namespace kestavo::sim
