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
      // tw.method: UITweener.Method; tw.style: UITweener.Style; tw.ignoreTimeScale: boolean;
      // tw.delay, tw.duration: seconds; tw.tweenGroup: number
      .Field("method", &Tweener::method)
      .Field("style", &Tweener::style)
      .Field("ignoreTimeScale", &Tweener::ignoreTimeScale)
      .Field("delay", &Tweener::delay)
      .Field("duration", &Tweener::duration)
      .Field("tweenGroup", &Tweener::tweenGroup)
      // tw.onFinished: EventDelegate.Callback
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
  // tw.from, tw.to: the range; tw.value: the current value.
  b.Class<TweenAlpha, Tweener>("TweenAlpha")
      .Field("from", &TweenAlpha::from)
      .Field("to", &TweenAlpha::to)
      .Property("value", &TweenAlpha::value, &TweenAlpha::set_value)
      .Static("Begin", &TweenAlpha::Begin);
  b.Class<TweenPosition, Tweener>("TweenPosition")
      .Field("from", &TweenPosition::from)
      .Field("to", &TweenPosition::to)
      // tw.worldSpace: boolean
      .Field("worldSpace", &TweenPosition::worldSpace)
      .Property("value", &TweenPosition::value, &TweenPosition::set_value)
      // TweenPosition.Begin(go, duration, pos[, worldSpace])
      .Static("Begin", [](GameObject* go, float d, Vector3 p, bool world) { return TweenPosition::Begin(go, d, p, world); })
      .Static("Begin", [](GameObject* go, float d, Vector3 p) { return TweenPosition::Begin(go, d, p); });
  b.Class<TweenScale, Tweener>("TweenScale")
      .Field("from", &TweenScale::from)
      .Field("to", &TweenScale::to)
      // tw.updateTable: boolean
      .Field("updateTable", &TweenScale::updateTable)
      .Property("value", &TweenScale::value, &TweenScale::set_value)
      .Static("Begin", &TweenScale::Begin);
  b.Class<TweenRotation, Tweener>("TweenRotation")
      // tw.from, tw.to: Euler angles (Vector3); tw.value: Quaternion; tw.quaternionLerp: boolean
      .Field("from", &TweenRotation::from)
      .Field("to", &TweenRotation::to)
      .Field("quaternionLerp", &TweenRotation::quaternionLerp)
      .Property("value", &TweenRotation::value, &TweenRotation::set_value)
      .Static("Begin", &TweenRotation::Begin);
  b.Class<TweenColor, Tweener>("TweenColor")
      .Field("from", &TweenColor::from)
      .Field("to", &TweenColor::to)
      .Property("value", &TweenColor::value, &TweenColor::set_value)
      .Static("Begin", &TweenColor::Begin);
  b.Class<TweenFill, Tweener>("TweenFill")
      .Field("from", &TweenFill::from)
      .Field("to", &TweenFill::to)
      .Property("value", &TweenFill::value, &TweenFill::set_value)
      .Static("Begin", &TweenFill::Begin);
  b.Class<TweenWidth, Tweener>("TweenWidth")
      .Field("from", &TweenWidth::from)
      .Field("to", &TweenWidth::to)
      .Field("updateTable", &TweenWidth::updateTable)
      .Property("value", &TweenWidth::value, &TweenWidth::set_value)
      .Static("Begin", &TweenWidth::Begin);
  b.Class<TweenHeight, Tweener>("TweenHeight")
      .Field("from", &TweenHeight::from)
      .Field("to", &TweenHeight::to)
      .Field("updateTable", &TweenHeight::updateTable)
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
