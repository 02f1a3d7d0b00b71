// Put on the content (grid or table) of a scroll view: when a drag ends, the child nearest to
// the centre of the view is brought to the centre with a spring. onCenter is raised with that
// child when the move starts, onFinished when the spring arrives.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/GameObject.h"

namespace engine::ui {

class ScrollView;

class CenterOnChild : public Behaviour {
 public:
  CenterOnChild() = default;
  std::string TypeName() const override { return "UICenterOnChild"; }
  bool WantsUpdate() const override { return false; }

  float springStrength = 8;
  Delegate<GameObject*> onCenter;
  Delegate<> onFinished;
  GameObject* centeredObject() const { return centered_.get(); }

  // Centres on the child nearest to the view's centre.
  void Recenter();
  void CenterOn(Transform* child);

  void OnEnable() override;
  void OnDisable() override;

 private:
  ScrollView* FindScrollView();
  Ref<ScrollView> scrollView_;
  Ref<GameObject> centered_;
};

}  // namespace engine::ui
