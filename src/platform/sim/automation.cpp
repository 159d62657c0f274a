#include "platform/sim/automation.h"

#include <cmath>
#include <type_traits>

#include "platform/failure.h"
#include "platform/sim/ascii.h"

namespace kestavo::sim {

// What the objects record into. SimAutomation clears it when it goes, so objects
// that outlive the desktop (held in the core's shared state) record nothing more.
struct SimObject::Journal {
  // Both pointers are borrowed: the log and the faults must outlive the SimAutomation, but not the
  // objects it made.
  CallLog* log = nullptr;
  Faults* faults = nullptr;
};

std::string ValueText(const Value& value) {
  struct Printer {
    std::string operator()(Value::Empty) const { return "Empty"; }
    std::string operator()(Value::Null) const { return "Null"; }
    std::string operator()(Value::Boolean f) const { return f.value ? "True" : "False"; }
    std::string operator()(std::int16_t i) const { return Dec(i); }
    std::string operator()(std::int32_t i) const { return Dec(i) + "&"; }
    std::string operator()(double d) const { return Number(d) + "#"; }
    std::string operator()(const std::string& s) const { return Quote(s); }
    std::string operator()(const ObjectRef& o) const {
      if (!o) return "Nothing";
      if (auto* sim = dynamic_cast<const SimObject*>(o.get())) return "<" + sim->name() + ">";
      return "<object>";
    }
  };
  return std::visit(Printer{}, value.storage());
}

// ---- SimObject ----

SimObject::SimObject(SimAutomation& automation, std::string name)
    : journal_(automation.journal_), name_(std::move(name)) {}

SimObject::~SimObject() = default;

SimObject::Member* SimObject::find(const std::string& member) {
  auto it = members_.find(AsciiLower(member));
  return it == members_.end() ? nullptr : &it->second;
}

// Creates the member if it is missing and fills only its stored slot. getter, method and setter do
// the same with theirs, so one member can hold several, and get, call and put choose among them.
SimObject& SimObject::property(const std::string& member, Value initial) {
  members_[AsciiLower(member)].stored = std::move(initial);
  return *this;
}

SimObject& SimObject::getter(const std::string& member, Getter getter) {
  members_[AsciiLower(member)].getter = std::move(getter);
  return *this;
}

SimObject& SimObject::method(const std::string& member, Method method) {
  members_[AsciiLower(member)].method = std::move(method);
  return *this;
}

SimObject& SimObject::setter(const std::string& member, Setter setter) {
  members_[AsciiLower(member)].setter = std::move(setter);
  return *this;
}

void SimObject::remove(const std::string& member) { members_.erase(AsciiLower(member)); }

bool SimObject::has(const std::string& member) const {
  return members_.count(AsciiLower(member)) != 0;
}

// Looks at the stored slot only: no getter runs, a failing member does not raise, and a missing
// one gives Empty.
Value SimObject::value(const std::string& member) const {
  auto it = members_.find(AsciiLower(member));
  if (it == members_.end() || !it->second.stored) return Value();
  return *it->second.stored;
}

// Unlike put, this creates a missing member and bypasses its setter.
void SimObject::set(const std::string& member, Value value) {
  members_[AsciiLower(member)].stored = std::move(value);
}

// A nonzero error is raised by later gets, calls and puts before any handler runs; 0 lifts it. A
// missing member is created, so has() then finds it.
void SimObject::fail_member(const std::string& member, int error) {
  members_[AsciiLower(member)].failing = error;
}

// The entry is added after `body` ends, so accesses that a getter or method makes on other objects
// are logged before the one that caused them. Only a Failure is logged as raised; other exceptions
// pass through without an entry.
template <typename Body>
auto SimObject::recorded(const char* kind, std::vector<std::string> args, Body body) {
  Call call{Area::kAutomation, kind, 0, std::move(args), "", {}};
  CallLog* log = journal_->log;
  try {
    if (journal_->faults != nullptr) {
      // A fault of 0 stands for the default 438; 70, say, is raised as 70. Throwing inside the try
      // gets the fault logged too, and `body` never runs.
      if (auto fault = journal_->faults->hit(kind)) {
        throw Failure(*fault != 0 ? *fault : kErrNoSuchMember);
      }
    }
    // put's body returns nothing, so its entry keeps an empty result.
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      if (log) log->add(std::move(call));
    } else {
      Value result = body();
      call.result = ValueText(result);
      if (log) log->add(std::move(call));
      return result;
    }
  } catch (const Failure& failure) {
    call.raised = failure.number();
    if (log) log->add(std::move(call));
    throw;
  }
}

Value SimObject::get(const std::string& member) {
  return recorded("Get", {name_, Quote(member)}, [&]() -> Value {
    Member* m = find(member);
    if (m == nullptr) throw Failure(kErrNoSuchMember);
    if (m->failing != 0) throw Failure(m->failing);
    // A getter hides a stored value, and a method is the last resort, run without arguments.
    if (m->getter) return m->getter();
    if (m->stored) return *m->stored;
    if (m->method) return m->method({});
    throw Failure(kErrNoSuchMember);
  });
}

Value SimObject::call(const std::string& member, const std::vector<Value>& args) {
  std::vector<std::string> printed{name_, Quote(member)};
  for (const Value& arg : args) printed.push_back(ValueText(arg));
  return recorded("Call", std::move(printed), [&]() -> Value {
    Member* m = find(member);
    if (m == nullptr) throw Failure(kErrNoSuchMember);
    if (m->failing != 0) throw Failure(m->failing);
    // Here the method comes first, the reverse of get. With arguments only a method can answer: a
    // stored value called with (5) raises 438.
    if (m->method) return m->method(args);
    if (args.empty() && m->getter) return m->getter();
    if (args.empty() && m->stored) return *m->stored;
    throw Failure(kErrNoSuchMember);
  });
}

void SimObject::put(const std::string& member, const Value& value) {
  recorded("Put", {name_, Quote(member), ValueText(value)}, [&] {
    Member* m = find(member);
    if (m == nullptr) throw Failure(kErrNoSuchMember);
    if (m->failing != 0) throw Failure(m->failing);
    // A setter takes the value instead of the stored slot, which stays unchanged unless the setter
    // updates it. A member with only a getter or method raises 438.
    if (m->setter) {
      m->setter(value);
    } else if (m->stored) {
      m->stored = value;
    } else {
      throw Failure(kErrNoSuchMember);
    }
  });
}

// ---- SimAutomation ----

SimAutomation::SimAutomation(CallLog& log, Faults& faults)
    : journal_(std::make_shared<SimObject::Journal>()) {
  journal_->log = &log;
  journal_->faults = &faults;
}

SimAutomation::~SimAutomation() {
  // Surviving objects still hold the journal and keep answering, but from here on they meet no
  // injected faults; errors set by fail_member still apply.
  journal_->log = nullptr;
  journal_->faults = nullptr;
}

ObjectRef SimAutomation::create(const std::string& prog_id) {
  Call call{Area::kAutomation, "CreateObject", 0, {Quote(prog_id)}, "", {}};
  int error = 0;
  // Failures are gathered in `error` so that one place below logs and throws them. An injected
  // fault wins over an unregistered class, and the factory then does not run.
  if (auto fault = journal_->faults->hit("CreateObject")) {
    error = *fault != 0 ? *fault : kErrCantCreateObject;
  }
  auto it = classes_.find(AsciiLower(prog_id));
  if (error == 0 && it == classes_.end()) error = kErrCantCreateObject;
  ObjectRef object;
  if (error == 0) {
    object = it->second();
    if (!object) error = kErrCantCreateObject;
  }
  if (error != 0) {
    call.raised = error;
    journal_->log->add(std::move(call));
    throw Failure(error);
  }
  // Counts successful creations only, under the lower-case name that created() looks up.
  ++created_[AsciiLower(prog_id)];
  call.result = ValueText(object);
  journal_->log->add(std::move(call));
  return object;
}

// The object is not registered: create finds it only after register_instance or through a factory
// that returns it.
SimObjectRef SimAutomation::make_object(const std::string& name) {
  return std::make_shared<SimObject>(*this, name);
}

void SimAutomation::register_class(const std::string& prog_id,
                                   std::function<ObjectRef()> factory) {
  classes_.insert_or_assign(AsciiLower(prog_id), std::move(factory));
}

// The factory holds a reference and hands out the same object each time, so changes to its members
// persist between creations. It lives at least until the class is unregistered or replaced.
void SimAutomation::register_instance(const std::string& prog_id, ObjectRef object) {
  register_class(prog_id, [object] { return object; });
}

// The creation count stays, so created() still reports earlier successes.
void SimAutomation::unregister(const std::string& prog_id) { classes_.erase(AsciiLower(prog_id)); }

int SimAutomation::created(const std::string& prog_id) const {
  auto it = created_.find(AsciiLower(prog_id));
  return it == created_.end() ? 0 : it->second;
}

}  // namespace kestavo::sim
