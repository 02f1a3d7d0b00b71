// The common base of the layouts (grid, table): they place the children of their object and
// tell whoever listens when they did. A layout lays out once when it starts and whenever
// repositionNow is set, and disables itself in between (a disabled layout has finished).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Transform.h"
#include "engine/ui/Fields.h"

namespace engine::ui {

enum class Sorting { None, Alphabetic, Horizontal, Vertical, Custom };

class WidgetContainer : public Behaviour {
 public:
  std::string TypeName() const override { return "UIWidgetContainer"; }

  Sorting sorting = Sorting::None;
  bool hideInactive = true;
  bool keepWithinPanel = false;
  // Custom sorting: negative when a goes before b.
  std::function<int(Transform*, Transform*)> onCustomSort;
  Delegate<> onReposition;

  bool repositionNow() const { return reposition_; }
  // Asks for a layout at the next update (and enables the layout for it).
  void set_repositionNow(bool on);

  // The children in layout order (inactive ones left out when hideInactive).
  virtual std::vector<Transform*> GetChildList();
  virtual void Reposition() = 0;

  void Start() override;
  void Update() override;

 protected:
  WidgetContainer() = default;
  // After a layout: the scroll view above re-measures, the panel keeps the content in, listeners hear.
  void FinishReposition();

 private:
  bool reposition_ = false;
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::Sorting, "None", "Alphabetic", "Horizontal", "Vertical", "Custom")
