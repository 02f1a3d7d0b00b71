// The widget toolkit's tweens in the global table: UITweener (with UITweener.Style and
// UITweener.Method) and TweenAlpha, TweenPosition, TweenScale, TweenRotation, TweenColor,
// TweenFill, TweenWidth, TweenHeight.
#include "client/scripthost/LuaBinds.h"
#include "client/scripthost/bind_ui_areas.h"
#include "engine/core/GameObject.h"
#include "engine/ui/FieldTables.h"
#include "engine/ui/Tweener.h"
#include "engine/ui/Tweens.h"

namespace luabind::toolkit {

using namespace engine::ui;
using engine::Behaviour;
using engine::GameObject;
using engine::Vector3;

// The members every tween shares, then each tween's own.
void RegisterTweenClasses(engine::lua::Binder& b) {
  b.Class<Tweener, Behaviour>("UITweener")
      // The field table (engine/ui/FieldTables.h): tw.method: UITweener.Method; tw.style:
      // UITweener.Style; tw.ignoreTimeScale: boolean; tw.delay, tw.duration: seconds; tw.tweenGroup: number
      .FieldsFrom()
      // tw.onFinished: EventDelegate.Callback (script-only: a handler)
      .Field("onFinished", &Tweener::onFinished)
      // tw.tweenFactor: number (0..1); tw.isForward: boolean; tw.amountPerDelta: number (read-only)
      .Property("tweenFactor", &Tweener::tweenFactor, &Tweener::set_tweenFactor)
      .Getter("isForward", &Tweener::isForward)
      .Getter("amountPerDelta", &Tweener::amountPerDelta)
      // tw:Play([forward]), tw:PlayForward(), tw:PlayReverse(), tw:Toggle(), tw:ResetToBeginning(),
      // tw:Finish(), tw:Sample(factor, isFinished), tw:Restart(duration),
      // tw:SetStartToCurrentValue(), tw:SetEndToCurrentValue()
      .Method("Play", [](Tweener& t, bool forward) { t.Play(forward); })
      .Method("Play", [](Tweener& t) { t.Play(); })
      .Method("PlayForward", &Tweener::PlayForward)
      .Method("PlayReverse", &Tweener::PlayReverse)
      .Method("Toggle", &Tweener::Toggle)
      .Method("ResetToBeginning", &Tweener::ResetToBeginning)
      .Method("Finish", &Tweener::Finish)
      .Method("Sample", &Tweener::Sample)
      .Method("Restart", &Tweener::Restart)
      .Method("SetStartToCurrentValue", [](Tweener& t) { t.SetStartToCurrentValue(); })
      .Method("SetEndToCurrentValue", [](Tweener& t) { t.SetEndToCurrentValue(); })
      // UITweener.current: the tween whose end is being told, or nil (read-only)
      .StaticGetter("current", [] { return Tweener::current; });

  // TweenX.Begin(go, duration, target) -> the object's tween (added when missing), started;
  // tw.from, tw.to: the range (the field table, with each tween's own switches); tw.value: the
  // current value (script-only: it follows from the factor, files give the range).
  b.Class<TweenAlpha, Tweener>("TweenAlpha")
      .FieldsFrom()
      .Property("value", &TweenAlpha::value, &TweenAlpha::set_value)
      .Static("Begin", &TweenAlpha::Begin);
  b.Class<TweenPosition, Tweener>("TweenPosition")
      // tw.worldSpace: boolean (in the field table)
      .FieldsFrom()
      .Property("value", &TweenPosition::value, &TweenPosition::set_value)
      // TweenPosition.Begin(go, duration, pos[, worldSpace])
      .Static("Begin", [](GameObject* go, float d, Vector3 p, bool world) { return TweenPosition::Begin(go, d, p, world); })
      .Static("Begin", [](GameObject* go, float d, Vector3 p) { return TweenPosition::Begin(go, d, p); });
  b.Class<TweenScale, Tweener>("TweenScale")
      // tw.updateTable: boolean (in the field table)
      .FieldsFrom()
      .Property("value", &TweenScale::value, &TweenScale::set_value)
      .Static("Begin", &TweenScale::Begin);
  b.Class<TweenRotation, Tweener>("TweenRotation")
      // tw.from, tw.to: Euler angles (Vector3); tw.quaternionLerp: boolean (the field table);
      // tw.value: Quaternion
      .FieldsFrom()
      .Property("value", &TweenRotation::value, &TweenRotation::set_value)
      .Static("Begin", &TweenRotation::Begin);
  b.Class<TweenColor, Tweener>("TweenColor")
      .FieldsFrom()
      .Property("value", &TweenColor::value, &TweenColor::set_value)
      .Static("Begin", &TweenColor::Begin);
  b.Class<TweenFill, Tweener>("TweenFill")
      .FieldsFrom()
      .Property("value", &TweenFill::value, &TweenFill::set_value)
      .Static("Begin", &TweenFill::Begin);
  b.Class<TweenWidth, Tweener>("TweenWidth")
      // tw.updateTable: boolean (in the field table)
      .FieldsFrom()
      .Property("value", &TweenWidth::value, &TweenWidth::set_value)
      .Static("Begin", &TweenWidth::Begin);
  b.Class<TweenHeight, Tweener>("TweenHeight")
      // tw.updateTable: boolean (in the field table)
      .FieldsFrom()
      .Property("value", &TweenHeight::value, &TweenHeight::set_value)
      .Static("Begin", &TweenHeight::Begin);
}

void RegisterTweenNested(engine::lua::Binder& b) {
  b.BeginNamespace("UITweener");
  Values(b.Enum<Tweener::Style>("Style"), {{"Once", Tweener::Style::Once}, {"Loop", Tweener::Style::Loop},
                                           {"PingPong", Tweener::Style::PingPong}});
  Values(b.Enum<Tweener::Method>("Method"), {{"Linear", Tweener::Method::Linear}, {"EaseIn", Tweener::Method::EaseIn},
                                             {"EaseOut", Tweener::Method::EaseOut},
                                             {"EaseInOut", Tweener::Method::EaseInOut},
                                             {"BounceIn", Tweener::Method::BounceIn},
                                             {"BounceOut", Tweener::Method::BounceOut}});
  b.EndNamespace();
}

}  // namespace luabind::toolkit
