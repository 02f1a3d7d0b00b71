/*
 * Holds the process-wide list of component types and searches it linearly by name or C++ type.
 * Register fills the entry that Slot hands out.
 */
#include "engine/assets/ComponentRegistry.h"

#include <deque>

namespace engine {

namespace {
// A deque keeps addresses stable while types are added.
std::deque<ComponentType>& Types() {
  static std::deque<ComponentType> t;
  return t;
}
}  // namespace

// A new slot is blank until the caller sets its name. A known name returns the existing slot, so
// re-registering updates it in place.
ComponentType& ComponentRegistry::Slot(const std::string& name) {
  for (auto& t : Types())
    if (t.name == name) return t;
  Types().emplace_back();
  return Types().back();
}

const ComponentType* ComponentRegistry::Find(std::string_view typeName) {
  for (auto& t : Types())
    if (t.name == typeName) return &t;
  return nullptr;
}

// A type registered under two names is found under the first.
const ComponentType* ComponentRegistry::Find(const std::type_info& type) {
  for (auto& t : Types())
    if (t.type == std::type_index(type)) return &t;
  return nullptr;
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (auto& t : Types()) out.push_back(t.name);
  return out;
}

}  // namespace engine
