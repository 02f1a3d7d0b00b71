/*
 * Maps property names to functions that read and write values on a game object. Resolve turns a
 * name such as localPosition.y into a group and a channel number, the index of that value in the
 * float array the group's functions take. Built-in and registered groups share one map, made on
 * first use.
 */
#include "engine/anim/AnimatedProperty.h"

#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine::anim {

namespace {

// The member pointers are captured by value, so the functions stay usable after this returns. Both
// use v[0] to v[2] in the order of the letters in "xyz".
PropertyGroup VectorGroup(std::string name, Vector3 (Transform::*get)() const, void (Transform::*set)(Vector3)) {
  return {std::move(name), "xyz",
          [get](GameObject& go, float* v) {
            Vector3 p = (go.transform()->*get)();
            v[0] = p.x, v[1] = p.y, v[2] = p.z;
            return true;
          },
          [set](GameObject& go, const float* v) { (go.transform()->*set)({v[0], v[1], v[2]}); }};
}

std::map<std::string, PropertyGroup, std::less<>>& Groups() {
  // Built on the first call, so a Register made during static initialisation elsewhere finds the
  // map ready.
  static std::map<std::string, PropertyGroup, std::less<>> groups = [] {
    std::map<std::string, PropertyGroup, std::less<>> g;
    for (PropertyGroup p : {VectorGroup("localPosition", &Transform::localPosition, &Transform::set_localPosition),
                            VectorGroup("localScale", &Transform::localScale, &Transform::set_localScale),
                            VectorGroup("localEulerAngles", &Transform::localEulerAngles,
                                        &Transform::set_localEulerAngles)})
      g.emplace(p.name, p);
    // Active while the curve is at 0.5 or above, so a curve between 0 and 1 switches half-way.
    g.emplace("active", PropertyGroup{"active", "",
                                      [](GameObject& go, float* v) {
                                        v[0] = go.activeSelf() ? 1.0f : 0.0f;
                                        return true;
                                      },
                                      [](GameObject& go, const float* v) {
                                        bool on = v[0] >= 0.5f;
                                        // SetActive is called only on a change, so a curve applied
                                        // repeatedly does not repeat the switch.
                                        if (go.activeSelf() != on) go.SetActive(on);
                                      }});
    return g;
  }();
  return groups;
}

}  // namespace

void AnimatedProperties::Register(PropertyGroup group) {
  // Copied because the name is needed both as the key and inside the group that is moved. A group
  // of the same name is replaced.
  std::string name = group.name;
  Groups().insert_or_assign(std::move(name), std::move(group));
}

// The pointer stays valid as groups are added, since std::map does not move its entries.
const PropertyGroup* AnimatedProperties::Find(std::string_view groupName) {
  auto& g = Groups();
  auto it = g.find(groupName);
  return it == g.end() ? nullptr : &it->second;
}

bool AnimatedProperties::Resolve(std::string_view property, const PropertyGroup** group, int* channel) {
  // A group without channels is named whole, as "active" is. A bare "localPosition" has channels
  // and goes on to fail for want of a dot.
  if (const PropertyGroup* whole = Find(property); whole && whole->channels.empty()) {
    *group = whole;
    *channel = 0;
    return true;
  }
  size_t dot = property.rfind('.');
  // Exactly one character must follow the last dot: in "localPosition.y" the dot is at 13 and the
  // size is 15.
  if (dot == std::string_view::npos || dot + 2 != property.size()) return false;
  const PropertyGroup* g = Find(property.substr(0, dot));
  if (!g || g->channels.empty()) return false;
  // The letter's place is the channel, so y in "xyz" gives 1. The outputs are set only on success.
  size_t index = g->channels.find(property.back());
  if (index == std::string::npos) return false;
  *group = g;
  *channel = static_cast<int>(index);
  return true;
}

}  // namespace engine::anim
