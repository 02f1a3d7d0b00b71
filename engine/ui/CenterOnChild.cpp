/*
 * Hooks Recenter to the drag end of the nearest ScrollView found above this object, under a key
 * made from this component's address. Recenter picks a child and passes it to CenterOn, which
 * turns the child's offset from the clip centre into a target position for the panel and starts a
 * SpringPanel towards it. The scroll view is looked up once and then kept by reference.
 */
#include "engine/ui/CenterOnChild.h"

#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SpringPanel.h"

namespace engine::ui {

namespace {
std::uintptr_t CenterKey(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
}  // namespace

ScrollView* CenterOnChild::FindScrollView() {
  if (!scrollView_)
    for (Transform* t = transform()->parent(); t; t = t->parent())
      if (auto* sv = t->gameObject()->GetComponent<ScrollView>()) {
        scrollView_ = sv;
        break;
      }
  return scrollView_.get();
}

void CenterOnChild::OnEnable() {
  if (ScrollView* sv = FindScrollView()) {
    // Removing the key before adding it keeps a single registration, so one drag end runs Recenter
    // once.
    sv->onDragFinished.RemoveKey(CenterKey(this));
    sv->onDragFinished.Add([this] { Recenter(); }, CenterKey(this));
  }
}

void CenterOnChild::OnDisable() {
  if (ScrollView* sv = scrollView_.get()) sv->onDragFinished.RemoveKey(CenterKey(this));
}

void CenterOnChild::Recenter() {
  ScrollView* sv = FindScrollView();
  Panel* p = sv ? sv->panel() : nullptr;
  if (!p) return;
  auto c = p->worldCorners();
  Vector3 center = (c[0] + c[2]) * 0.5f;
  Transform* best = nullptr;
  float bestDist = 0;
  for (Transform* child : transform()->children()) {
    if (!child->gameObject()->activeInHierarchy()) continue;
    float d = Vector3::Distance(child->position(), center);
    // The strict comparison lets the earlier child win a tie.
    if (!best || d < bestDist) {
      best = child;
      bestDist = d;
    }
  }
  if (best) CenterOn(best);
}

void CenterOnChild::CenterOn(Transform* child) {
  ScrollView* sv = FindScrollView();
  Panel* p = sv ? sv->panel() : nullptr;
  if (!p || !child) return;
  Transform* pt = p->transform();
  Vector4 r = p->finalClipRegion();
  Vector3 offset = pt->InverseTransformPoint(child->position()) - Vector3{r.x, r.y, 0};
  if (!sv->canMoveHorizontally()) offset.x = 0;
  if (!sv->canMoveVertically()) offset.y = 0;
  offset.z = 0;
  // The panel moves against the offset: unrotated at scale 1, a child 120 units right of the
  // centre lowers the panel's x by 120.
  Vector3 target = pt->localPosition() - pt->localRotation() * Vector3::Scale(pt->localScale(), offset);
  centered_ = child->gameObject();
  SpringPanel* sp = SpringPanel::Begin(p->gameObject(), target, springStrength);
  auto key = CenterKey(this);
  sp->onFinished.RemoveKey(key);
  Ref<CenterOnChild> self(this);
  Ref<SpringPanel> spring(sp);
  // Serves one arrival: the handler takes its own key off the spring before raising onFinished.
  sp->onFinished.Add(
      [self, spring, key] {
        if (spring) spring->onFinished.RemoveKey(key);
        if (self) self->onFinished.Invoke();
      },
      key);
  onCenter.Invoke(child->gameObject());
}

}  // namespace engine::ui
