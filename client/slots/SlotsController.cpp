/*
 * Prepares a machine's symbol pool and lookup maps, and decides when a spin is over. Reels report
 * their starts and rests through ReelStarted and ReelStopped, which share spinOpen_, stopCount and
 * rested_. Setup has to run before templates or long pieces are looked up.
 */
#include "client/slots/SlotsController.h"

#include "client/base/Logger.h"
#include "client/content/GameObjectPool.h"
#include "client/slots/SlotsCell.h"
#include "client/slots/SlotsReel.h"
#include "client/slots/SlotsTrace.h"
#include "engine/core/Time.h"

void SlotsController::StartReelSpin(SlotsReel* reel) {
  if (!reel) return;
  reel->Spin();  // tells the reel's machine (ReelStarted)
}

void SlotsController::StopReelSpin(SlotsReel* reel, const std::vector<std::string>& result) {
  if (!reel) return;
  reel->StopSpin(result);
}

void SlotsController::SpinEndFunc() {
  // Cleared before the callback, so that a handler which starts the next spin opens a fresh one
  // that nothing here resets afterwards.
  stopCount = 0;
  spinOpen_ = false;
  rested_.clear();
  spinEndCallBack.Invoke();
}

void SlotsController::ReelStarted(const SlotsReel* reel) {
  if (!spinOpen_) {
    spinOpen_ = true;
    stopCount = 0;
    rested_.clear();
    return;
  }
  // erase returns 1 only for a reel already counted: with three at rest, restarting one of them
  // brings stopCount from 3 to 2. The test above 0 matters because stopCount is public.
  if (reel && rested_.erase(reel->GetInstanceID()) && stopCount > 0) stopCount -= 1;
}

void SlotsController::ReelStopped(const SlotsReel* reel) {
  if (!spinOpen_) return;
  // insert reports false for an id already in the set, so a reel that reports twice counts once. A
  // null reel has no id and is counted on each call.
  if (reel && !rested_.insert(reel->GetInstanceID()).second) return;  // counted already
  stopCount += 1;
  if (stopCount >= colCount) {
    if (SlotsTrace::enabled)
      SlotsTrace::Write("[slots] frame " + std::to_string(engine::Time::frameCount()) + " reel " +
                        std::to_string(reel ? reel->col : -1) + " SlotSpinEnd");
    // The same order as in SpinEndFunc: close the spin first, then call out.
    stopCount = 0;
    spinOpen_ = false;
    rested_.clear();
    spinEndCallBack.Invoke();
  }
}

void SlotsController::Setup() {
  SymbolPbjMap.clear();
  // Prefers the assigned pool, then one already on this object, and adds a new one last, so a
  // repeated Setup keeps using the same pool.
  GameObjectPool* pool = ObjectPool.get();
  if (!pool) pool = gameObject()->GetComponent<GameObjectPool>();
  if (!pool) pool = gameObject()->AddComponent<GameObjectPool>();
  ObjectPool = pool;
  for (const SymbolNameObjDic& entry : usingSymbols) {
    // Only accepted entries are in the map, so one skipped for a bad template does not block a
    // later entry of the same name.
    if (SymbolPbjMap.count(entry.symbolName)) {
      Logger::Error("已经存在Key：" + entry.symbolName);
      continue;
    }
    if (!entry.obj) {
      Logger::Error("(SlotsController) the symbol " + entry.symbolName + " has no template");
      continue;
    }
    if (!entry.obj->GetComponent<SlotsCell>()) {
      Logger::Error("(SlotsController) the template of " + entry.symbolName + " has no SlotsCell");
      continue;
    }
    pool->CreatePool(entry.obj.get(), instanceSymbolCount);
    SymbolPbjMap[entry.symbolName] = entry.obj;
  }
  longSymbolConfigDic.clear();
  for (const LongSymbolConfig& c : longSymbolConfigs) {
    if (!longSymbolConfigDic.emplace(c.name, c.preShowIdx).second)
      Logger::Error("(SlotsController) the long symbol " + c.name + " is configured twice; the later entry is skipped");
  }
  // Only logged: the pool and both maps are complete by now.
  if (!MovesDown())
    Logger::Error("(SlotsController) only vertical top-to-bottom reels land and settle; this machine's reels will not "
                  "be built");
}

engine::GameObject* SlotsController::TemplateOf(const std::string& name) const {
  // find, unlike operator[], does not add an empty entry for an unknown name.
  auto it = SymbolPbjMap.find(name);
  return it == SymbolPbjMap.end() ? nullptr : it->second.get();
}
