// UI events and the UI utility library for scripts: UIEventHandle (a binding's component),
// GuestureCheck with its singleton accessor, UITools. Where a UITools member takes an object, a
// scene object or a component (standing for its object) both pass; the transform setters and
// SetUIWidgetSize refuse nil with a script error.
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "client/scripthost/LuaBinds.h"
#include "client/ui/GuestureCheck.h"
#include "client/ui/UIEventHandle.h"
#include "client/ui/UITools.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Panel.h"

namespace luabind {
namespace {

using engine::Component;
using engine::GameObject;

GameObject* ObjectOfComponent(Component* c) { return c ? c->gameObject() : nullptr; }

// Registers f(GameObject*, A...) under name, and the same taking a component in the object's place.
template <class... A, class F>
void ForObjectArg(engine::lua::ClassBuilder<UITools>& c, const std::string& name, F f) {
  c.Static(name, [f](GameObject* go, A... a) { return f(go, a...); });
  c.Static(name, [f](Component* comp, A... a) { return f(ObjectOfComponent(comp), a...); });
}

// The object a placement member works on: nil is the script's error.
GameObject* LiveObject(GameObject* go, const char* member) {
  if (!go) throw std::invalid_argument(std::string("UITools.") + member + ": the object is nil");
  return go;
}

// A caller's tag as the repeated-id warning shows it.
std::string TagText(double tag) {
  long long whole = static_cast<long long>(tag);
  return static_cast<double>(whole) == tag ? std::to_string(whole) : std::to_string(tag);
}

// The script table of GuestureCheck's singleton accessor.
struct GuestureCheckAccessor {};

}  // namespace

void RegisterUiEvents(engine::lua::Binder& b) {
  b.Class<UIEventHandle, engine::Behaviour>("UIEventHandle")
      // handle.EvtID: number, the binding's id
      .Getter("EvtID", [](UIEventHandle& h) { return h.EvtID(); })
      // handle.Args: {string = value}, the scripts' own
      .Field("Args", &UIEventHandle::Args);

  b.Class<GuestureCheck, engine::Behaviour>("GuestureCheck")
      // gc:Initialize(): nothing
      .Method("Initialize", [](GuestureCheck& g) { g.Initialize(); })
      // GuestureCheck.pressNotify: KelvoraDelegates.BoolGameObjectDelegate (event id, pressed, go)
      .StaticField("pressNotify", &GuestureCheck::pressNotify)
      // GuestureCheck.dragNotify: KelvoraDelegates.GameObjectDelegate (event id, go)
      .StaticField("dragNotify", &GuestureCheck::dragNotify);

  b.Class<GuestureCheckAccessor>("GuestureCheckSingleton")
      // GuestureCheckSingleton.Instance: the app's GuestureCheck, made on first use
      .StaticGetter("Instance", [] { return GuestureCheck::Instance(); })
      // GuestureCheckSingleton.IsValid: boolean, whether it lives
      .StaticGetter("IsValid", [] { return GuestureCheck::IsValid(); })
      // GuestureCheckSingleton.Initialize(): makes the instance when there is none
      .Static("Initialize", [] { GuestureCheck::Instance(); });

  auto c = b.Class<UITools>("UITools");
  // UITools.New()
  c.Constructor<>();
  // UITools.debugString: the last debug text
  c.StaticField("debugString", &UITools::debugString);

  // ---- lookup ----
  // UITools.GetGameObject(path, root) -> GameObject or nil (an invalid path logs an error)
  c.Static("GetGameObject", [](const std::string& path, GameObject* root) { return UITools::GetGameObject(path, root); });
  c.Static("GetGameObject", [](const std::string& path, Component* root) {
    return UITools::GetGameObject(path, ObjectOfComponent(root));
  });
  // UITools.GetGameObject(obj) -> the scene object of obj
  c.Static("GetGameObject", [](GameObject* go) { return go; });
  c.Static("GetGameObject", [](Component* comp) { return ObjectOfComponent(comp); });
  // UITools.GetChildObject(name, go) -> the first direct child of that name, or nil
  c.Static("GetChildObject", [](const std::string& name, GameObject* go) { return UITools::GetChildObject(name, go); });
  // UITools.GetGameObjectPath(go, flag) -> "A/B/go" from below the UI root
  c.Static("GetGameObjectPath", [](GameObject* go, bool flag) { return UITools::GetGameObjectPath(go, flag); });
  c.Static("GetGameObjectPath", [](GameObject* go) { return UITools::GetGameObjectPath(go); });

  // ---- panels ----
  // UITools.GetPanelList(go) -> {UIPanel}, depth first, parents first
  c.Static("GetPanelList", [](GameObject* go) { return UITools::GetPanelList(go); });
  // UITools.ChangePanelDepth(go, offset) -> the largest new depth (at least 0)
  c.Static("ChangePanelDepth", [](GameObject* go, int offset) { return UITools::ChangePanelDepth(go, offset); });
  // UITools.ChangePanelRenderQueue(go, mode) -> 1 start-at, 2 explicit, 0 automatic
  c.Static("ChangePanelRenderQueue", [](GameObject* go, int mode) { return UITools::ChangePanelRenderQueue(go, mode); });

  // ---- event binding ----
  // UITools.AddEvtArg(go, tag, evtName) -> event id
  c.Static("AddEvtArg", [](GameObject* go, double tag, const std::string& e) { return UITools::AddEvtArg(go, TagText(tag), e); });
  c.Static("AddEvtArg", [](GameObject* go, const std::string& tag, const std::string& e) { return UITools::AddEvtArg(go, tag, e); });
  // UITools.AddEvtArg(root, path, tag, evtName) -> event id, 0 when the path finds nothing
  c.Static("AddEvtArg", [](GameObject* root, const std::string& path, double tag, const std::string& e) {
    return UITools::AddEvtArg(root, path, TagText(tag), e);
  });
  c.Static("AddEvtArg", [](GameObject* root, const std::string& path, const std::string& tag, const std::string& e) {
    return UITools::AddEvtArg(root, path, tag, e);
  });
  // UITools.DelEvtArg(id)
  c.Static("DelEvtArg", [](int id) { UITools::DelEvtArg(id); });
  // UITools.DelGameEvtArg(go): every live binding on go
  c.Static("DelGameEvtArg", [](GameObject* go) { UITools::DelGameEvtArg(go); });

  // ---- object tree ----
  // UITools.ShowHide(obj, show)
  ForObjectArg<bool>(c, "ShowHide", [](GameObject* go, bool on) { UITools::ShowHide(go, on); });
  // UITools.SetParent(parent, child) -> child's GameObject, placed at the parent's origin
  c.Static("SetParent", [](GameObject* p, GameObject* ch) { return UITools::SetParent(p, ch); });
  c.Static("SetParent", [](Component* p, Component* ch) { return UITools::SetParent(ObjectOfComponent(p), ObjectOfComponent(ch)); });
  c.Static("SetParent", [](GameObject* p, Component* ch) { return UITools::SetParent(p, ObjectOfComponent(ch)); });
  c.Static("SetParent", [](Component* p, GameObject* ch) { return UITools::SetParent(ObjectOfComponent(p), ch); });
  // UITools.SetParentNoReset(parent, child) -> child's GameObject, its world placement kept
  c.Static("SetParentNoReset", [](GameObject* p, GameObject* ch) { return UITools::SetParentNoReset(p, ch); });
  c.Static("SetParentNoReset", [](Component* p, Component* ch) {
    return UITools::SetParentNoReset(ObjectOfComponent(p), ObjectOfComponent(ch));
  });
  c.Static("SetParentNoReset", [](GameObject* p, Component* ch) { return UITools::SetParentNoReset(p, ObjectOfComponent(ch)); });
  c.Static("SetParentNoReset", [](Component* p, GameObject* ch) { return UITools::SetParentNoReset(ObjectOfComponent(p), ch); });
  // UITools.SetGameObjectName(obj, name): a warning unless obj is a scene object
  c.Static("SetGameObjectName", [](engine::Object* obj, const std::string& n) { UITools::SetGameObjectName(obj, n); });
  // UITools.SetGameObjectLayer(obj, layer number)
  ForObjectArg<int>(c, "SetGameObjectLayer", [](GameObject* go, int layer) { UITools::SetGameObjectLayer(go, layer); });
  // UITools.SetGameObjectLayer(obj, layer name): a name no layer has warns and changes nothing
  ForObjectArg<std::string>(c, "SetGameObjectLayer",
                            [](GameObject* go, const std::string& n) { UITools::SetGameObjectLayer(go, n); });

  // UITools.CloneGameObject(source, parent or nil, name) -> the copy, active
  c.Static("CloneGameObject", [](GameObject* src, GameObject* parent, const std::string& n) {
    return UITools::CloneGameObject(src, parent, n);
  });
  c.Static("CloneGameObject", [](Component* src, GameObject* parent, const std::string& n) {
    return UITools::CloneGameObject(ObjectOfComponent(src), parent, n);
  });
  c.Static("CloneGameObject", [](GameObject* src, Component* parent, const std::string& n) {
    return UITools::CloneGameObject(src, ObjectOfComponent(parent), n);
  });
  // UITools.SetComponentEnable(component, on): behaviours and box colliders; others warn
  c.Static("SetComponentEnable", [](Component* comp, bool on) { UITools::SetComponentEnable(comp, on); });

  // ---- widgets ----
  // UITools.SetAlphaVal(obj, alpha): every widget below too
  ForObjectArg<float>(c, "SetAlphaVal", [](GameObject* go, float a) { UITools::SetAlphaVal(go, a); });
  // UITools.SetWidgetDepth(obj, depth)
  ForObjectArg<int>(c, "SetWidgetDepth", [](GameObject* go, int d) { UITools::SetWidgetDepth(go, d); });
  // UITools.AddWidgetDepth(go, add): every widget below too
  c.Static("AddWidgetDepth", [](GameObject* go, int add) { UITools::AddWidgetDepth(go, add); });
  // UITools.SetUIWidgetSize(go, width, height): the widgets on go
  c.Static("SetUIWidgetSize", [](GameObject* go, int w, int h) { UITools::SetUIWidgetSize(LiveObject(go, "SetUIWidgetSize"), w, h); });
  // UITools.WidgetSetFlip(go, flip): 0 nothing, 1 horizontally, 2 vertically, 3 both
  c.Static("WidgetSetFlip", [](GameObject* go, int flip) { UITools::WidgetSetFlip(go, flip); });

  // ---- tinting ----
  // UITools.SetRootGrey(go), SetRootNorFromGrey(go), SetRootDark(go), SetRootNormal(go)
  c.Static("SetRootGrey", [](GameObject* go) { UITools::SetRootGrey(go); });
  c.Static("SetRootNorFromGrey", [](GameObject* go) { UITools::SetRootNorFromGrey(go); });
  c.Static("SetRootDark", [](GameObject* go) { UITools::SetRootDark(go); });
  c.Static("SetRootNormal", [](GameObject* go) { UITools::SetRootNormal(go); });
  // UITools.SetRootDarkFixed(go), SetRootNorFixed(go): one-second colour tweens
  c.Static("SetRootDarkFixed", [](GameObject* go) { UITools::SetRootDarkFixed(go); });
  c.Static("SetRootNorFixed", [](GameObject* go) { UITools::SetRootNorFixed(go); });

  // ---- placement: nil is a script error ----
  // UITools.SetPosition2(go, x, y): world (x, y, 0)
  c.Static("SetPosition2", [](GameObject* go, float x, float y) { UITools::SetPosition2(LiveObject(go, "SetPosition2"), x, y); });
  // UITools.SetPosition(go, Vector3): world
  c.Static("SetPosition", [](GameObject* go, engine::Vector3 v) { UITools::SetPosition(LiveObject(go, "SetPosition"), v); });
  // UITools.SetPositionByObject(go, other)
  c.Static("SetPositionByObject", [](GameObject* go, GameObject* o) {
    UITools::SetPositionByObject(LiveObject(go, "SetPositionByObject"), LiveObject(o, "SetPositionByObject"));
  });
  // UITools.SetLocalPosition2(go, x, y): local (x, y, 0)
  c.Static("SetLocalPosition2", [](GameObject* go, float x, float y) {
    UITools::SetLocalPosition2(LiveObject(go, "SetLocalPosition2"), x, y);
  });
  // UITools.SetLocalPosition(go, Vector3)
  c.Static("SetLocalPosition", [](GameObject* go, engine::Vector3 v) { UITools::SetLocalPosition(LiveObject(go, "SetLocalPosition"), v); });
  // UITools.SetLocalPositionByObject(go, other)
  c.Static("SetLocalPositionByObject", [](GameObject* go, GameObject* o) {
    UITools::SetLocalPositionByObject(LiveObject(go, "SetLocalPositionByObject"), LiveObject(o, "SetLocalPositionByObject"));
  });
  // UITools.SetScale2(go, x, y): local scale (x, y, 1)
  c.Static("SetScale2", [](GameObject* go, float x, float y) { UITools::SetScale2(LiveObject(go, "SetScale2"), x, y); });
  // UITools.SetScale(go, Vector3)
  c.Static("SetScale", [](GameObject* go, engine::Vector3 v) { UITools::SetScale(LiveObject(go, "SetScale"), v); });
  // UITools.SetScaleByObject(go, other)
  c.Static("SetScaleByObject", [](GameObject* go, GameObject* o) {
    UITools::SetScaleByObject(LiveObject(go, "SetScaleByObject"), LiveObject(o, "SetScaleByObject"));
  });
  // UITools.SetRotation3(go, x, y, z): local Euler angles in degrees
  c.Static("SetRotation3", [](GameObject* go, float x, float y, float z) {
    UITools::SetRotation3(LiveObject(go, "SetRotation3"), x, y, z);
  });
  // UITools.SetRotation(go, Quaternion): local rotation
  c.Static("SetRotation", [](GameObject* go, engine::Quaternion q) { UITools::SetRotation(LiveObject(go, "SetRotation"), q); });

  // ---- skeletal animation ----
  // UITools.PlaySkeletonAnim(go, track, name, loop) -> engine.TrackEntry or nil
  c.Static("PlaySkeletonAnim", [](GameObject* go, int track, const std::string& n, bool loop) {
    return UITools::PlaySkeletonAnim(go, track, n, loop);
  });
  // UITools.AddSkeletonAnim(go, track, name, loop, delay) -> engine.TrackEntry or nil
  c.Static("AddSkeletonAnim", [](GameObject* go, int track, const std::string& n, bool loop, float delay) {
    return UITools::AddSkeletonAnim(go, track, n, loop, delay);
  });
  // UITools.StopSkeletonAnim(go, track, mixDuration)
  c.Static("StopSkeletonAnim", [](GameObject* go, int track, float mix) { UITools::StopSkeletonAnim(go, track, mix); });
  // UITools.SkeletonAnimTime(entry) -> seconds
  c.Static("SkeletonAnimTime", [](std::shared_ptr<engine::anim::TrackEntry> e) { return UITools::SkeletonAnimTime(e); });
  // UITools.GetSkeletonAnimName(go) -> name or ""
  c.Static("GetSkeletonAnimName", [](GameObject* go) { return UITools::GetSkeletonAnimName(go); });

  // ---- miscellany ----
  // UITools.SetParticleStartColor(particleSystem, Color): nothing for nil
  c.Static("SetParticleStartColor", [](Component* ps, engine::Color color) { UITools::SetParticleStartColor(ps, color); });
  // UITools.NumLabelChange(go, target, seconds): the label on go counts to target (a whole
  // number; beyond the 64-bit range it is held at its end, NaN counts nothing)
  c.Static("NumLabelChange", [](GameObject* go, double target, float seconds) {
    if (std::isnan(target)) return;
    constexpr double kEnd = 9223372036854775807.0;  // 2^63: the first double past the range
    long long n = target >= kEnd ? LLONG_MAX : target < -kEnd ? LLONG_MIN : static_cast<long long>(target);
    UITools::NumLabelChange(go, n, seconds);
  });
  // UITools.IsNullOrWhiteSpace(text or nil) -> boolean
  c.Static("IsNullOrWhiteSpace", [](std::optional<std::string> s) { return UITools::IsNullOrWhiteSpace(s ? &*s : nullptr); });
  // UITools.UIDebugStringUpdate(text)
  c.Static("UIDebugStringUpdate", [](const std::string& s) { UITools::UIDebugStringUpdate(s); });
}

}  // namespace luabind
