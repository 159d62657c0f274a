/*
 * Takes the object reference out of a Value by a non-throwing type test.
 */
#include "platform/automation.h"

namespace kestavo {

ObjectRef Value::object() const {
  if (const auto* o = std::get_if<ObjectRef>(&storage_)) return *o;
  return nullptr;
}

}  // namespace kestavo
