/*
 * Copies a tree of named references into a script table, and reads and writes the same tree as
 * JSON. FillProperty starts FillItemsProperty with names as keys; each nested item then hands down
 * its own mold, which decides whether its children are keyed by position or by name.
 * ReadContainerItem throws a FieldError at the first field of the wrong form, and
 * WriteContainerItem gives back the shape it reads. FieldCodec joins the two to the registered
 * items field.
 */
#include "client/ui/UIContainer.h"

#include <algorithm>
#include <cctype>

#include "engine/assets/ComponentRegistry.h"

engine::Object* ContainerItemBase::type() const {
  // The component goes first; the object is the answer only when the component reference yields
  // nothing.
  if (engine::Component* c = typeComponent.get()) return c;
  return typeObject.get();
}

namespace {
// True for an empty name as well, since all_of holds on an empty range. Taking each byte as
// unsigned char keeps isspace defined for bytes above 127.
bool ContainerNameBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}
}  // namespace

void UIContainer::FillProperty(engine::GameObject* go, ContainerTable& table) {
  UIContainer* c = go ? go->GetComponent<UIContainer>() : nullptr;
  if (!c) return;
  FillItemsProperty(c->items, table, ContainerItemBase::Mold::Table);
}

void UIContainer::FillItemsProperty(const std::vector<ContainerItemBase>& items, ContainerTable& table,
                                    ContainerItemBase::Mold mold) {
  using Mold = ContainerItemBase::Mold;
  int k = 0;
  for (const ContainerItemBase& item : items) {
    // Positions count from 1 and follow the place in the list. Under an Array an unset reference
    // is still stored at its position, so the items after it do not move up.
    ++k;
    bool byIndex = mold == Mold::Array;
    if (item.mold == Mold::Reference) {
      if (byIndex)
        table.SetAt(k, item.type());
      else if (!ContainerNameBlank(item.name))
        table.SetNamed(item.name, item.type());
      continue;
    }
    std::unique_ptr<ContainerTable> sub;
    if (byIndex)
      sub = table.NewAt(k);
    else if (!ContainerNameBlank(item.name))
      sub = table.NewNamed(item.name);
    // sub stays null for an item with a blank name under a Table, so its whole subtree is left
    // out.
    if (sub) FillItemsProperty(item.Client, *sub, item.mold);
  }
}

namespace engine {
namespace {
ContainerItemBase ReadContainerItem(const Json& j, RefResolver& r, int depth) {
  if (!j.is_object()) throw FieldError("a container item is not an object");
  // A top item has depth 1, so with kMaxDepth 3 an item, its child and its grandchild pass and a
  // fourth level throws. The check also bounds the recursion.
  if (depth > UIContainer::kMaxDepth) throw FieldError("container items nest too deep");
  ContainerItemBase item;
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) throw FieldError("a container item's name is not a string");
    item.name = it->get<std::string>();
  }
  if (auto it = j.find("mold"); it != j.end()) {
    if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > 2)
      throw FieldError("a container item's mold is not 0, 1 or 2");
    item.mold = static_cast<ContainerItemBase::Mold>(it->get<int>());
  }
  // An absent or null type leaves the reference unset, while one that does not resolve to an
  // object throws.
  if (auto it = j.find("type"); it != j.end() && !it->is_null()) {
    GameObject* go = r.Resolve(*it);
    if (!go) throw FieldError("reference to a missing object: " + it->dump());
    item.typeObject = go;
    if (it->is_object() && it->contains("component") && (*it)["component"].is_string()) {
      Component* c = go->GetComponentByName((*it)["component"].get<std::string>());
      if (!c) throw FieldError("the referenced object has no such component: " + it->dump());
      item.typeComponent = c;
    }
  }
  if (auto it = j.find("gameObject"); it != j.end() && !it->is_null()) {
    GameObject* go = r.Resolve(*it);
    if (!go) throw FieldError("reference to a missing object: " + it->dump());
    item.gameObject = go;
  }
  if (auto it = j.find("Client"); it != j.end()) {
    if (!it->is_array()) throw FieldError("a container item's Client is not an array");
    for (const Json& c : *it) item.Client.push_back(ReadContainerItem(c, r, depth + 1));
  }
  return item;
}

Json WriteContainerItem(const ContainerItemBase& item, RefWriter& w) {
  Json j{{"name", item.name}, {"mold", static_cast<int>(item.mold)}};
  if (GameObject* go = item.typeObject.get()) {
    j["type"] = w.Write(go);
    // The component is stored as a type name beside its object's reference, because reading looks
    // it up by that name on the resolved object.
    if (Component* c = item.typeComponent.get()) j["type"]["component"] = c->TypeName();
  }
  if (GameObject* go = item.gameObject.get()) j["gameObject"] = w.Write(go);
  if (!item.Client.empty()) {
    Json list = Json::array();
    for (auto& c : item.Client) list.push_back(WriteContainerItem(c, w));
    j["Client"] = std::move(list);
  }
  return j;
}
}  // namespace

template <>
struct FieldCodec<ContainerItemBase> {
  static ContainerItemBase Read(const Json& j, RefResolver& r) { return ReadContainerItem(j, r, 1); }
  static Json Write(const ContainerItemBase& item, RefWriter& w) { return WriteContainerItem(item, w); }
};
}  // namespace engine

void UIContainer::RegisterType() {
  engine::ComponentRegistry::Register<UIContainer>("UIContainer").Field("items", &UIContainer::items).TemplateOnly();
}
