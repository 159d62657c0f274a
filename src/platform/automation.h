// Late-bound automation: the values and objects that cross to and from the host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kestavo {

class Object;
using ObjectRef = std::shared_ptr<Object>;

// A variant value as the automation runtime knows it.
class Value {
 public:
  struct Empty {
    friend bool operator==(Empty, Empty) { return true; }
  };
  struct Null {
    friend bool operator==(Null, Null) { return true; }
  };
  // A Boolean: true is -1, false 0.
  struct Boolean {
    bool value;
    friend bool operator==(Boolean, Boolean) = default;
  };
  using Storage = std::variant<Empty, Null, Boolean, std::int16_t, std::int32_t, double, std::string,
                               ObjectRef>;

  Value() = default;
  Value(Null n) : storage_(n) {}
  Value(Boolean b) : storage_(b) {}
  Value(bool b) : storage_(Boolean{b}) {}
  Value(std::int16_t i) : storage_(i) {}
  Value(std::int32_t i) : storage_(i) {}
  Value(double d) : storage_(d) {}
  Value(std::string s) : storage_(std::move(s)) {}
  Value(const char* s) : storage_(std::string(s)) {}
  Value(ObjectRef o) : storage_(std::move(o)) {}

  static Value null() { return Value(Null{}); }

  const Storage& storage() const { return storage_; }
  bool is_empty() const { return std::holds_alternative<Empty>(storage_); }
  bool is_null() const { return std::holds_alternative<Null>(storage_); }
  bool is_text() const { return std::holds_alternative<std::string>(storage_); }
  bool is_object() const { return std::holds_alternative<ObjectRef>(storage_); }
  // The object, or nullptr for any other kind (an object value may itself be nullptr,
  // as a variable holding Nothing).
  ObjectRef object() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  Storage storage_;
};

// A host object reached by member name. A member that the object lacks raises Failure
// 438; a member that fails raises whatever failure the object reports.
class Object {
 public:
  virtual ~Object() = default;
  // A property read without arguments.
  virtual Value get(const std::string& member) = 0;
  // A method call, or a property read with arguments (pic(5)).
  virtual Value call(const std::string& member, const std::vector<Value>& args) = 0;
  // A property write.
  virtual void put(const std::string& member, const Value& value) = 0;
};

class Automation {
 public:
  virtual ~Automation() = default;
  // CreateObject(prog_id): raises 429 when no such class can be created.
  virtual ObjectRef create(const std::string& prog_id) = 0;
};

}  // namespace kestavo
