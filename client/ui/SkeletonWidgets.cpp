// SkeletonWidget, SkeletonRendererWidgetClip and SkeletonAnimList.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "client/base/Logger.h"
#include "client/ui/SkeletonAnimList.h"
#include "client/ui/SkeletonRendererWidgetClip.h"
#include "client/ui/SkeletonWidget.h"
#include "client/ui/UITools.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Root.h"
#include "engine/ui/Tools.h"

using engine::Material;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Each pair holds shared pointers to both materials, so a source stays alive even after the
// skeleton has replaced it with a new one.
SkeletonMaterialCopies CopySkeletonMaterials(engine::anim::SkeletonAnimation& skeleton) {
  SkeletonMaterialCopies out;
  for (const auto& source : skeleton.AtlasMaterials()) {
    if (!source) continue;
    auto copy = std::make_shared<Material>(*source);
    copy->set_name("[temp]" + source->name());
    out.emplace_back(source, std::move(copy));
  }
  return out;
}

namespace {

// Rebuilds the skeleton and points its override map at the given copies, matched by position up to
// the shorter list. The source half of each pair is rewritten because the map is keyed by the
// material now in use; the old key would no longer match.
void ApplySkeletonCopies(engine::anim::SkeletonAnimation& skeleton, SkeletonMaterialCopies& copies) {
  skeleton.Initialize(true);
  // Initialize made new page materials: the copies stand in for them, in atlas order.
  std::vector<std::shared_ptr<Material>> sources = skeleton.AtlasMaterials();
  skeleton.customMaterialOverride.clear();
  for (size_t i = 0; i < sources.size() && i < copies.size(); ++i) {
    copies[i].first = sources[i];
    skeleton.customMaterialOverride[sources[i]] = copies[i].second;
  }
}

// The render queue of each widget's draw call in the frame's draw list, by instance id (ids are
// never reused), built once per frame for the widgets that ask, and again when one is missing
// (an earlier world's list, or a tree changed since).
struct SkeletonDrawQueues {
  int frame = -1;
  std::unordered_map<int, int> byId;
  void Build() {
    frame = engine::Time::frameCount();
    byId.clear();
    for (const auto& e : engine::ui::BuildDrawList()) byId.emplace(e.widget->GetInstanceID(), e.renderQueue);
  }
  // A list from another frame is rebuilt before the lookup, and a widget still missing causes one
  // more build. If that does not find it either, the result is -1, so a widget without a draw call
  // costs a rebuild on each request.
  int Of(const engine::ui::Widget* w) {
    if (frame != engine::Time::frameCount()) Build();
    auto it = byId.find(w->GetInstanceID());
    if (it == byId.end()) {
      Build();
      it = byId.find(w->GetInstanceID());
    }
    return it == byId.end() ? -1 : it->second;
  }
};

}  // namespace

// ---------------------------------------------------------------- SkeletonWidget

void SkeletonWidget::OnEnable() {
  Widget::OnEnable();
  // Each enabling goes back to temporary copies, whatever SetIsTempMat chose before, and the
  // copies are made anew below.
  isTempMat_ = true;
  _skeletonRenderer = gameObject()->GetComponent<engine::anim::SkeletonAnimation>();
  _customMaterials.clear();
  useDcMat = oriMat = nullptr;
  if (auto* skeleton = _skeletonRenderer.get()) {
    _customMaterials = CopySkeletonMaterials(*skeleton);
    if (!_customMaterials.empty()) {
      oriMat = _customMaterials.front().first;
      useDcMat = _customMaterials.front().second;
    }
    // OnDisable leaves the handler in place, so enabling again on the same skeleton must not add a
    // second one. If the skeleton has changed, the old handler is removed before the new one is
    // added.
    if (hooked_.get() != skeleton) {
      if (auto* old = hooked_.get()) old->onBeforeDraw.RemoveHandle(hook_);
      // The handler holds a Ref instead of a plain pointer, so it does nothing once the widget is
      // destroyed. The enabled check is needed because the handler stays registered while the
      // widget is disabled.
      engine::Ref<SkeletonWidget> self(this);
      hook_ = skeleton->onBeforeDraw.Add([self](engine::anim::SkeletonAnimation*) {
        if (SkeletonWidget* w = self.get(); w && w->isActiveAndEnabled()) w->OnBeforeDraw();
      });
      hooked_ = skeleton;
    }
  }
  set_material(useDcMat);
  if (isTempMat_) SetCustomMaterialOverrides();
}

void SkeletonWidget::OnDisable() { Widget::OnDisable(); }

void SkeletonWidget::OnDestroy() {
  if (auto* s = hooked_.get()) s->onBeforeDraw.RemoveHandle(hook_);
}

// The shader is taken from the new material, so one given through set_shader lasts only until the
// next material change.
void SkeletonWidget::set_material(std::shared_ptr<Material> m) {
  mMaterial = std::move(m);
  mShader = mMaterial ? mMaterial->shader() : nullptr;
}

void SkeletonWidget::SetIsTempMat(bool on) {
  if (on == isTempMat_) return;
  isTempMat_ = on;
  if (on)
    SetCustomMaterialOverrides();
  else
    RemoveCustomMaterialOverrides();
}

void SkeletonWidget::SetCustomMaterialOverrides() {
  auto* skeleton = _skeletonRenderer.get();
  if (!skeleton) {
    Logger::Error("skeletonRenderer == null");
    return;
  }
  ApplySkeletonCopies(*skeleton, _customMaterials);
  // Initialize has replaced the atlas materials, so oriMat moves on to the current one;
  // RemoveCustomMaterialOverrides later gives it back to the widget.
  if (!_customMaterials.empty()) oriMat = _customMaterials.front().first;
  set_material(_customMaterials.empty() ? nullptr : _customMaterials.front().second);
}

void SkeletonWidget::RemoveCustomMaterialOverrides() {
  auto* skeleton = _skeletonRenderer.get();
  if (!skeleton) {
    Logger::Error("skeletonRenderer == null");
    return;
  }
  // Only the override map is emptied. The copies stay in _customMaterials, so
  // SetCustomMaterialOverrides can put the same ones back.
  skeleton->customMaterialOverride.clear();
  set_material(oriMat);
}

void SkeletonWidget::set_alpha(float a) {
  // An unchanged alpha returns before AlphaChange, so the skeleton's colour is left as it is in
  // that case.
  if (a == Widget::alpha()) return;
  Widget::set_alpha(a);
  AlphaChange();
}

void SkeletonWidget::AlphaChange() {
  if (auto* skeleton = _skeletonRenderer.get()) skeleton->skeletonColor.a = Widget::alpha();
}

void SkeletonWidget::OnFill(std::vector<Vector3>& verts, std::vector<Vector2>& uvs,
                            std::vector<engine::Color>& cols) const {
  // The corners all have y = 0 and differ only in x and z, so seen along z the quad shrinks to a
  // line.
  verts.insert(verts.end(), {Vector3{1, 0, 1}, Vector3{1, 0, -1}, Vector3{-1, 0, 1}, Vector3{-1, 0, -1}});
  uvs.insert(uvs.end(), {Vector2{1, 1}, Vector2{1, 0}, Vector2{0, 1}, Vector2{0, 0}});
  cols.insert(cols.end(), 4, engine::Color::white());
}

// The instance id keeps copies apart that share a name, such as two skeletons with the same atlas.
// Without a material the widget's own id serves as the key.
std::string SkeletonWidget::MaterialKey() const {
  return mMaterial ? mMaterial->name() + "#" + std::to_string(mMaterial->GetInstanceID())
                   : "skeleton#" + std::to_string(GetInstanceID());
}

int SkeletonWidget::drawCallRenderQueue() const {
  // One static cache serves all widgets, so the draw list is not built separately for each
  // skeleton in a frame.
  static SkeletonDrawQueues queues;
  return queues.Of(this);
}

void SkeletonWidget::OnBeforeDraw() {
  auto* skeleton = _skeletonRenderer.get();
  if (!skeleton) return;
  int queue = drawCallRenderQueue();
  // Without a draw call the materials keep the queue they had.
  if (queue < 0) return;
  if (isTempMat_) {
    for (auto& [source, copy] : _customMaterials) copy->set_renderQueue(queue);
  } else {
    // With the copies out of use, the queue goes onto the atlas materials themselves.
    for (auto& m : skeleton->AtlasMaterials()) m->set_renderQueue(queue);
  }
}

// ---------------------------------------------------------------- SkeletonRendererWidgetClip

const std::array<std::string, 9>& SkeletonRendererWidgetClip::PropertyNames() {
  static const std::array<std::string, 9> names{"_ClipRange0", "_ClipRange1", "_ClipRange2",
                                                "_ClipArgs0",  "_ClipArgs1",  "_ClipArgs2",
                                                "_ClipOffset0", "_ClipOffset1", "_ClipOffset2"};
  return names;
}

void SkeletonRendererWidgetClip::OnEnable() {
  _skeletonRenderer = gameObject()->GetComponent<engine::anim::SkeletonAnimation>();
  _customMaterials.clear();
  // The parameters are keyed by the copy's address, so they must go together with the old copies.
  // Otherwise a new copy placed at a reused address would take over stale values.
  params_.clear();
  if (auto* skeleton = _skeletonRenderer.get()) _customMaterials = CopySkeletonMaterials(*skeleton);
  // With clipping off the copies are still made, ready for a later SetIsClip(true).
  if (isClip_) SetCustomMaterialOverrides();
}

void SkeletonRendererWidgetClip::OnDisable() { RemoveCustomMaterialOverrides(); }

void SkeletonRendererWidgetClip::SetIsClip(bool on) {
  if (on == isClip_) return;
  isClip_ = on;
  if (on)
    SetCustomMaterialOverrides();
  else
    RemoveCustomMaterialOverrides();
}

void SkeletonRendererWidgetClip::SetCustomMaterialOverrides() {
  auto* skeleton = _skeletonRenderer.get();
  if (!skeleton) {
    Logger::Error("skeletonRenderer == null");
    return;
  }
  // The same copies are used again, so clip parameters set earlier survive switching clipping off
  // and on.
  ApplySkeletonCopies(*skeleton, _customMaterials);
}

void SkeletonRendererWidgetClip::RemoveCustomMaterialOverrides() {
  auto* skeleton = _skeletonRenderer.get();
  if (!skeleton) {
    Logger::Error("skeletonRenderer == null");
    return;
  }
  skeleton->customMaterialOverride.clear();
}

engine::Vector4 SkeletonRendererWidgetClip::GetVector(const Material* copy, const std::string& name) const {
  auto it = params_.find(copy);
  if (it == params_.end()) return {};
  auto p = it->second.find(name);
  return p == it->second.end() ? Vector4{} : p->second;
}

void SkeletonRendererWidgetClip::SetClipping(int index, Vector2 offset, Vector4 cr, Vector2 soft, float angle) {
  if (index < 0 || index >= 3) return;
  Vector2 sharp{1000, 1000};
  // Sharpness is half the size divided by the softness: a half width of 200 with softness 20 gives
  // 10. An axis with no softness keeps 1000, which makes its edge almost hard.
  if (soft.x > 0) sharp.x = cr.z / soft.x;
  if (soft.y > 0) sharp.y = cr.w / soft.y;
  float rad = -angle * 3.14159265358979f / 180.0f;
  std::string n = std::to_string(index);
  for (auto& [source, copy] : _customMaterials) {
    auto& p = params_[copy.get()];
    p["_ClipOffset" + n] = {offset.x, offset.y, 0, 0};
    // A region of zero size clips everything rather than dividing by zero.
    float iz = cr.z != 0 ? 1 / cr.z : 0, iw = cr.w != 0 ? 1 / cr.w : 0;
    // Stores offset and scale so that x * iz - cr.x * iz runs from -1 to 1 across the region. With
    // centre 100 and half width 200 the pair is -0.5 and 0.005, so the edges at -100 and 300 give
    // -1 and 1.
    p["_ClipRange" + n] = {-cr.x * iz, -cr.y * iw, iz, iw};
    p["_ClipArgs" + n] = {sharp.x, sharp.y, std::sin(rad), std::cos(rad)};
    // The copy carries them too: what a drawing backend reads off the material it draws with.
    for (const char* name : {"_ClipOffset", "_ClipRange", "_ClipArgs"}) copy->SetVector(name + n, p[name + n]);
  }
}

void SkeletonRendererWidgetClip::UpdateClipping() {
  if (!isClip_) return;
  engine::ui::Panel* panel = engine::ui::Panel::Find(transform());
  _panel = panel;
  if (!panel) return;
  // The cap applies only to the shader's name. The loop below still passes on every clipping
  // panel, and SetClipping drops index 3 and above.
  int n = std::min(panel->clipCount(), 2);
  auto shader = engine::Shader::Find("Hidden/Unlit/Skeleton " + std::to_string(n));
  for (auto& [source, copy] : _customMaterials)
    if (copy->shader() != shader) copy->set_shader(shader);

  // The UI scale: clip regions are in root units, the shader works in screen-height units.
  float s = 1;
  if (engine::ui::Root* root = engine::ui::Root::Find(transform())) {
    Vector2 screen = engine::ui::Tools::ScreenSize();
    float aspect = screen.y > 0 ? screen.x / screen.y : 1;
    float W = static_cast<float>(root->manualWidth), H = static_cast<float>(root->manualHeight);
    // The screen is 2 units high and 2 * aspect wide, and s is the size of one root unit in those.
    // For a 1000 by 500 root on a 1500 by 1000 screen, aspect 1.5 is below 2, so s = min(0.003,
    // 0.004) = 0.003, and 1000 root units span the full width of 3.
    if (W > 0 && H > 0) s = aspect < W / H ? std::min(2 * aspect / W, 2 / H) : std::max(2 * aspect / W, 2 / H);
  }
  int index = 0;
  for (engine::ui::Panel* p = panel; p; p = p->parentPanel()) {
    // Panels without clipping take no index, so the nearest clipping panel gets 0 even when plain
    // panels lie between.
    if (!p->hasClipping()) continue;
    Vector4 cr = p->finalClipRegion() * s;
    Vector2 soft = p->clipSoftness * s;
    // The angle is brought into -180 to 180 before use: 350 becomes -10.
    float angle = p->transform()->eulerAngles().z;
    while (angle > 180) angle -= 360;
    while (angle < -180) angle += 360;
    Vector3 pos = p->transform()->position();
    // The region carries full width and height while SetClipping expects halves. The offset is the
    // panel's negated world position, so adding it to a world point gives the point relative to
    // the panel.
    SetClipping(index++, {-pos.x, -pos.y}, {cr.x, cr.y, cr.z / 2, cr.w / 2}, soft, angle);
  }
}

// ---------------------------------------------------------------- SkeletonAnimList

void SkeletonAnimList::Start() {
  if (list.empty()) return;
  engine::GameObject* go = gameObject();
  // The first entry's delay is not passed on, so only later entries can be given a pause. It must
  // be played before the others are queued behind it on track 0.
  UITools::PlaySkeletonAnim(go, 0, list[0].name, list[0].loop);
  for (size_t i = 1; i < list.size(); ++i) UITools::AddSkeletonAnim(go, 0, list[i].name, list[i].loop, list[i].delay);
}
