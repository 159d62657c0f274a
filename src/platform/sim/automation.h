// Host automation objects on the simulated desktop: objects built from a table of
// members and the classes that CreateObject can make. The Drivolan host's own
// objects (its form, SDK and GPS) are in sim_apps/host_objects.h.
//
// Member names compare without regard to case, as IDispatch names do. A member may be
// a stored property (get reads it, put replaces it), or have its own getter, method
// and setter. get() of a member that has only a method calls it without arguments;
// call() without arguments of a member that has only a getter reads it. Anything else
// that the table lacks raises 438. Every access is recorded:
//   Get(form, "Tag") = "GE"
//   Call(form, "pic", 5) = <pic(5)>
//   Put(pic(5), "Visible", True)
// Values print as Empty, Null, True/False, 5 (16-bit), 5& (32-bit), 48.5# (double),
// "text", <object name> or Nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/sim/call_log.h"
#include "platform/sim/faults.h"
#include "platform/window_manager.h"

namespace kestavo::sim {

class SimAutomation;

std::string ValueText(const Value& value);

class SimObject : public Object {
 public:
  using Getter = std::function<Value()>;
  using Method = std::function<Value(const std::vector<Value>&)>;
  using Setter = std::function<void(const Value&)>;

  // Made through SimAutomation::make_object (or a subclass's constructor).
  SimObject(SimAutomation& automation, std::string name);
  ~SimObject() override;

  const std::string& name() const { return name_; }

  // The member table. Each call replaces what the member had of that kind.
  SimObject& property(const std::string& member, Value initial);
  SimObject& getter(const std::string& member, Getter getter);
  SimObject& method(const std::string& member, Method method);
  SimObject& setter(const std::string& member, Setter setter);
  void remove(const std::string& member);
  bool has(const std::string& member) const;

  // A stored property as the test sees it, unrecorded; value() of a member without a
  // stored value gives Empty.
  Value value(const std::string& member) const;
  void set(const std::string& member, Value value);
  // Makes every later access of a member raise `error` (0 stops it).
  void fail_member(const std::string& member, int error);

  Value get(const std::string& member) override;
  Value call(const std::string& member, const std::vector<Value>& args) override;
  void put(const std::string& member, const Value& value) override;

 private:
  struct Member {
    std::optional<Value> stored;
    Getter getter;
    Method method;
    Setter setter;
    int failing = 0;
  };
  struct Journal;
  Member* find(const std::string& member);
  template <typename Body>
  auto recorded(const char* kind, std::vector<std::string> args, Body body);

  std::shared_ptr<Journal> journal_;
  std::string name_;
  std::map<std::string, Member> members_;  // by lower-case name
  friend class SimAutomation;
};

using SimObjectRef = std::shared_ptr<SimObject>;

class SimAutomation final : public Automation {
 public:
  SimAutomation(CallLog& log, Faults& faults);
  ~SimAutomation() override;

  // CreateObject: 429 for a programmatic identifier that is not registered.
  ObjectRef create(const std::string& prog_id) override;

  // ---- The test's side: nothing below is recorded. ----
  SimObjectRef make_object(const std::string& name);
  // Registers a class whose objects `factory` makes (identifiers compare without
  // regard to case); register_instance makes create give the same object each time.
  void register_class(const std::string& prog_id, std::function<ObjectRef()> factory);
  void register_instance(const std::string& prog_id, ObjectRef object);
  void unregister(const std::string& prog_id);
  // How often create() made an object of this identifier.
  int created(const std::string& prog_id) const;

 private:
  friend class SimObject;
  std::shared_ptr<SimObject::Journal> journal_;
  std::map<std::string, std::function<ObjectRef()>> classes_;  // by lower-case id
  std::map<std::string, int> created_;
};

}  // namespace kestavo::sim
