// A table of named references set up with a screen's template, which the scripts copy into a
// script table in one call (FillProperty). Each item is a Reference (one object or component), a
// Table (its children by name) or an Array (its children by position, from 1). Items nest two
// levels below the top (ContainerItem -> ContainerItem2 -> base items); a file that nests deeper
// is refused.
//
// In files: "items": [{"name": "title", "type": {"ref": "Top/Title", "component": "UILabel"}},
//                     {"name": "rows", "mold": 2, "Client": [{"type": {"ref": "Row1"}}, ...]}]
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

struct ContainerItemBase {
  enum class Mold { Reference = 0, Table = 1, Array = 2 };
  std::string name;
  // The referenced engine object: the component when one is named, else the object.
  engine::Ref<engine::GameObject> typeObject;
  engine::Ref<engine::Component> typeComponent;
  engine::Ref<engine::GameObject> gameObject;
  Mold mold = Mold::Reference;
  bool _isShowName = true, _isShowGameObject = true;  // editing aids
  std::vector<ContainerItemBase> Client;              // child items (Table and Array)

  // The reference as scripts get it; none when it was not set or is gone.
  engine::Object* type() const;
};
using ContainerItem = ContainerItemBase;

// Where FillItemsProperty writes: a script table, seen from the host.
class ContainerTable {
 public:
  virtual ~ContainerTable() = default;
  virtual void SetAt(int index, engine::Object* value) = 0;
  virtual void SetNamed(const std::string& name, engine::Object* value) = 0;
  // A new table stored at index (or under name) and returned for filling.
  virtual std::unique_ptr<ContainerTable> NewAt(int index) = 0;
  virtual std::unique_ptr<ContainerTable> NewNamed(const std::string& name) = 0;
};

class UIContainer : public engine::Behaviour {
 public:
  static constexpr int kMaxDepth = 3;  // item levels a file may hold

  std::string TypeName() const override { return "UIContainer"; }
  bool WantsUpdate() const override { return false; }

  std::vector<ContainerItem> items;

  static void RegisterType();

  // The container on go (nothing happens without one) into table, its items by name.
  static void FillProperty(engine::GameObject* go, ContainerTable& table);
  // Reference items: under an Array parent at their position, else under their (non-blank) name.
  // Table and Array items: a new table at their position under an Array parent, else under their
  // name, filled with their children by their own mold.
  static void FillItemsProperty(const std::vector<ContainerItemBase>& items, ContainerTable& table,
                                ContainerItemBase::Mold mold);
};
