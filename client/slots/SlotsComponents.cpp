/*
 * Describes the slot machine's components to the engine's registry and its callbacks to the script
 * event bindings. Two codecs turn the controller's nested config structs into JSON and back, and
 * the shared field lists serve both the base and the themed cells and reels. For events, each
 * source installed in UITools::extraEventSources finds the component on the bound object, adds a
 * callback to its delegate through Attach and leaves the means of removal in EvtData. The codecs
 * must stand ahead of the registrations whose fields need them.
 */
#include "client/slots/SlotsComponents.h"

#include "client/slots/LineItem.h"
#include "client/slots/SlotsCell.h"
#include "client/slots/SlotsController.h"
#include "client/slots/SlotsReel.h"
#include "client/slots/SlotsSpeed.h"
#include "client/slots/Theme10_Pointer.h"
#include "client/slots/Theme2SlotsCell.h"
#include "client/slots/Theme2SlotsReel.h"
#include "client/slots/ZhaDanCtr.h"
#include "client/ui/FrameAnimPlayer.h"
#include "engine/anim/Animation.h"
#include "engine/ui/Tweener.h"
#include "client/ui/UITools.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/TweenAlpha.h"
#include "engine/ui/Widget.h"

namespace engine {

// {"symbolName": "A", "obj": {"ref": "Symbols/A"}}
template <>
struct FieldCodec<SlotsController::SymbolNameObjDic> {
  // Throws FieldError for anything but an object. A missing name becomes an empty string and a
  // missing obj an empty reference, which SlotsController::Setup later logs and skips.
  static SlotsController::SymbolNameObjDic Read(const Json& j, RefResolver& r) {
    if (!j.is_object()) throw FieldError("expected {\"symbolName\", \"obj\"}");
    SlotsController::SymbolNameObjDic d;
    // The default is itself a Json, so a value of the wrong type reaches the string codec instead
    // of being converted here.
    d.symbolName = FieldCodec<std::string>::Read(j.value("symbolName", Json("")), r);
    if (j.contains("obj")) d.obj = FieldCodec<Ref<GameObject>>::Read(j["obj"], r);
    return d;
  }
  // Uses the same two keys as Read, so what is written can be read back; the template goes out as
  // a reference through w.
  static Json Write(const SlotsController::SymbolNameObjDic& d, RefWriter& w) {
    return Json{{"symbolName", d.symbolName}, {"obj", FieldCodec<Ref<GameObject>>::Write(d.obj, w)}};
  }
};

// {"name": "W1", "preShowIdx": 2}
template <>
struct FieldCodec<SlotsController::LongSymbolConfig> {
  // Missing keys are allowed: {"name": "W1"} alone gives preShowIdx 0.
  static SlotsController::LongSymbolConfig Read(const Json& j, RefResolver& r) {
    if (!j.is_object()) throw FieldError("expected {\"name\", \"preShowIdx\"}");
    SlotsController::LongSymbolConfig c;
    c.name = FieldCodec<std::string>::Read(j.value("name", Json("")), r);
    c.preShowIdx = FieldCodec<int>::Read(j.value("preShowIdx", Json(0)), r);
    return c;
  }
  // The RefWriter is unnamed because this struct holds no object references.
  static Json Write(const SlotsController::LongSymbolConfig& c, RefWriter&) {
    return Json{{"name", c.name}, {"preShowIdx", c.preShowIdx}};
  }
};

}  // namespace engine

namespace {

using engine::ComponentRegistry;
using engine::GameObject;

// Templated on the registered type, so that a derived cell's builder can list the base members as
// its own. slotReel, isResult and longPicCell are not listed: they are not template or scene
// fields here.
template <class T>
void CellFields(ComponentRegistry::Builder<T>& b) {
  b.Field("isShow", &SlotsCell::isShow)
      .Field("occupyRowCount", &SlotsCell::occupyRowCount)
      .Field("row", &SlotsCell::row)
      .Field("col", &SlotsCell::col)
      .Field("sprite", &SlotsCell::sprite)
      .Field("symbolName", &SlotsCell::symbolName)
      .Field("remainShowCnt", &SlotsCell::remainShowCnt)
      .Field("awayLongCenterCnt", &SlotsCell::awayLongCenterCnt)
      .Field("parentSymbolName", &SlotsCell::parentSymbolName);
}

// The same arrangement for reels. controller is a reference, so a scene can tie each reel to its
// machine.
template <class T>
void ReelFields(ComponentRegistry::Builder<T>& b) {
  b.Field("controller", &SlotsReel::controller)
      .Field("symbolPos", &SlotsReel::symbolPos)
      .Field("col", &SlotsReel::col)
      .Field("row", &SlotsReel::row);
}

// The binding's callback runs only while its handle lives; the binding takes out exactly its entry.
template <class S, class D, class Fn>
bool Attach(S* source, D S::*list, Fn fn, EvtData& data) {
  // The object lacks the component: nothing is added, data stays untouched and the caller gets
  // false.
  if (!source) return false;
  // The id that Add returns is the only key to this entry, so it goes both into data and into the
  // detach function.
  std::uint64_t entry = (source->*list).Add(std::move(fn));
  engine::Ref<S> ref(source);
  data.evtDel = entry;
  // Captures by value, since it runs long after Attach has returned. The reference is looked up
  // again at that time, so detaching after the source is gone does nothing.
  data.detach = [ref, list, entry] {
    if (S* s = ref.get()) (s->*list).RemoveHandle(entry);
  };
  return true;
}

// list is a pointer to member: it names which callback of a reel to use, and the reel itself is
// found only when a script binds. A name given twice keeps the later source.
void ReelEvent(const char* name, SlotsReel::ObjectAction SlotsReel::*list) {
  UITools::extraEventSources[name] = [list](GameObject* go, UIEventHandle* handle, EvtData& data) {
    // The delegate entry may outlive the handle, so the callback holds a reference and looks it up
    // on each call instead of keeping the raw pointer.
    engine::Ref<UIEventHandle> h(handle);
    // go is used without a null test, so a binding must supply an object.
    return Attach(go->GetComponent<SlotsReel>(), list,
                  [h](GameObject* target) {
                    if (UIEventHandle* u = h.get()) u->HandleGoCallBack(target);
                  },
                  data);
  };
}

}  // namespace

void RegisterSlotsComponents() {
  ComponentRegistry::Register<SlotsController>("SlotsController")
      .Field("rowCount", &SlotsController::rowCount)
      .Field("colCount", &SlotsController::colCount)
      .Field("spinSpeed", &SlotsController::spinSpeed)
      .Field("speedCurve", &SlotsController::speedCurve)
      .Field("spinLastTime", &SlotsController::spinLastTime)
      .Field("symbolWidth", &SlotsController::symbolWidth)
      .Field("symbolHeight", &SlotsController::symbolHeight)
      .Field("marginSize", &SlotsController::marginSize)
      .Field("symbolSizePlusMargin", &SlotsController::symbolSizePlusMargin)
      .Field("dampingHeight", &SlotsController::dampingHeight)
      .Field("dampingLastTime", &SlotsController::dampingLastTime)
      .Field("dampingSpeedCurve", &SlotsController::dampingSpeedCurve)
      .Field("dampingOffset", &SlotsController::dampingOffset)
      .Field("spinType", &SlotsController::spinType)
      .Field("slotsDirection", &SlotsController::slotsDirection)
      .Field("usingSymbols", &SlotsController::usingSymbols)
      .Field("instanceSymbolCount", &SlotsController::instanceSymbolCount)
      .Field("usingReplaceSymbols", &SlotsController::usingReplaceSymbols)
      .Field("longSymbolConfigs", &SlotsController::longSymbolConfigs)
      .Field("bet", &SlotsController::bet);
  // The builder is kept in a variable because ReelFields takes it by non-const reference and
  // cannot bind to a temporary.
  auto reel = ComponentRegistry::Register<SlotsReel>("SlotsReel");
  ReelFields(reel);
  // Fields are registered per type, so the themed reel lists the base fields again before adding
  // its own.
  auto reel2 = ComponentRegistry::Register<Theme2SlotsReel>("Theme2SlotsReel");
  ReelFields(reel2);
  reel2.Field("reelType", &Theme2SlotsReel::reelType).Field("posVal", &Theme2SlotsReel::posVal);
  auto cell = ComponentRegistry::Register<SlotsCell>("SlotsCell");
  CellFields(cell);
  auto cell2 = ComponentRegistry::Register<Theme2SlotsCell>("Theme2SlotsCell");
  CellFields(cell2);
  // These come on top of the base fields from CellFields; the pointers name members of
  // Theme2SlotsCell, so they fit only this builder.
  cell2.Field("defaultWidth", &Theme2SlotsCell::defaultWidth)
      .Field("defaultHeight", &Theme2SlotsCell::defaultHeight)
      .Field("bg", &Theme2SlotsCell::bg)
      .Field("winValeLabel", &Theme2SlotsCell::winValeLabel);
  ComponentRegistry::Register<SlotsSpeed>("SlotsSpeed")
      .Field("speedCurve", &SlotsSpeed::speedCurve)
      .Field("dampingCurve", &SlotsSpeed::dampingCurve);
  ComponentRegistry::Register<Theme10_Pointer>("Theme10_Pointer")
      .Field("wheel", &Theme10_Pointer::wheel)
      .Field("multi", &Theme10_Pointer::multi);
  ComponentRegistry::Register<LineItem>("LineItem")
      .Field("startPosition", &LineItem::startPosition)
      .Field("endPosition", &LineItem::endPosition)
      .Field("color", &LineItem::color)
      .Field("line", &LineItem::line)
      .Field("lineTweenAlpha", &LineItem::lineTweenAlpha);
  // {"eap": {"ref": "Boom"}, "anim": {"ref": "", "component": "Animation"},
  //  "tweenAnim": [{"ref": "Ring", "component": "TweenScale"}, ...]}
  ComponentRegistry::Register<ZhaDanCtr>("ZhaDanCtr")
      .Field("eap", &ZhaDanCtr::eap)
      .Field("anim", &ZhaDanCtr::anim)
      .Field("tweenAnim", &ZhaDanCtr::tweenAnim);

  // The names on the left are what scripts bind to; changing one breaks the bindings that use it,
  // whatever the member is called.
  ReelEvent("SlotReelInit", &SlotsReel::initCallBack);
  ReelEvent("InstanceSymbol", &SlotsReel::instanceSymbolCallBack);
  ReelEvent("ResetSlotsBoard", &SlotsReel::resetBoardCallBack);
  ReelEvent("SlotSetSprite", &SlotsReel::onSetSprite);
  ReelEvent("StartDamping", &SlotsReel::startDampingCallBack);
  ReelEvent("SlotReelEndSpin", &SlotsReel::stopedCallBack);
  // Written out apart from ReelEvent because the source is the controller, not a reel, and its
  // delegate passes no object, hence HandleNonCallBack.
  UITools::extraEventSources["SlotSpinEnd"] = [](GameObject* go, UIEventHandle* handle, EvtData& data) {
    engine::Ref<UIEventHandle> h(handle);
    return Attach(go->GetComponent<SlotsController>(), &SlotsController::spinEndCallBack,
                  [h] {
                    if (UIEventHandle* u = h.get()) u->HandleNonCallBack();
                  },
                  data);
  };
}
