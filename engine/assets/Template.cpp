/*
 * Turns JSON object forms into live object trees and live trees back into forms. Loading takes two
 * passes: Build creates the objects and components and queues the field values, then ApplyFields
 * sets them, so a field can refer to an object that comes later in the tree. Roots stay inactive
 * until both passes are done. Cloning writes a form with Serialize and loads it again; references
 * inside the copy land correctly because Number and Build walk the tree in the same order.
 */
#include "engine/assets/Template.h"

#include <map>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// Field values waiting for ApplyFields. fields points into the caller's JSON, which must therefore
// outlive that pass.
struct PendingFields {
  Ref<Component> component;
  const ComponentType* type;
  const Json* fields;
  std::string where;
};

// Tries a path, then a node number, then the id of a live object. An unknown path or a number past
// the end gives null at once, without trying the next form.
class TreeResolver final : public RefResolver {
 public:
  // The root of a single tree has the path "", so B under its child A is "A/B"; scene roots start
  // with their own name. emplace keeps the first of siblings that share a name.
  std::map<std::string, GameObject*> byPath;
  std::vector<GameObject*> byNode;  // creation (pre-order) index
  GameObject* Resolve(const Json& ref) override {
    if (!ref.is_object()) return nullptr;
    if (auto it = ref.find("ref"); it != ref.end() && it->is_string()) {
      auto found = byPath.find(it->get<std::string>());
      return found == byPath.end() ? nullptr : found->second;
    }
    if (auto it = ref.find("node"); it != ref.end() && it->is_number_unsigned()) {
      size_t n = it->get<size_t>();
      return n < byNode.size() ? byNode[n] : nullptr;
    }
    if (auto it = ref.find("id"); it != ref.end() && it->is_number_integer()) return World::FindObject(it->get<int>());
    return nullptr;
  }
};

std::string Join(const std::string& base, const std::string& name) { return base.empty() ? name : base + "/" + name; }

Vector3 ReadVec(const Json& o, const char* key, Vector3 def) {
  auto it = o.find(key);
  if (it == o.end()) return def;
  TreeResolver r;
  return FieldCodec<Vector3>::Read(*it, r);
}

// Creates one object and its subtree, parent before children. hold is true for a root only: its
// children take their own active flag at once, since the inactive root keeps them from waking.
GameObject* Build(const Json& o, Transform* parent, const std::string& path, TreeResolver& res,
                  std::vector<PendingFields>& pending, const std::string& origin, bool hold) {
  std::string name = o.value("name", std::string("GameObject"));
  GameObject* go = GameObject::Create(name, parent);
  bool active = o.value("active", true);
  if (hold)
    go->SetActive(false);  // held inactive until the whole tree is ready
  else
    go->SetActive(active);
  if (auto it = o.find("layer"); it != o.end() && it->is_number_integer()) go->set_layer(it->get<int>());
  if (auto it = o.find("tag"); it != o.end() && it->is_string()) go->set_tag(it->get<std::string>());
  Transform* t = go->transform();
  try {
    t->set_localPosition(ReadVec(o, "position", {}));
    t->set_localEulerAngles(ReadVec(o, "rotation", {}));
    t->set_localScale(ReadVec(o, "scale", Vector3::one()));
  } catch (const FieldError& e) {
    Log::Warning(origin + ": bad transform on '" + path + "': " + e.what());
  }
  res.byPath.emplace(path, go);
  res.byNode.push_back(go);
  if (auto it = o.find("components"); it != o.end() && it->is_array()) {
    for (auto& c : *it) {
      std::string typeName = c.value("type", std::string());
      const ComponentType* type = ComponentRegistry::Find(typeName);
      if (!type) {
        Log::Error(origin + ": unknown component type '" + typeName + "' on '" + (path.empty() ? name : path) + "'");
        continue;
      }
      Component* comp = go->AddComponent(type->make());
      if (auto* b = dynamic_cast<Behaviour*>(comp)) b->set_enabled(c.value("enabled", true));
      if (auto f = c.find("fields"); f != c.end() && f->is_object())
        pending.push_back({comp, type, &*f, path.empty() ? name : path});
    }
  }
  if (auto it = o.find("children"); it != o.end() && it->is_array())
    for (auto& child : *it) {
      if (!child.is_object()) continue;
      Build(child, t, Join(path, child.value("name", std::string("GameObject"))), res, pending, origin, false);
    }
  return go;
}

// Runs once every object exists. Each value has its own try, so a bad one is logged and the
// component's other fields are still set.
void ApplyFields(std::vector<PendingFields>& pending, TreeResolver& res, const std::string& origin) {
  for (auto& p : pending) {
    Component* c = p.component.get();
    if (!c) continue;
    for (auto& [key, value] : p.fields->items()) {
      const FieldInfo* f = p.type->FindField(key);
      if (!f) {
        Log::Warning(origin + ": " + p.type->name + " on '" + p.where + "' has no field '" + key + "'");
        continue;
      }
      try {
        f->set(*c, value, res);
      } catch (const std::exception& e) {
        Log::Warning(origin + ": " + p.type->name + "." + key + " on '" + p.where + "': " + e.what());
      }
    }
  }
}

// A target inside the written tree becomes its node number, which the copy resolves to its own
// object; a target outside becomes its instance id, so original and copy share it.
class TreeWriter final : public RefWriter {
 public:
  std::unordered_map<const GameObject*, size_t> nodes;
  Json Write(GameObject* target) override {
    auto it = nodes.find(target);
    if (it != nodes.end()) return Json{{"node", it->second}};
    return Json{{"id", target->GetInstanceID()}};
  }
};

// Pre-order numbers from 0: a root with children A and B, where A has a child C, gives root 0, A
// 1, C 2, B 3.
void Number(GameObject* go, TreeWriter& w) {
  size_t n = w.nodes.size();
  w.nodes.emplace(go, n);
  for (Transform* c : go->transform()->children()) Number(c->gameObject(), w);
}

// Number must have covered the whole tree first, or a reference to an object further on would be
// written as an id.
Json Write(GameObject* go, TreeWriter& w) {
  Transform* t = go->transform();
  Json o = {{"name", go->name()}, {"active", go->activeSelf()}, {"layer", go->layer()}, {"tag", go->tag()}};
  o["position"] = FieldCodec<Vector3>::Write(t->localPosition(), w);
  o["rotation"] = FieldCodec<Vector3>::Write(t->localEulerAngles(), w);
  o["scale"] = FieldCodec<Vector3>::Write(t->localScale(), w);
  Json comps = Json::array();
  for (auto& c : go->components()) {
    // The transform is already stored as position, rotation and scale.
    if (c.get() == t) continue;
    const Component& comp = *c;
    const ComponentType* type = ComponentRegistry::Find(typeid(comp));
    if (!type) {
      Log::Warning("Serialize: '" + go->name() + "' has a component of an unregistered type; it is not copied");
      continue;
    }
    Json fields = Json::object();
    for (auto& f : type->fields) fields[f.name] = f.get(*c, w);
    Json entry = {{"type", type->name}, {"fields", fields}};
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) entry["enabled"] = b->enabled();
    comps.push_back(entry);
  }
  o["components"] = comps;
  Json kids = Json::array();
  for (Transform* c : t->children()) kids.push_back(Write(c->gameObject(), w));
  o["children"] = kids;
  return o;
}

}  // namespace

// Recurses and stops at the first error, so callers can refuse a form before anything is created.
std::string Template::Validate(const Json& o) {
  if (!o.is_object()) return "an object entry is not a JSON object";
  if (o.contains("name") && !o["name"].is_string()) return "\"name\" is not a string";
  if (o.contains("components")) {
    if (!o["components"].is_array()) return "\"components\" is not an array";
    for (auto& c : o["components"])
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        return "a component entry has no \"type\"";
  }
  if (o.contains("children")) {
    if (!o["children"].is_array()) return "\"children\" is not an array";
    for (auto& c : o["children"]) {
      std::string e = Validate(c);
      if (!e.empty()) return e;
    }
  }
  return "";
}

GameObject* InstantiateJson(const Json& object, Transform* parent, const std::string& origin) {
  std::string error = Template::Validate(object);
  if (!error.empty()) {
    Log::Error(origin + ": " + error);
    return nullptr;
  }
  TreeResolver res;
  std::vector<PendingFields> pending;
  GameObject* root = Build(object, parent, "", res, pending, origin, true);
  // Waking the tree runs component code, which may destroy the root; the Ref then reads as null
  // and so does the result.
  Ref<GameObject> keep(root);
  ApplyFields(pending, res, origin);
  if (keep) root->SetActive(object.value("active", true));
  return keep.get();
}

GameObject* Instantiate(const Template& tpl, Transform* parent) {
  GameObject* go = InstantiateJson(tpl.root(), parent, tpl.path());
  if (go) go->set_name(tpl.name());
  return go;
}

GameObject* Instantiate(GameObject* original, Transform* parent) {
  if (!original) return nullptr;
  Json form = Serialize(original);
  GameObject* copy = InstantiateJson(form, parent, "copy of " + original->name());
  if (copy) {
    copy->set_name(original->name() + "(Clone)");
    // The form holds local values, which without the original's parent would land elsewhere: local
    // x 1 under an unrotated, unscaled parent at x 10 must become 11. Scale stays local.
    if (!parent) {
      Transform* t = copy->transform();
      t->set_position(original->transform()->position());
      t->set_rotation(original->transform()->rotation());
    }
  }
  return copy;
}

// All roots share one resolver and are activated only after the fields are set, so they can refer
// to one another in either direction. An invalid root is logged and left out.
std::vector<GameObject*> InstantiateRoots(const Json& roots, const std::string& origin) {
  std::vector<GameObject*> out;
  if (!roots.is_array()) {
    Log::Error(origin + ": \"objects\" is not an array");
    return out;
  }
  TreeResolver res;
  std::vector<PendingFields> pending;
  std::vector<const Json*> forms;
  for (auto& o : roots) {
    std::string error = Template::Validate(o);
    if (!error.empty()) {
      Log::Error(origin + ": " + error);
      continue;
    }
    out.push_back(Build(o, nullptr, o.value("name", std::string("GameObject")), res, pending, origin, true));
    // Kept in step with out, because skipped roots make the indexes of roots differ.
    forms.push_back(&o);
  }
  ApplyFields(pending, res, origin);
  std::vector<Ref<GameObject>> keep(out.begin(), out.end());
  for (size_t i = 0; i < keep.size(); ++i)
    if (keep[i]) keep[i]->SetActive(forms[i]->value("active", true));
  out.clear();
  // Waking one root may destroy another, so only the survivors are returned.
  for (auto& k : keep)
    if (k) out.push_back(k.get());
  return out;
}

Json Serialize(GameObject* root) {
  TreeWriter w;
  Number(root, w);
  return Write(root, w);
}

}  // namespace engine
