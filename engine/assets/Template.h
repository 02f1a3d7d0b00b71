// Templates: object trees stored as JSON (names, active flags, transforms, components with their
// fields, children) that are turned into live objects. Cloning a live object goes through the
// same form, so references inside the copied tree point into the copy.
//
// Object form:
//   {"name": "Loading", "active": true, "layer": 5, "tag": "Untagged",
//    "position": [0, 0, 0], "rotation": [0, 0, 0] (Euler degrees), "scale": [1, 1, 1],
//    "components": [{"type": "Spinner", "enabled": true, "fields": {"speed": 2}}],
//    "children": [ ...objects... ]}
#pragma once
#include <memory>
#include <string>

#include "engine/assets/ComponentRegistry.h"

namespace engine {

class Transform;

// An asset like any other (it has an instance id and a name: its root object's name), so the
// built-in store and asset bundles can hand templates out beside textures, clips and texts.
class Template final : public Object {
 public:
  Template(std::string path, Json root) : path_(std::move(path)), root_(std::move(root)) {
    set_name(root_.is_object() ? root_.value("name", std::string("GameObject")) : std::string("GameObject"));
  }
  std::string TypeName() const override { return "Template"; }
  const std::string& path() const { return path_; }
  const Json& root() const { return root_; }

  // Checks the form (names, arrays, component entries); returns an error text or "".
  static std::string Validate(const Json& object);

 private:
  std::string path_;
  Json root_;
};

// Makes the tree under parent (or as a root of the active scene). Awake/OnEnable run once the
// whole tree exists and every field is set. Unknown types and bad fields are logged and skipped.
GameObject* Instantiate(const Template& tpl, Transform* parent = nullptr);
GameObject* InstantiateJson(const Json& object, Transform* parent = nullptr, const std::string& origin = "");
// A copy of a live object and its subtree.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);

// Several roots at once with references among them by "Root/Child" paths (scene files).
std::vector<GameObject*> InstantiateRoots(const Json& roots, const std::string& origin);

// The object form of a live tree (registered fields only).
Json Serialize(GameObject* root);

}  // namespace engine
