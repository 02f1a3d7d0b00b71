// The reel machine for scripts: SlotsController (with its SymbolNameObjDic and LongSymbolConfig
// records), SlotsReel, SlotsCell, SlotsData, SlotsSpeed, the enumerations SpinType,
// SlotsDirection and Theme2SlotsReelType (each with Push, CheckType and IntToEnum), the theme
// classes Theme2SlotsCell, Theme2SlotsReel, Theme10_Pointer, LineItem and ZhaDanCtr (the bomb's trigger),
// and SlotsTrace (the headless trace).
// Curves are lists of keys {time, value, inTangent, outTangent}. Handler fields are multicast:
// reel.stopedCallBack = reel.stopedCallBack + fn. Writing a reel's showReel or results checks the
// names as SetShowReel and StopSpin do (a refused list leaves the field as it was).
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "client/content/GameObjectPool.h"
#include "client/scripthost/LuaBinds.h"
#include "client/slots/LineItem.h"
#include "client/slots/SlotsCell.h"
#include "client/slots/SlotsController.h"
#include "client/slots/SlotsReel.h"
#include "client/slots/SlotsSpeed.h"
#include "client/slots/SlotsTrace.h"
#include "client/slots/SlotsTypes.h"
#include "client/slots/Theme2SlotsCell.h"
#include "client/slots/Theme10_Pointer.h"
#include "client/slots/Theme2SlotsReel.h"
#include "client/slots/ZhaDanCtr.h"
#include "client/ui/FrameAnimPlayer.h"
#include "engine/anim/Animation.h"
#include "engine/core/Transform.h"
#include "engine/core/AnimationCurve.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/TweenAlpha.h"
#include "engine/ui/Tweener.h"
#include "engine/ui/Widget.h"

namespace luabind {
namespace {

using engine::lua::Binder;
using Keys = std::vector<std::vector<float>>;

Keys CurveKeys(const engine::AnimationCurve& c) {
  Keys out;
  for (const engine::Keyframe& k : c.keys()) out.push_back({k.time, k.value, k.inTangent, k.outTangent});
  return out;
}

engine::AnimationCurve KeysCurve(const Keys& keys) {
  std::vector<engine::Keyframe> out;
  for (const auto& k : keys) {
    if (k.size() < 2 || k.size() > 4) throw std::invalid_argument("a curve key is {time, value[, inTangent, outTangent]}");
    out.push_back({k[0], k[1], k.size() > 2 ? k[2] : 0.0f, k.size() > 3 ? k[3] : 0.0f});
  }
  return engine::AnimationCurve(std::move(out));
}

// An enumeration with IntToEnum (from the binding layer), Push(n) (the member with that number,
// an error for any other) and CheckType(v) (whether v is one of its members).
template <class E>
void SlotsEnum(Binder& b, const std::string& name, std::initializer_list<std::pair<const char*, E>> values) {
  std::vector<E> members;
  for (const auto& v : values) members.push_back(v.second);
  auto member = [members](double n, E& out) {
    for (E v : members)
      if (static_cast<double>(static_cast<int>(v)) == n) {
        out = v;
        return true;
      }
    return false;
  };
  auto e = b.Enum<E>(name);
  for (const auto& [n, v] : values) e.Value(n, v);
  // Before the enumeration's table is sealed (when `e` goes).
  auto* cls = const_cast<engine::lua::detail::ClassInfo*>(b.runtime().Find(typeid(E)));
  b.AddMethod(cls, "Push", false, false, engine::lua::detail::StaticOverload([member, name](double n) {
                E v{};
                if (!member(n, v)) {
                  std::string number = n == std::floor(n) && std::fabs(n) < 1e15
                                           ? std::to_string(static_cast<long long>(n))
                                           : std::to_string(n);
                  throw std::invalid_argument(name + " has no member with the number " + number);
                }
                return v;
              }));
  b.AddMethod(cls, "CheckType", false, false, engine::lua::detail::StaticOverload([member](double n) {
                E v{};
                return member(n, v);
              }));
  b.AddMethod(cls, "CheckType", false, false,
              engine::lua::detail::StaticOverload([](const std::any&) { return false; }));
}

template <class T>
void CellMembers(engine::lua::ClassBuilder<T>& c) {
  // cell:ResetInfo(); cell:GetLogicPos() -> number; cell:SetSymbolDepth(depth)
  c.Method("ResetInfo", [](T& cell) { cell.ResetInfo(); })
      .Method("GetLogicPos", [](T& cell) { return cell.GetLogicPos(); })
      .Method("SetSymbolDepth", [](T& cell, int depth) { cell.SetSymbolDepth(depth); })
      // cell.slotReel: SlotsReel; isResult, isShow: boolean; occupyRowCount, row, col, remainShowCnt,
      // awayLongCenterCnt: number; sprite: UIWidget; symbolName, parentSymbolName: text;
      // longPicCell: SlotsCell
      .Field("slotReel", &T::slotReel)
      .Field("isResult", &T::isResult)
      .Field("isShow", &T::isShow)
      .Field("occupyRowCount", &T::occupyRowCount)
      .Field("row", &T::row)
      .Field("col", &T::col)
      .Field("sprite", &T::sprite)
      .Field("symbolName", &T::symbolName)
      .Field("longPicCell", &T::longPicCell)
      .Field("remainShowCnt", &T::remainShowCnt)
      .Field("awayLongCenterCnt", &T::awayLongCenterCnt)
      .Field("parentSymbolName", &T::parentSymbolName);
}

void RegisterController(Binder& b) {
  using C = SlotsController;
  b.Class<C, engine::Behaviour>("SlotsController")
      // c:SetReel({reel, ...}); c:StartReelSpin(reel); c:StopReelSpin(reel, {name, ...}); c:SpinEndFunc()
      .Method("SetReel", [](C& c, std::vector<engine::Ref<SlotsReel>> reels) { c.SetReel(std::move(reels)); })
      .Method("StartReelSpin", [](C& c, SlotsReel* reel) { c.StartReelSpin(reel); })
      .Method("StopReelSpin",
              [](C& c, SlotsReel* reel, const std::vector<std::string>& result) { c.StopReelSpin(reel, result); })
      .Method("SpinEndFunc", [](C& c) { c.SpinEndFunc(); })
      // c.slotReels: {SlotsReel}; slotsCellList: {SlotsCell}
      .Field("slotReels", &C::slotReels)
      .Field("slotsCellList", &C::slotsCellList)
      // c.rowCount, colCount, stopCount: number; spinEndCallBack: handler fn()
      .Field("rowCount", &C::rowCount)
      .Field("colCount", &C::colCount)
      .Field("stopCount", &C::stopCount)
      .Field("spinEndCallBack", &C::spinEndCallBack)
      // c.spinSpeed, spinLastTime: number; speedCurve: {{time, value, inTangent, outTangent}, ...}
      .Field("spinSpeed", &C::spinSpeed)
      .Property(
          "speedCurve", [](C& c) { return CurveKeys(c.speedCurve); },
          [](C& c, const Keys& k) { c.speedCurve = KeysCurve(k); })
      .Field("spinLastTime", &C::spinLastTime)
      // c.symbolWidth, symbolHeight, marginSize, symbolSizePlusMargin, dampingHeight, dampingLastTime,
      // dampingOffset: number; dampingSpeedCurve: keys
      .Field("symbolWidth", &C::symbolWidth)
      .Field("symbolHeight", &C::symbolHeight)
      .Field("marginSize", &C::marginSize)
      .Field("symbolSizePlusMargin", &C::symbolSizePlusMargin)
      .Field("dampingHeight", &C::dampingHeight)
      .Field("dampingLastTime", &C::dampingLastTime)
      .Property(
          "dampingSpeedCurve", [](C& c) { return CurveKeys(c.dampingSpeedCurve); },
          [](C& c, const Keys& k) { c.dampingSpeedCurve = KeysCurve(k); })
      .Field("dampingOffset", &C::dampingOffset)
      // c.spinType: SpinType; slotsDirection: SlotsDirection
      .Field("spinType", &C::spinType)
      .Field("slotsDirection", &C::slotsDirection)
      // c.usingSymbols: {SlotsController.SymbolNameObjDic}; instanceSymbolCount: number;
      // usingReplaceSymbols: {text}
      .Field("usingSymbols", &C::usingSymbols)
      .Field("instanceSymbolCount", &C::instanceSymbolCount)
      .Field("usingReplaceSymbols", &C::usingReplaceSymbols)
      // c.ObjectPool: the machine's pool (a Behaviour)
      .Property(
          "ObjectPool", [](C& c) -> engine::Behaviour* { return c.ObjectPool.get(); },
          [](C& c, engine::Behaviour* pool) { c.ObjectPool = dynamic_cast<GameObjectPool*>(pool); })
      // c.SymbolPbjMap: {name = template}; longSymbolConfigs: {SlotsController.LongSymbolConfig};
      // longSymbolConfigDic: {name = preShowIdx}; bet: number
      .Field("SymbolPbjMap", &C::SymbolPbjMap)
      .Field("longSymbolConfigs", &C::longSymbolConfigs)
      .Field("longSymbolConfigDic", &C::longSymbolConfigDic)
      .Field("bet", &C::bet);

  b.BeginNamespace("SlotsController");
  // SlotsController.SymbolNameObjDic.New([name, template]): symbolName, obj
  b.Class<C::SymbolNameObjDic>("SymbolNameObjDic")
      .Factory([](const std::string& name, engine::GameObject* obj) { return C::SymbolNameObjDic{name, obj}; })
      .Factory([] { return C::SymbolNameObjDic{}; })
      .Field("symbolName", &C::SymbolNameObjDic::symbolName)
      .Field("obj", &C::SymbolNameObjDic::obj);
  // SlotsController.LongSymbolConfig.New([name, preShowIdx]): name, preShowIdx
  b.Class<C::LongSymbolConfig>("LongSymbolConfig")
      .Factory([](const std::string& name, int preShowIdx) { return C::LongSymbolConfig{name, preShowIdx}; })
      .Factory([] { return C::LongSymbolConfig{}; })
      .Field("name", &C::LongSymbolConfig::name)
      .Field("preShowIdx", &C::LongSymbolConfig::preShowIdx);
  b.EndNamespace();
}

template <class T>
void ReelMembers(engine::lua::ClassBuilder<T>& c) {
  // reel:InitData({name, ...}, col) -> boolean; reel:ResetBoard({name, ...}) -> boolean;
  // reel:SetShowReel({name, ...}) -> boolean; reel:Spin() -> boolean; reel:StopSpin({name, ...}) -> boolean
  // (false: refused, with an error logged; a second StopSpin of a spin is ignored)
  c.Method("InitData", [](T& r, const std::vector<std::string>& strip, int col) { return r.InitData(strip, col); })
      .Method("ResetBoard", [](T& r, const std::vector<std::string>& names) { return r.ResetBoard(names); })
      .Method("SetShowReel", [](T& r, const std::vector<std::string>& strip) { return r.SetShowReel(strip); })
      .Method("Spin", [](T& r) { return r.Spin(); })
      // reel:SymbolShiftDown(isSetResult, idx)
      .Method("SymbolShiftDown", [](T& r, bool isSetResult, int idx) { r.SymbolShiftDown(isSetResult, idx); })
      .Method("StopSpin", [](T& r, const std::vector<std::string>& results) { return r.StopSpin(results); })
      // reel:GetSpeed() -> number; reel:GetDampingPos() -> Vector3; reel:Completed() -> boolean
      .Method("GetSpeed", [](T& r) { return r.GetSpeed(); })
      .Method("GetDampingPos", [](T& r) { return r.GetDampingPos(); })
      .Method("Completed", [](T& r) { return r.Completed(); })
      // reel.controller: SlotsController; speed, spinLastTime, dampingLastTime, showImgIdx, col, row: number;
      // symbolPos: {Vector3}; slotsCells: {SlotsCell}; inSpin, inStop, inDamping: boolean
      .Field("controller", &T::controller)
      .Field("speed", &T::speed)
      .Field("symbolPos", &T::symbolPos)
      .Field("slotsCells", &T::slotsCells)
      .Field("inSpin", &T::inSpin)
      .Field("inStop", &T::inStop)
      .Field("inDamping", &T::inDamping)
      .Field("spinLastTime", &T::spinLastTime)
      .Field("dampingLastTime", &T::dampingLastTime)
      // reel.showReel, results: {text} (checked as SetShowReel and StopSpin check them)
      .Property(
          "showReel", [](T& r) { return r.showReel; },
          [](T& r, const std::vector<std::string>& strip) { r.SetShowReel(strip); })
      .Field("showImgIdx", &T::showImgIdx)
      .Property(
          "results", [](T& r) { return r.results; },
          [](T& r, const std::vector<std::string>& names) {
            if (names.empty() || r.CheckResults(names, "results")) r.results = names;
          })
      .Field("col", &T::col)
      .Field("row", &T::row)
      // reel.onSetSprite, stopedCallBack, initCallBack, instanceSymbolCallBack, startDampingCallBack,
      // resetBoardCallBack: handlers fn(go)
      .Field("onSetSprite", &T::onSetSprite)
      .Field("stopedCallBack", &T::stopedCallBack)
      .Field("initCallBack", &T::initCallBack)
      .Field("instanceSymbolCallBack", &T::instanceSymbolCallBack)
      .Field("startDampingCallBack", &T::startDampingCallBack)
      .Field("resetBoardCallBack", &T::resetBoardCallBack)
      // reel.longPicCell: SlotsCell; longPicCellList: {SlotsCell}
      .Field("longPicCell", &T::longPicCell)
      .Field("longPicCellList", &T::longPicCellList);
}

}  // namespace

void RegisterSlots(engine::lua::Binder& b) {
  // SpinType.Vertical (0), Horizontal (1); SlotsDirection.UpToDown (0), DownToUp, LeftToRight, RightToLeft;
  // E.Push(n) -> the member; E.CheckType(v) -> boolean; E.IntToEnum(n) -> the member
  SlotsEnum<SpinType>(b, "SpinType", {{"Vertical", SpinType::Vertical}, {"Horizontal", SpinType::Horizontal}});
  SlotsEnum<SlotsDirection>(b, "SlotsDirection",
                            {{"UpToDown", SlotsDirection::UpToDown},
                             {"DownToUp", SlotsDirection::DownToUp},
                             {"LeftToRight", SlotsDirection::LeftToRight},
                             {"RightToLeft", SlotsDirection::RightToLeft}});
  using RT = Theme2SlotsReelType;
  // Theme2SlotsReelType.Type5_3 (1) .. Type1_1 (9)
  SlotsEnum<RT>(b, "Theme2SlotsReelType",
                {{"Type5_3", RT::Type5_3}, {"Type4_3", RT::Type4_3}, {"Type5_2", RT::Type5_2},
                 {"Type3_3", RT::Type3_3}, {"Type4_2", RT::Type4_2}, {"Type3_2", RT::Type3_2},
                 {"Type2_3", RT::Type2_3}, {"Type2_2", RT::Type2_2}, {"Type1_1", RT::Type1_1}});

  b.Class<SlotsData>("SlotsData")
      // SlotsData.New(); SlotsData.themeId, bet, speedLevel: number (speedLevel multiplies all reel time)
      .Constructor<>()
      .StaticField("themeId", &SlotsData::themeId)
      .StaticField("bet", &SlotsData::bet)
      .StaticField("speedLevel", &SlotsData::speedLevel);

  // SlotsTrace.Enable(on): one log line per spinning reel and frame, and per callback
  b.Class<SlotsTrace>("SlotsTrace")
      .Static("Enable", [](bool on) { SlotsTrace::Enable(on); })
      .StaticGetter("enabled", [] { return SlotsTrace::enabled; });

  b.Class<SlotsSpeed, engine::Behaviour>("SlotsSpeed")
      // s:GetSpeedCurveFactor(t) -> number; s:GetDampingCurveFactor(t) -> number
      .Method("GetSpeedCurveFactor", [](SlotsSpeed& s, float t) { return s.GetSpeedCurveFactor(t); })
      .Method("GetDampingCurveFactor", [](SlotsSpeed& s, float t) { return s.GetDampingCurveFactor(t); })
      // s.speedCurve, dampingCurve: keys
      .Property(
          "speedCurve", [](SlotsSpeed& s) { return CurveKeys(s.speedCurve); },
          [](SlotsSpeed& s, const Keys& k) { s.speedCurve = KeysCurve(k); })
      .Property(
          "dampingCurve", [](SlotsSpeed& s) { return CurveKeys(s.dampingCurve); },
          [](SlotsSpeed& s, const Keys& k) { s.dampingCurve = KeysCurve(k); });

  RegisterController(b);
  auto reel = b.Class<SlotsReel, engine::Behaviour>("SlotsReel");
  ReelMembers(reel);
  auto cell = b.Class<SlotsCell, engine::Behaviour>("SlotsCell");
  CellMembers(cell);

  // Theme2SlotsReel (a SlotsReel): reelType: Theme2SlotsReelType; posVal: number
  b.Class<Theme2SlotsReel, SlotsReel>("Theme2SlotsReel")
      .Field("reelType", &Theme2SlotsReel::reelType)
      .Field("posVal", &Theme2SlotsReel::posVal);
  // Theme2SlotsCell (a SlotsCell): cell:InitData([go]); defaultWidth, defaultHeight: number;
  // bg: UITexture; slotsReel: Theme2SlotsReel; winValeLabel: UILabel
  b.Class<Theme2SlotsCell, SlotsCell>("Theme2SlotsCell")
      .Method("InitData", [](Theme2SlotsCell& c, engine::GameObject* go) { c.InitData(go); })
      .Method("InitData", [](Theme2SlotsCell& c) { c.InitData(); })
      .Field("defaultWidth", &Theme2SlotsCell::defaultWidth)
      .Field("defaultHeight", &Theme2SlotsCell::defaultHeight)
      .Field("bg", &Theme2SlotsCell::bg)
      .Field("slotsReel", &Theme2SlotsCell::slotsReel)
      .Field("winValeLabel", &Theme2SlotsCell::winValeLabel);

  // Theme10_Pointer: wheel: Transform; enterCollision, exitCollision: boolean; wheelRotation,
  // pointerRotation: Vector3 (the local Euler angles at the contact); multi: number
  b.Class<Theme10_Pointer, engine::Behaviour>("Theme10_Pointer")
      .Field("wheel", &Theme10_Pointer::wheel)
      .Field("enterCollision", &Theme10_Pointer::enterCollision)
      .Field("exitCollision", &Theme10_Pointer::exitCollision)
      .Field("wheelRotation", &Theme10_Pointer::wheelRotation)
      .Field("pointerRotation", &Theme10_Pointer::pointerRotation)
      .Field("multi", &Theme10_Pointer::multi);

  // LineItem: item:DrawLine(startPos, endPos, color, worldScale, depth) -> boolean; item:BeginTweenAlpha();
  // startPosition, endPosition: Vector3; color: Color; line: UITexture; lineTweenAlpha: TweenAlpha
  b.Class<LineItem, engine::Behaviour>("LineItem")
      .Method("DrawLine", [](LineItem& l, engine::Vector3 s, engine::Vector3 e, engine::Color c, float scale,
                             int depth) { return l.DrawLine(s, e, c, scale, depth); })
      .Method("BeginTweenAlpha", [](LineItem& l) { l.BeginTweenAlpha(); })
      .Field("startPosition", &LineItem::startPosition)
      .Field("endPosition", &LineItem::endPosition)
      .Field("color", &LineItem::color)
      .Field("line", &LineItem::line)
      .Field("lineTweenAlpha", &LineItem::lineTweenAlpha);

  // ZhaDanCtr: fx:TriggerCallBack() (shows the effect's pieces and plays them from their start);
  // eap: FrameAnimPlayer; anim: Animation; tweenAnim: {UITweener} (chosen); allTweens: {UITweener}
  // (every tween on the chosen tweens' objects, collected when the effect wakes; read-only)
  b.Class<ZhaDanCtr, engine::Behaviour>("ZhaDanCtr")
      .Method("TriggerCallBack", [](ZhaDanCtr& z) { z.TriggerCallBack(); })
      .Field("eap", &ZhaDanCtr::eap)
      .Field("anim", &ZhaDanCtr::anim)
      .Field("tweenAnim", &ZhaDanCtr::tweenAnim)
      .Getter("allTweens", [](ZhaDanCtr& z) { return z.allTweens; });
}

}  // namespace luabind
