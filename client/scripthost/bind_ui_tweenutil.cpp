// The one-call tweens and the guide mask for scripts: TweenUtil and GuideMask (with
// GuideMask.MaskType). Where a member takes an object, a scene object or a component (standing
// for its object) both pass; a nil object is a script error.
#include <optional>
#include <stdexcept>
#include <string>

#include "client/scripthost/LuaBinds.h"
#include "client/scripthost/bind_ui_areas.h"
#include "client/ui/GuideMask.h"
#include "client/ui/TweenUtil.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widget.h"

namespace luabind {
namespace {

using engine::Color;
using engine::Component;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

GameObject* TweenObject(GameObject* go, const char* member) {
  if (!go) throw std::invalid_argument(std::string("TweenUtil.") + member + ": the object is nil");
  return go;
}
GameObject* TweenObject(Component* c, const char* member) { return TweenObject(c ? c->gameObject() : nullptr, member); }

// Registers TweenUtil.name(obj, A...) for a scene object and for a component standing for it.
template <class... A, class F>
void ForTweenObject(engine::lua::ClassBuilder<TweenUtil>& c, const char* name, F f) {
  c.Static(name, [f, name](GameObject* go, A... a) { return f(TweenObject(go, name), a...); });
  c.Static(name, [f, name](Component* comp, A... a) { return f(TweenObject(comp, name), a...); });
}

}  // namespace

void RegisterTweenUtil(engine::lua::Binder& b) {
  auto c = b.Class<TweenUtil>("TweenUtil");
  using T = TweenUtil;
  // TweenUtil.New()
  c.Constructor<>();
  // TweenUtil.CleanAllTween(obj): the toolkit tweens on obj itself stop where they are, nothing told
  ForTweenObject<>(c, "CleanAllTween", [](GameObject* go) { T::CleanAllTween(go); });

  // ---- position (world or local; 2-D values get z = 0) ----
  // TweenUtil.BeginTweenPosition(obj, from, to, isWorld, duration, delay) -> TweenPosition
  ForTweenObject<Vector3, Vector3, bool, float, float>(c, "BeginTweenPosition", &T::BeginTweenPosition);
  // TweenUtil.PositionWorld(obj, x1, y1, x2, y2, duration), PositionLocal(...);
  // PositionWorldWD(obj, x1, y1, x2, y2, duration, delay), PositionLocalWD(...)
  ForTweenObject<float, float, float, float, float>(c, "PositionWorld", &T::PositionWorld);
  ForTweenObject<float, float, float, float, float, float>(c, "PositionWorldWD", &T::PositionWorldWD);
  ForTweenObject<float, float, float, float, float>(c, "PositionLocal", &T::PositionLocal);
  ForTweenObject<float, float, float, float, float, float>(c, "PositionLocalWD", &T::PositionLocalWD);
  // TweenUtil.PositionWorldTo(obj, x, y, duration), PositionLocalTo(...); the WD forms add a delay
  ForTweenObject<float, float, float>(c, "PositionWorldTo", &T::PositionWorldTo);
  ForTweenObject<float, float, float, float>(c, "PositionWorldToWD", &T::PositionWorldToWD);
  ForTweenObject<float, float, float>(c, "PositionLocalTo", &T::PositionLocalTo);
  ForTweenObject<float, float, float, float>(c, "PositionLocalToWD", &T::PositionLocalToWD);
  // TweenUtil.PositionWorldToObject(obj, other, duration, delay), PositionLocalToObject(...)
  ForTweenObject<GameObject*, float, float>(c, "PositionWorldToObject", &T::PositionWorldToObject);
  ForTweenObject<GameObject*, float, float>(c, "PositionLocalToObject", &T::PositionLocalToObject);

  // ---- path moves and added rotations ----
  // TweenUtil.AddTweenPathPoint(Vector3), TweenUtil.ClearTweenPathPoint()
  c.Static("AddTweenPathPoint", &T::AddTweenPathPoint);
  c.Static("ClearTweenPathPoint", &T::ClearTweenPathPoint);
  // TweenUtil.AddTweenMove(obj, duration, delay, isLocal, ease or nil, onStart, onUpdate, onComplete):
  // along the way points added so far; the flags pass the move to the object's TweenMotionEvent
  ForTweenObject<float, float, bool, std::optional<std::string>, bool, bool, bool>(
      c, "AddTweenMove", [](GameObject* go, float d, float delay, bool local, std::optional<std::string> ease, bool start,
                            bool update, bool complete) {
        T::AddTweenMove(go, d, delay, local, ease.value_or(""), start, update, complete);
      });
  ForTweenObject<float, float, bool>(c, "AddTweenMove", [](GameObject* go, float d, float delay, bool local) {
    T::AddTweenMove(go, d, delay, local, "", false, false, false);
  });
  // TweenUtil.AddTweenRotateAdd(obj, duration, delay, isLocal, amount, ease or nil, onStart, onUpdate, onComplete)
  ForTweenObject<float, float, bool, Vector3, std::optional<std::string>, bool, bool, bool>(
      c, "AddTweenRotateAdd", [](GameObject* go, float d, float delay, bool local, Vector3 amount,
                                 std::optional<std::string> ease, bool start, bool update, bool complete) {
        T::AddTweenRotateAdd(go, d, delay, local, amount, ease.value_or(""), start, update, complete);
      });
  ForTweenObject<float, float, bool, Vector3>(c, "AddTweenRotateAdd",
                                              [](GameObject* go, float d, float delay, bool local, Vector3 amount) {
                                                T::AddTweenRotateAdd(go, d, delay, local, amount, "", false, false, false);
                                              });
  // TweenUtil.TweenStop(obj): every path move and added rotation on obj stops, nothing told
  ForTweenObject<>(c, "TweenStop", [](GameObject* go) { T::TweenStop(go); });

  // ---- scale (local) ----
  // TweenUtil.BeginTweenScale(obj, from, to, duration, delay) -> TweenScale
  ForTweenObject<Vector3, Vector3, float, float>(c, "BeginTweenScale", &T::BeginTweenScale);
  // TweenUtil.ScaleToOne(obj, duration), ScaleToZero(obj, duration); the WD forms add a delay
  ForTweenObject<float>(c, "ScaleToOne", &T::ScaleToOne);
  ForTweenObject<float, float>(c, "ScaleToOneWD", &T::ScaleToOneWD);
  ForTweenObject<float>(c, "ScaleToZero", &T::ScaleToZero);
  ForTweenObject<float, float>(c, "ScaleToZeroWD", &T::ScaleToZeroWD);
  // TweenUtil.Scale(obj, x1, y1, x2, y2, duration), ScaleTo(obj, x, y, duration) (z = 0); WD forms
  ForTweenObject<float, float, float, float, float>(c, "Scale", &T::Scale);
  ForTweenObject<float, float, float, float, float, float>(c, "ScaleWD", &T::ScaleWD);
  ForTweenObject<float, float, float>(c, "ScaleTo", &T::ScaleTo);
  ForTweenObject<float, float, float, float>(c, "ScaleToWD", &T::ScaleToWD);
  // TweenUtil.ScaleToObject(obj, other, duration, delay)
  ForTweenObject<GameObject*, float, float>(c, "ScaleToObject", &T::ScaleToObject);

  // ---- rotation (local; Euler angles in degrees) ----
  // TweenUtil.BeginTweenRotation(obj, from, to (Quaternion), duration, delay) -> TweenRotation
  ForTweenObject<Quaternion, Quaternion, float, float>(c, "BeginTweenRotation", &T::BeginTweenRotation);
  // TweenUtil.Rotation(obj, x1, y1, z1, x2, y2, z2, duration); RotationWD(..., delay)
  ForTweenObject<float, float, float, float, float, float, float>(c, "Rotation", &T::Rotation);
  ForTweenObject<float, float, float, float, float, float, float, float>(c, "RotationWD", &T::RotationWD);
  // TweenUtil.RotatioTo(obj, x2, y2, z2, duration)
  ForTweenObject<float, float, float, float>(c, "RotatioTo", &T::RotatioTo);
  // TweenUtil.RotationXWD(obj, x1, x2, duration, delay), RotationXToWD(obj, x2, duration, delay); Y, Z alike
  ForTweenObject<float, float, float, float>(c, "RotationXWD", &T::RotationXWD);
  ForTweenObject<float, float, float>(c, "RotationXToWD", &T::RotationXToWD);
  ForTweenObject<float, float, float, float>(c, "RotationYWD", &T::RotationYWD);
  ForTweenObject<float, float, float>(c, "RotationYToWD", &T::RotationYToWD);
  ForTweenObject<float, float, float, float>(c, "RotationZWD", &T::RotationZWD);
  ForTweenObject<float, float, float>(c, "RotationZToWD", &T::RotationZToWD);

  // ---- other values ----
  // TweenUtil.BeginTweenAlpha(obj, from, to, duration, delay) -> TweenAlpha
  ForTweenObject<float, float, float, float>(c, "BeginTweenAlpha", &T::BeginTweenAlpha);
  // TweenUtil.BeginTweenFill(obj, from, to, duration, delay) -> TweenFill
  ForTweenObject<float, float, float, float>(c, "BeginTweenFill", &T::BeginTweenFill);
  // TweenUtil.BeginTweenColor(obj, from, to (Color), duration, delay) -> TweenColor
  ForTweenObject<Color, Color, float, float>(c, "BeginTweenColor", &T::BeginTweenColor);
  // TweenUtil.BeginTweenWidth(obj, from, to, duration, delay), BeginTweenHeight(...) (whole units)
  ForTweenObject<int, int, float, float>(c, "BeginTweenWidth", &T::BeginTweenWidth);
  ForTweenObject<int, int, float, float>(c, "BeginTweenHeight", &T::BeginTweenHeight);

  b.Class<GuideMask, engine::Behaviour>("GuideMask")
      // mask:ShowMask(atten, target (UIWidget or nil), maskType, alpha, followSeconds, scale, offset (Vector3)):
      // the hole over target from the next draw; followSeconds > 0 follows it that long, < 0 always
      .Method("ShowMask", [](GuideMask& m, float atten, engine::ui::Widget* target, int type, float alpha, float follow,
                             float scale, Vector3 offset) { m.ShowMask(atten, target, type, alpha, follow, scale, offset); })
      // mask:ResetMask(): no hole
      .Method("ResetMask", &GuideMask::ResetMask);
  b.BeginNamespace("GuideMask");
  // GuideMask.MaskType.UIWidget (0), .UISprite (1), .UITexture (2)
  toolkit::Values(b.Enum<GuideMask::MaskType>("MaskType"), {{"UIWidget", GuideMask::MaskType::UIWidget},
                                                           {"UISprite", GuideMask::MaskType::UISprite},
                                                           {"UITexture", GuideMask::MaskType::UITexture}});
  b.EndNamespace();
}

}  // namespace luabind
