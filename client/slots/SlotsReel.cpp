/*
 * Scrolls a column by sliding the reel's transform down and, after each whole symbol size, pulling
 * it back while cells and long pictures step down one slot. InitData has to build the board before
 * Spin, and StopSpin counts only during a spin; Update then drives landing, overrun and settling
 * from inStop, stopOffset and inDamping. SymbolShiftDown turns names into pooled cells, read from
 * showReel at a falling showImgIdx or from results. Pictures spanning several rows live apart in
 * longPicCellList, and longPicCell marks the one whose pieces are still entering.
 */
#include "client/slots/SlotsReel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/base/Logger.h"
#include "client/content/GameObjectPool.h"
#include "client/slots/SlotsCell.h"
#include "client/slots/SlotsController.h"
#include "client/slots/SlotsTrace.h"
#include "client/slots/SlotsTypes.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

using engine::GameObject;
using engine::Vector3;

namespace {

constexpr Vector3 kUp{0, 1, 0};

void Refuse(const char* what, const std::string& why) { Logger::Error(std::string("(SlotsReel.") + what + ") " + why); }

}  // namespace

// ---- checks ----

bool SlotsReel::CheckStrip(const std::vector<std::string>& strip, const char* what) const {
  SlotsController* c = controller.get();
  if (!c) {
    Refuse(what, "the reel has no controller");
    return false;
  }
  // The first board uses rowCount + 1 names and leaves showImgIdx on one more, hence the 2: with
  // rowCount 3 the shortest strip has 5 names.
  if (static_cast<int>(strip.size()) < c->rowCount + 2) {
    Refuse(what, "a strip needs at least rowCount + 2 = " + std::to_string(c->rowCount + 2) + " names, " +
                     std::to_string(strip.size()) + " given");
    return false;
  }
  for (const std::string& name : strip)
    if (!c->TemplateOf(name)) {
      Logger::Error("不存在该symbolName:" + name);
      Refuse(what, "the strip names a symbol without a template: " + name);
      return false;
    }
  return true;
}

bool SlotsReel::CheckResults(const std::vector<std::string>& names, const char* what) const {
  SlotsController* c = controller.get();
  if (!c) {
    Refuse(what, "the reel has no controller");
    return false;
  }
  if (static_cast<int>(names.size()) < c->rowCount) {
    Refuse(what, "the results need rowCount = " + std::to_string(c->rowCount) + " names, " +
                     std::to_string(names.size()) + " given");
    return false;
  }
  for (const std::string& name : names)
    if (!c->TemplateOf(name)) {
      Logger::Error("不存在key：" + name);
      Refuse(what, "the results name a symbol without a template: " + name);
      return false;
    }
  return true;
}

int SlotsReel::WrapIndex(int idx) const {
  int n = static_cast<int>(showReel.size());
  if (n == 0) return 0;
  // C++ % keeps the sign of the dividend, so a negative index needs n added: with 10 names, -1
  // becomes 9 and 12 becomes 2.
  idx %= n;
  return idx < 0 ? idx + n : idx;
}

// ---- pool ----

GameObject* SlotsReel::Take(const std::string& name) {
  // Null stands for a lost controller, an unknown name, a missing pool, a failed spawn or a
  // template without SlotsCell, so a caller that gets an object can use its SlotsCell unchecked.
  SlotsController* c = controller.get();
  GameObject* tpl = c ? c->TemplateOf(name) : nullptr;
  GameObjectPool* pool = c ? c->ObjectPool.get() : nullptr;
  if (!tpl || !pool) return nullptr;
  GameObject* go = pool->Spawn(tpl, transform());
  if (!go) return nullptr;
  auto* cell = go->GetComponent<SlotsCell>();
  if (!cell) {
    Logger::Error("(SlotsReel) the template of " + name + " has no SlotsCell");
    pool->Unspawn(go);
    return nullptr;
  }
  cell->slotReel = this;
  cell->TakenBy(this);
  return go;
}

// Accepts null, so empty slots can be passed straight in. The caller's own reference in slotsCells
// or longPicCellList is not cleared here; the caller has to overwrite or erase it.
void SlotsReel::Return(SlotsCell* cell) {
  if (!cell) return;
  cell->longPicCell = {};
  SlotsController* c = controller.get();
  GameObjectPool* pool = c ? c->ObjectPool.get() : nullptr;
  if (pool)
    pool->Unspawn(cell->gameObject());
  else
    engine::Destroy(cell->gameObject());
}

// Needs slot in 0..rowCount and a symbolPos that long, as neither is checked here. row is
// one-based: slot 0 becomes row 1, and Group gets the slot back as row - 1.
void SlotsReel::Place(SlotsCell* cell, int slot) {
  cell->slotReel = this;
  engine::Transform* t = cell->transform();
  t->set_localScale(Vector3::one());
  t->set_localPosition(symbolPos[static_cast<size_t>(slot)]);
  cell->row = slot + 1;
}

void SlotsReel::Trace(const char* what, GameObject* go) const {
  if (!SlotsTrace::enabled) return;
  std::string who;
  if (go) {
    if (auto* cell = go->GetComponent<SlotsCell>())
      who = " " + cell->symbolName + " row " + std::to_string(cell->row);
    else
      who = " " + go->name();
  }
  SlotsTrace::Write("[slots] frame " + std::to_string(engine::Time::frameCount()) + " reel " + std::to_string(col) +
                    " " + what + who);
}

// ---- the board ----

void SlotsReel::Group(Grouping& grouping, SlotsCell* cell, bool everyPiece) {
  SlotsController* c = controller.get();
  // A group is full once g equals s, the picture's occupyRowCount, and the next cell starts
  // afresh. The starting pair g = 0, s = -1 does not match, so a new Grouping passes by.
  if (grouping.g == grouping.s) {
    grouping.s = -1;
    grouping.g = 0;
    grouping.picture = {};
  }
  if (!c->IsLongPiece(cell->symbolName)) return;
  if (grouping.g == 0) {
    GameObject* picGo = Take(cell->parentSymbolName);
    if (!picGo) {
      Logger::Error("(SlotsReel) the long picture " + cell->parentSymbolName + " of " + cell->symbolName +
                    " has no template");
      return;
    }
    auto* picture = picGo->GetComponent<SlotsCell>();
    picture->slotReel = this;
    picture->col = col;
    picGo->transform()->set_localScale(Vector3::one());
    // The cell must have been through Place, since row gives its slot. The offset counts half
    // symbols: awayLongCenterCnt 2 with a symbol size of 100 puts the picture 100 above this
    // piece.
    picGo->transform()->set_localPosition(symbolPos[static_cast<size_t>(cell->row - 1)] +
                                          kUp * (c->symbolSizePlusMargin * static_cast<float>(cell->awayLongCenterCnt) / 2));
    longPicCellList.emplace_back(picture);
    grouping.s = picture->occupyRowCount;
    grouping.picture = picture;
    cell->longPicCell = picture;
  } else {
    cell->longPicCell = everyPiece ? grouping.picture : engine::Ref<SlotsCell>();
  }
  grouping.g += 1;
}

bool SlotsReel::InitData(const std::vector<std::string>& strip, int column) {
  SlotsController* c = controller.get();
  if (!c) {
    Refuse("InitData", "the reel has no controller");
    return false;
  }
  if (!c->MovesDown()) {
    Refuse("InitData", "only vertical top-to-bottom reels are built");
    return false;
  }
  if (!CheckStrip(strip, "InitData")) return false;
  const int rows = c->rowCount;
  if (!isFirstInit && static_cast<int>(symbolPos.size()) < rows + 1) {
    Refuse("InitData", "symbolPos needs rowCount + 1 = " + std::to_string(rows + 1) + " slots, " +
                           std::to_string(symbolPos.size()) + " given");
    return false;
  }
  // The rest position is where the reel stands when idle; a reel that is moving keeps its own.
  if (!inSpin) defaultPos = transform()->localPosition();
  // The settle starts from here, dampingHeight below the rest position.
  dampingTo = defaultPos - kUp * c->dampingHeight;
  showReel = strip;
  editLastIdx = -1;  // an edit belonged to the strip it was made in
  col = column;
  // A later call swaps the strip but keeps the cells and showImgIdx. That index may lie past the
  // end of a shorter strip; WrapIndex folds it back when it is next read.
  if (isFirstInit) return true;
  longPicCell = {};
  longPicCellList.clear();
  SpinCount = 0;
  slotsCells.assign(static_cast<size_t>(rows + 1), {});
  // Starting at rowCount + 1 or higher lets the loop count down without wrapping. With 3 rows and
  // 10 names i starts in 4..9; from 4 it uses 4, 3, 2 and 1 and leaves 0 as the next name to
  // enter.
  int i = SlotsRandom::Range(rows + 1, static_cast<int>(showReel.size()) - 1);
  Grouping grouping;
  for (int j = 0; j <= rows; ++j, --i) {
    const std::string name = showReel[static_cast<size_t>(i)];
    GameObject* go = Take(name);
    if (!go) {
      Refuse("InitData", "no object for " + name + "; the board stays unbuilt");
      for (auto& cell : slotsCells) Return(cell.get());
      for (auto& pic : longPicCellList) Return(pic.get());
      slotsCells.clear();
      longPicCellList.clear();
      return false;
    }
    auto* cell = go->GetComponent<SlotsCell>();
    cell->col = col;
    cell->symbolName = name;
    cell->longPicCell = {};
    cell->isResult = false;
    Place(cell, j);
    slotsCells[static_cast<size_t>(j)] = cell;
    Group(grouping, cell, true);
    if (j < rows) {
      Trace("SlotReelInit", go);
      initCallBack.Invoke(go);
    }
    Trace("InstanceSymbol", go);
    instanceSymbolCallBack.Invoke(go);
  }
  showImgIdx = i;
  isFirstInit = true;
  return true;
}

bool SlotsReel::ResetBoard(const std::vector<std::string>& symbolReel) {
  SlotsController* c = controller.get();
  if (!c) {
    Refuse("ResetBoard", "the reel has no controller");
    return false;
  }
  const int rows = c->rowCount;
  // A shorter list is allowed and leaves the upper cells as they are.
  if (static_cast<int>(symbolReel.size()) > rows + 1 || static_cast<int>(symbolPos.size()) < rows + 1) {
    Refuse("ResetBoard", "up to rowCount + 1 names fit on " + std::to_string(symbolPos.size()) + " slots, " +
                             std::to_string(symbolReel.size()) + " given");
    return false;
  }
  for (const std::string& name : symbolReel)
    if (!c->TemplateOf(name)) {
      Logger::Error("不存在key：" + name);
      Refuse("ResetBoard", "no template for " + name);
      return false;
    }
  if (static_cast<int>(slotsCells.size()) != rows + 1) slotsCells.resize(static_cast<size_t>(rows + 1));
  // Every long picture goes back once (the one being assembled is on the list too).
  SlotsCell* assembling = longPicCell.get();
  for (auto& pic : longPicCellList) {
    if (pic.get() == assembling) assembling = nullptr;
    Return(pic.get());
  }
  Return(assembling);
  longPicCellList.clear();
  longPicCell = {};
  SpinCount = 0;
  Grouping grouping;
  for (size_t k = 0; k < symbolReel.size(); ++k) {
    Return(slotsCells[k].get());
    slotsCells[k] = {};
    GameObject* go = Take(symbolReel[k]);
    // The old cell has already been given back, so a failed spawn leaves this slot empty.
    if (!go) continue;
    auto* cell = go->GetComponent<SlotsCell>();
    cell->col = col;
    cell->symbolName = symbolReel[k];
    cell->longPicCell = {};
    cell->isResult = false;
    Place(cell, static_cast<int>(k));
    slotsCells[k] = cell;
    Group(grouping, cell, false);
    Trace("InstanceSymbol", go);
    instanceSymbolCallBack.Invoke(go);
    Trace("ResetSlotsBoard", go);
    resetBoardCallBack.Invoke(go);
  }
  return true;
}

bool SlotsReel::SetShowReel(const std::vector<std::string>& strip) {
  if (!CheckStrip(strip, "SetShowReel")) return false;
  showReel = strip;
  editLastIdx = -1;
  return true;
}

std::vector<std::string> SlotsReel::SlotNames() const {
  std::vector<std::string> out;
  for (const auto& cell : slotsCells) out.push_back(cell ? cell->symbolName : std::string());
  return out;
}

const char* SlotsReel::StateName() const {
  if (!isFirstInit) return "Unbuilt";
  // The order of these tests matters: inStop and inSpin stay set while settling, and inSpin stays
  // set while landing, so the later phase is asked for first.
  if (inDamping) return "Settling";
  SlotsController* c = controller.get();
  if (inStop) return c && stopOffset < c->rowCount ? "Landing" : "Overrun";
  return inSpin ? "Spinning" : "Idle";
}

// ---- spinning ----

bool SlotsReel::Spin() {
  SlotsController* c = controller.get();
  if (!c) {
    Refuse("Spin", "the reel has no controller");
    return false;
  }
  if (!c->MovesDown()) {
    Refuse("Spin", "only vertical top-to-bottom reels spin");
    return false;
  }
  if (!isFirstInit || static_cast<int>(slotsCells.size()) != c->rowCount + 1) {
    Refuse("Spin", "the board is not built (InitData first)");
    return false;
  }
  // Written as a negation so that NaN is refused too. With a size of 0 the step cap in Update
  // would be 0 and the reel would not move.
  if (!(c->symbolSizePlusMargin > 0)) {
    Refuse("Spin", "symbolSizePlusMargin must be above 0");
    return false;
  }
  spinLastTime = 0;
  dampingLastTime = 0;
  inDamping = false;
  readyStopCount = 0;
  // stopOffset stays at -2 while run-in symbols pass, is -1 when results[0] is next, and reaches
  // rowCount once everything has entered.
  stopOffset = -2;
  inSpin = true;
  inStop = false;
  moveOffset = 0;
  results.clear();
  c->ReelStarted(this);
  if (editLastIdx != -1) {
    // Puts back the strip name that StopSpin overwrote with results[0], so the preview lasts for
    // one spin.
    if (editLastIdx >= 0 && editLastIdx < static_cast<int>(showReel.size()))
      showReel[static_cast<size_t>(editLastIdx)] = editShowReelSymbolName;
    editLastIdx = -1;
  }
  return true;
}

bool SlotsReel::StopSpin(const std::vector<std::string>& stopResults) {
  if (inStop) return false;  // the first results of a spin stand
  if (!inSpin) {
    Logger::Warning("(SlotsReel.StopSpin) the reel is not spinning; the results are not used");
    return false;
  }
  if (!CheckResults(stopResults, "StopSpin")) return false;
  SlotsController* c = controller.get();
  results = stopResults;
  inStop = true;
  // The number of strip shifts before the results enter, 5 with 3 rows. The loop below walks the
  // entries those shifts will read, from showImgIdx downwards.
  readyStopCount = 2 * c->rowCount - 1;
  if (!c->longSymbolConfigDic.empty() && !showReel.empty()) {
    auto preview = c->longSymbolConfigDic.find(results[0]);
    int previewAt = preview == c->longSymbolConfigDic.end() ? -1 : preview->second;
    for (int j = 0; j < readyStopCount; ++j) {
      auto k = static_cast<size_t>(WrapIndex(showImgIdx - j));
      // A picture begun during the run-in could still be assembling when the results enter, and
      // their long pieces would attach to it. Unlike the preview, these replacements are not
      // undone by Spin.
      if (c->IsLongPiece(showReel[k]) && !c->usingReplaceSymbols.empty()) {
        int pick = SlotsRandom::Range(0, static_cast<int>(c->usingReplaceSymbols.size()) - 1);
        const std::string& stand = c->usingReplaceSymbols[static_cast<size_t>(pick)];
        if (c->TemplateOf(stand))
          showReel[k] = stand;
        else
          Logger::Error("(SlotsReel.StopSpin) the replacement symbol " + stand + " has no template");
      }
      // The offset configured for results[0] picks the run-in entry that shows it early; an offset
      // of readyStopCount or more matches nothing. The name saved is the one left after any
      // replacement above.
      if (j == previewAt) {
        editLastIdx = static_cast<int>(k);
        editShowReelSymbolName = showReel[k];
        showReel[k] = results[0];
      }
    }
  }
  return true;
}

float SlotsReel::GetSpeed() const {
  SlotsController* c = controller.get();
  if (!c) return 0;
  if (c->speedCurve.length() == 0) return c->spinSpeed;
  float t = c->spinLastTime > 0 ? spinLastTime / c->spinLastTime : 1.0f;
  return c->spinSpeed * c->speedCurve.Evaluate(t);
}

Vector3 SlotsReel::GetDampingPos() const {
  SlotsController* c = controller.get();
  if (!c || !(c->dampingLastTime > 0)) return defaultPos;
  float t = c->dampingSpeedCurve.Evaluate(dampingLastTime / c->dampingLastTime);
  // A linear blend: curve value 0 gives dampingTo and 1 the rest position. With dampingHeight 40,
  // a value of 0.25 lies 30 below rest, and a value above 1 swings past it.
  return dampingTo * (1 - t) + defaultPos * t;
}

void SlotsReel::CaCalculatePos(Vector3& pos, float d, bool isReset) const {
  SlotsController* c = controller.get();
  // isReset flips the direction, which FullStep uses to take back a slot of travel. An axis and
  // direction that do not match, such as Vertical with LeftToRight, leave pos unchanged.
  if (isReset) d = -d;
  if (c->spinType == SpinType::Vertical) {
    if (c->slotsDirection == SlotsDirection::UpToDown) pos.y -= d;
    if (c->slotsDirection == SlotsDirection::DownToUp) pos.y += d;
  } else {
    if (c->slotsDirection == SlotsDirection::RightToLeft) pos.x -= d;
    if (c->slotsDirection == SlotsDirection::LeftToRight) pos.x += d;
  }
}

void SlotsReel::UpdateInDamping(const Vector3& pos) {
  SlotsController* c = controller.get();
  if (std::fabs(pos.y - defaultPos.y) >= c->dampingHeight) {
    inDamping = true;
    Trace("StartDamping", gameObject());
    // Runs before Update writes the new position, so a script that reads the transform here still
    // sees the previous one.
    startDampingCallBack.Invoke(gameObject());
  }
}

void SlotsReel::Damping(Vector3& pos, float dt) {
  SlotsController* c = controller.get();
  dampingLastTime += dt;
  if (!(c->dampingLastTime > 0) || dampingLastTime >= c->dampingLastTime) {
    // Sets y exactly, whatever value the curve ends on. Clearing the flags is also the signal:
    // Update finds inSpin and inStop both false and reports the stop.
    pos.y = defaultPos.y;
    inSpin = false;
    inStop = false;
    inDamping = false;
    return;
  }
  pos = GetDampingPos();
}

void SlotsReel::MoveLongPictures() {
  SlotsController* c = controller.get();
  const float size = c->symbolSizePlusMargin;
  for (auto it = longPicCellList.begin(); it != longPicCellList.end();) {
    SlotsCell* pic = it->get();
    if (!pic) {
      it = longPicCellList.erase(it);
      continue;
    }
    // Pictures hang under the reel's transform, which FullStep is pulling back up by one size, so
    // each moves down by the same amount to keep its place on screen.
    Vector3 p = pic->transform()->localPosition();
    p.y -= size;
    pic->transform()->set_localPosition(p);
    // The limit lies (occupyRowCount + 1) / 2 sizes below slot 0. Three rows of 100 give 200,
    // where a picture centred on its position has just cleared that slot.
    float gone = (symbolPos[0] - kUp * (static_cast<float>(pic->occupyRowCount + 1) * size / 2)).y;
    if (p.y <= gone) {
      // longPicCell must not keep a picture that is given back, or SymbolShiftDown would link new
      // pieces to it.
      if (longPicCell.get() == pic) {
        longPicCell = {};
        SpinCount = 0;
      }
      Return(pic);
      it = longPicCellList.erase(it);
    } else {
      ++it;
    }
  }
}

bool SlotsReel::FullStep(Vector3& pos) {
  SlotsController* c = controller.get();
  // One slot per call is enough, because Update caps each step below a full size. The remainder
  // carries over: at size 100, an offset of 90 plus a step of 95 gives 185, and 85 stays for the
  // next frame.
  if (moveOffset < c->symbolSizePlusMargin) return false;
  CaCalculatePos(pos, c->symbolSizePlusMargin, true);
  MoveLongPictures();
  moveOffset -= c->symbolSizePlusMargin;
  return true;
}

void SlotsReel::SymbolShiftDown(bool isSetResult, int idx) {
  SlotsController* c = controller.get();
  if (!c || static_cast<int>(slotsCells.size()) != c->rowCount + 1 ||
      static_cast<int>(symbolPos.size()) < c->rowCount + 1 || showReel.empty()) {
    Refuse("SymbolShiftDown", "the board is not built");
    return;
  }
  const int rows = c->rowCount;
  SlotsCell* assembling = longPicCell.get();
  // SpinCount counts the shifts since the picture's first piece. A 3-row picture takes its pieces
  // at 0, 1 and 2, so finding 2 here means it is complete and the coming symbol no longer belongs
  // to it.
  if (assembling && SpinCount == assembling->occupyRowCount - 1) {
    SpinCount = 0;
    longPicCell = {};
    assembling = nullptr;
  }
  const bool fromResults = isSetResult && idx >= 0 && idx < rows && idx < static_cast<int>(results.size());
  std::string name = fromResults ? results[static_cast<size_t>(idx)] : showReel[static_cast<size_t>(WrapIndex(idx))];
  if (assembling) SpinCount += 1;
  if (!c->TemplateOf(name)) {
    // Checked where names come in; one that got past (a field written directly) stands in for
    // the first known symbol, so the reel still shifts and lands.
    Logger::Error("不存在key：" + name);
    if (c->SymbolPbjMap.empty()) return;
    name = c->SymbolPbjMap.begin()->first;
  }
  GameObject* go = Take(name);
  if (!go) return;
  auto* cell = go->GetComponent<SlotsCell>();
  cell->slotReel = this;
  cell->symbolName = name;
  cell->longPicCell = {};
  if (cell->parentSymbolName.empty()) {
    Trace("InstanceSymbol", go);
    // Scripts are called before this method sets the cell's row, col and isResult; onSetSprite at
    // the end comes after them.
    instanceSymbolCallBack.Invoke(go);
  } else if (!assembling) {
    GameObject* picGo = Take(cell->parentSymbolName);
    auto* picture = picGo ? picGo->GetComponent<SlotsCell>() : nullptr;
    if (picture && picture->occupyRowCount > 1) {
      longPicCell = picture;
      SpinCount = 0;
      picture->col = col;
      picture->slotReel = this;
      picGo->transform()->set_localScale(Vector3::one());
      // Raises the picture so that its lowest row covers the entry slot: 3 rows of 100 give an
      // offset of 100.
      picGo->transform()->set_localPosition(
          symbolPos[static_cast<size_t>(rows)] +
          kUp * (static_cast<float>(picture->occupyRowCount - 1) * c->symbolSizePlusMargin / 2));
      longPicCellList.emplace_back(picture);
      cell->longPicCell = picture;
      Trace("InstanceSymbol", picGo);
      instanceSymbolCallBack.Invoke(picGo);
    } else {
      // A picture that spans one row or none is no long picture: the piece shows on its own.
      if (picture) Return(picture);
      Logger::Warning("(SlotsReel) " + cell->parentSymbolName + " is no long picture (occupyRowCount above 1)");
      Trace("InstanceSymbol", go);
      instanceSymbolCallBack.Invoke(go);
    }
  } else {
    cell->longPicCell = assembling;
    Trace("InstanceSymbol", go);
    instanceSymbolCallBack.Invoke(go);
  }
  // The bottom cell is released only after the new one is secured, so a failed Take above leaves
  // the board whole.
  Return(slotsCells[0].get());
  for (int s = 0; s < rows; ++s) slotsCells[static_cast<size_t>(s)] = slotsCells[static_cast<size_t>(s + 1)];
  slotsCells[static_cast<size_t>(rows)] = cell;
  cell->isResult = fromResults;
  // Results do not use up the strip, so showImgIdx moves only when the name came from showReel.
  if (!fromResults) showImgIdx = WrapIndex(showImgIdx - 1);
  cell->col = col;
  for (int s = 0; s <= rows; ++s)
    if (SlotsCell* placed = slotsCells[static_cast<size_t>(s)].get()) Place(placed, s);
  if (fromResults) {
    Trace("SlotSetSprite", go);
    onSetSprite.Invoke(go);
  }
}

void SlotsReel::Update() {
  if (!inSpin) return;
  SlotsController* c = controller.get();
  if (!c || static_cast<int>(slotsCells.size()) != c->rowCount + 1) {
    Refuse("Update", "the reel lost its controller or its board; it stops where it is");
    inSpin = inStop = inDamping = false;
    return;
  }
  const float dt = engine::Time::deltaTime() * SlotsData::speedLevel;
  spinLastTime += dt;
  Vector3 pos = transform()->localPosition();
  const int rows = c->rowCount;
  if (inDamping) {
    Damping(pos, dt);
  } else {
    const float v = GetSpeed();
    // The cap keeps a long frame from crossing two slots, since FullStep handles one; travel
    // beyond it is dropped, not caught up.
    const float step = std::min(dt * v, 0.95f * c->symbolSizePlusMargin);
    if (!inStop) {
      speed = v;
      CaCalculatePos(pos, step, false);
      moveOffset += step;
      if (FullStep(pos)) SymbolShiftDown(false, showImgIdx);
    } else if (stopOffset < rows) {
      // With 3 rows the first 5 full steps use up readyStopCount and take stopOffset to -1. Steps
      // 6 to 8 bring in results[0] to results[2]. Step 9 adds a strip symbol above the window and
      // takes stopOffset to 3, which ends this phase with results[0] in slot 0.
      CaCalculatePos(pos, step, false);
      moveOffset += step;
      if (FullStep(pos)) {
        if (stopOffset >= -1) {
          int k = stopOffset + 1;
          if (k < rows)
            SymbolShiftDown(true, k);
          else
            SymbolShiftDown(false, showImgIdx);
        } else {
          SymbolShiftDown(false, showImgIdx);
          if (readyStopCount > 0) readyStopCount -= 1;
        }
        if (readyStopCount == 0) stopOffset += 1;
      }
    } else {
      // No more shifts: the reel slides on past its rest position until UpdateInDamping starts the
      // settle.
      CaCalculatePos(pos, step, false);
      UpdateInDamping(pos);
    }
  }
  transform()->set_localPosition(pos);
  if (SlotsTrace::enabled) {
    char line[160];
    std::snprintf(line, sizeof line, "[slots] frame %d reel %d y=%.2f state=%s moveOffset=%.2f stopOffset=%d",
                  engine::Time::frameCount(), col, static_cast<double>(pos.y), StateName(),
                  static_cast<double>(moveOffset), stopOffset);
    SlotsTrace::Write(line);
  }
  // Reached once Damping has finished; the position is already written, so scripts find the reel
  // at rest.
  if (!inStop && !inSpin) {
    Trace("SlotReelEndSpin", gameObject());
    stopedCallBack.Invoke(gameObject());
    if (SlotsController* ctrl = controller.get()) ctrl->ReelStopped(this);
  }
}
