// One slots machine: its configuration (rows, reels, speeds, curves, the symbol templates and
// the long-symbol pieces) and the object pool every symbol comes from and goes back to. Set up
// once when it wakes: the pool is filled with instanceSymbolCount objects per template and the
// name -> template map is built (a repeated name is an error, and the later entry is skipped).
// The reels (SlotsReel, one per column) do the moving; the controller starts and stops them for
// the scripts and ends the spin when colCount reels have come to rest.
//
// A spin opens with the first reel start after the last end (or the first ever) and ends once,
// when colCount of its reels are at rest, however the scripts stagger the starts: a reel that
// rests before another one starts stays counted, and a reel started again within the spin counts
// once more only after it rests again. A spin ended by hand (SpinEndFunc) is over: reels of it
// that rest later are not counted towards the next one.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/slots/SlotsTypes.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

class GameObjectPool;
class SlotsCell;
class SlotsReel;

class SlotsController : public engine::Behaviour {
 public:
  struct SymbolNameObjDic {
    std::string symbolName;
    engine::Ref<engine::GameObject> obj;  // the template
  };
  struct LongSymbolConfig {
    std::string name;
    int preShowIdx = 0;
  };

  std::string TypeName() const override { return "SlotsController"; }
  bool WantsUpdate() const override { return false; }

  std::vector<engine::Ref<SlotsReel>> slotReels;  // stored by SetReel; not read here
  std::vector<engine::Ref<SlotsCell>> slotsCellList;  // the scripts'
  int rowCount = 3;
  int colCount = 5;
  int stopCount = 0;
  engine::Delegate<> spinEndCallBack;
  float spinSpeed = 3000;
  engine::AnimationCurve speedCurve = engine::AnimationCurve::Linear();
  float spinLastTime = 1.5f;
  float symbolWidth = 0, symbolHeight = 0, marginSize = 0;  // the scripts' and the themes'
  float symbolSizePlusMargin = 100;  // the step between two adjacent slots
  float dampingHeight = 0;           // overshoot past the rest position
  float dampingLastTime = 0.5f;
  engine::AnimationCurve dampingSpeedCurve = engine::AnimationCurve::Linear();
  float dampingOffset = 10;  // the scripts'
  SpinType spinType = SpinType::Vertical;
  SlotsDirection slotsDirection = SlotsDirection::UpToDown;
  std::vector<SymbolNameObjDic> usingSymbols;
  int instanceSymbolCount = 0;
  std::vector<std::string> usingReplaceSymbols;
  engine::Ref<GameObjectPool> ObjectPool;
  std::map<std::string, engine::Ref<engine::GameObject>> SymbolPbjMap;
  std::vector<LongSymbolConfig> longSymbolConfigs;
  std::map<std::string, int> longSymbolConfigDic;
  float bet = 0;  // the scripts'

  void SetReel(std::vector<engine::Ref<SlotsReel>> reels) { slotReels = std::move(reels); }
  // Nothing for an absent reel; otherwise the reel spins (stopCount goes back to 0 when this opens
  // a new spin).
  void StartReelSpin(SlotsReel* reel);
  void StopReelSpin(SlotsReel* reel, const std::vector<std::string>& result);
  // stopCount = 0, then spinEndCallBack (the scripts may end a spin by hand).
  void SpinEndFunc();

  // The set-up (Awake runs it): the pool, the template map and the long-symbol map, from the
  // fields as they are now. Running it again rebuilds the maps and tops the pools up.
  void Setup();
  // Whether the machine's reels move the one way that lands and settles (vertical, top to bottom).
  bool MovesDown() const { return spinType == SpinType::Vertical && slotsDirection == SlotsDirection::UpToDown; }
  // The template of a symbol name, or none.
  engine::GameObject* TemplateOf(const std::string& name) const;
  bool IsLongPiece(const std::string& name) const { return longSymbolConfigDic.count(name) != 0; }
  // A reel of this machine started spinning (SlotsReel::Spin calls it): opens a spin when none is
  // open, and takes back the count of a reel that had rested in this one.
  void ReelStarted(const SlotsReel* reel);
  // Counts a reel that came to rest; ends the spin when colCount have. A rest outside an open spin
  // (one ended by hand) is not counted.
  void ReelStopped(const SlotsReel* reel);
  bool spinOpen() const { return spinOpen_; }

  void Awake() override { Setup(); }

 private:
  bool spinOpen_ = false;
  std::set<int> rested_;  // instance ids of the reels counted in the open spin
};
