// The slots themes: compact amounts, theme 2's amount cells, win lines and theme 10's pointer.
#include <cmath>

#include "MachineFixture.h"
#include "client/slots/LineItem.h"
#include "client/slots/SlotsUtil.h"
#include "client/slots/Theme10_Pointer.h"
#include "client/slots/Theme2SlotsCell.h"
#include "client/slots/Theme2SlotsReel.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/TweenRotation.h"

namespace slotstest {
namespace {

TEST(Amounts, CompactTextsByLengthClass) {
  struct Case {
    double val;
    // The class decides the form: 12345678 reads 12M in class 4 but 12345K in class 8.
    int numLen;
    const char* text;
  };
  // The short forms cut and do not round: 9999999 becomes 9999K, and 999999999999 stays 999B. The
  // comma form does round, so 1234.5 gives 1,235. Below 1000 the amount is left as it is, 999.5
  // included, and the negative amount and those from 1e18 up are written out with no unit.
  for (Case c : {Case{999, 2, "999"}, Case{12345, 2, "12K"}, Case{1234567, 2, "1M"}, Case{1234, 4, "1,234"},
                 Case{12345, 4, "12K"}, Case{12345678, 4, "12M"}, Case{12345678, 8, "12345K"},
                 Case{123456, 8, "123,456"}, Case{1000, 2, "1K"}, Case{1000, 4, "1,000"},
                 // every digit of amounts past single precision
                 Case{123456789, 12, "123456789"}, Case{123456789, 10, "123456K"}, Case{123456789, 2, "123M"},
                 Case{16777217, 9, "16,777,217"}, Case{99999999, 9, "99,999,999"}, Case{100000000, 9, "100000K"},
                 // bounds: each range includes its lower bound
                 Case{9999, 3, "9,999"}, Case{10000, 3, "10K"}, Case{9999999, 3, "9999K"}, Case{10000000, 3, "10M"},
                 Case{999999999999.0, 2, "999B"}, Case{1e15, 2, "1Q"}, Case{1e18, 2, "1000000000000000000"},
                 Case{1e18, 4, "1000000000000000000"}, Case{1e17, 5, "100Q"}, Case{1e20, 5, "100000000000000000000"}, Case{1234.5, 6, "1,235"},
                 Case{999.5, 4, "999.5"}, Case{0, 2, "0"}, Case{-5000, 2, "-5000"}, Case{5000, 11, "5000"}}) {
    EXPECT_EQ(SlotsUtil::GetStaticLengthCureency(c.val, c.numLen), c.text) << c.val << " class " << c.numLen;
  }
}

class Themes : public MachineFixture {};

TEST_F(Themes, ATheme2CellShowsBetTimesItsNumberInItsWidthClass) {
  struct Case {
    float width;
    const char* symbol;
    const char* text;
  };
  // The bet of 200 times symbol 5 is 1000, written 1K in the narrow cell and 1,000 in the wide
  // one. Names that are not plain whole numbers, x5 and -5, give an empty text.
  for (Case c : {Case{270, "5", "1K"}, Case{540, "5", "1,000"}, Case{270.5f, "5", "1K"}, Case{539.5f, "5", "1,000"}, Case{270, "x5", ""},
                 Case{270, "-5", ""}}) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.symbol);
    SetUp();
    SlotsData::bet = 200;
    MakeMachine(3, 1, {});
    machine->symbolWidth = c.width;
    machine->symbolSizePlusMargin = 240;
    GameObject* shelf = machine->transform()->Find("Symbols")->gameObject();
    // The symbol under test and four others make five names, the shortest strip three rows allow.
    // They are registered before Setup so that it finds them.
    for (const char* n : {c.symbol, "7", "8", "9", "10"}) {
      GameObject* t = GameObject::Create(n, shelf->transform());
      auto* cell = t->AddComponent<Theme2SlotsCell>();
      GameObject* label = GameObject::Create("Value", t->transform());
      cell->winValeLabel = label->AddComponent<engine::ui::Label>();
      cell->bg = t->AddComponent<engine::ui::TextureWidget>();
      machine->usingSymbols.push_back({n, t});
    }
    machine->Setup();
    GameObject* go = GameObject::Create("Reel", machine->transform());
    auto* reel = go->AddComponent<Theme2SlotsReel>();
    reel->controller = machine;
    // Four positions for three rows: the last is the slot above the window.
    for (int s = 0; s <= 3; ++s) reel->symbolPos.push_back({0, s * 240.0f, 0});
    // The capture opens before the cells are built, so it holds whatever they log from then on.
    engine::LogCapture log;
    ASSERT_TRUE(reel->InitData({"7", "8", "9", "10", c.symbol}, 0));
    ASSERT_TRUE(reel->ResetBoard({c.symbol, "7", "8", "9"}));
    Frame();  // the cells start
    auto* cell = static_cast<Theme2SlotsCell*>(reel->slotsCells[0].get());
    EXPECT_EQ(cell->slotsReel.get(), reel);
    EXPECT_EQ(cell->defaultWidth, c.width == 270.5f ? 270 : c.width == 539.5f ? 540 : static_cast<int>(c.width))
        << "halves go to the even whole number";
    EXPECT_EQ(cell->bg->width(), cell->defaultWidth);
    EXPECT_EQ(cell->bg->height(), 240);
    EXPECT_EQ(cell->winValeLabel->text(), c.text);
    // The two sides must agree: a text goes with a silent log, and an empty text with the message.
    EXPECT_EQ(std::string(c.text).empty(), log.Contains("is not a whole number"));
    TearDown();
  }
}

TEST_F(Themes, APooledTheme2CellFollowsTheReelThatTookItLast) {
  SlotsData::bet = 1;
  MakeMachine(3, 2, {});
  machine->symbolWidth = 270;
  GameObject* shelf = machine->transform()->Find("Symbols")->gameObject();
  for (const char* n : {"1", "2", "3", "4", "5"}) {
    GameObject* t = GameObject::Create(n, shelf->transform());
    auto* cell = t->AddComponent<Theme2SlotsCell>();
    cell->winValeLabel = GameObject::Create("Value", t->transform())->AddComponent<engine::ui::Label>();
    machine->usingSymbols.push_back({n, t});
  }
  machine->instanceSymbolCount = 0;
  machine->Setup();
  SlotsReel* left = AddReel(0);
  SlotsReel* right = AddReel(1);
  Names strip = {"1", "2", "3", "4", "5"};
  left->InitData(strip, 0);
  right->InitData(strip, 1);
  left->ResetBoard({"3"});
  Frame();  // the cells start
  auto* moved = static_cast<Theme2SlotsCell*>(left->slotsCells[0].get());
  left->ResetBoard({"1"});  // `moved` goes back to the pool
  // Four cells of symbol 3 are asked for at once so that the one just returned is among those the
  // right reel takes.
  right->ResetBoard({"3", "3", "3", "3"});
  bool found = false;
  for (auto& c : right->slotsCells) found |= c.get() == moved;
  ASSERT_TRUE(found) << "the pool handed the same object to the other reel";
  // The name is changed by hand and only the right reel's callback is fired. The text can turn to
  // 1 x 5 = 5 only if the cell now listens to that reel and no longer just to the left one.
  moved->symbolName = "5";
  right->instanceSymbolCallBack.Invoke(nullptr);
  EXPECT_EQ(moved->winValeLabel->text(), "5");
}

TEST_F(Themes, ALineTurnsTowardsItsEndAndStretchesToTheDistance) {
  struct Case {
    engine::Vector3 from, to;
    float scale;
    float angle;  // degrees, signed
    int width;
  };
  // The width is the distance divided by the scale, as a whole number: the diagonal of 100 by 100
  // is 141.4 and gives 141. For 60 right and 80 down the distance is 100, halved to 50 by the
  // scale of 2, and the angle is that of -80 over 60, about -53.13 degrees.
  for (Case c : {Case{{0, 0}, {0, -100}, 1, -90, 100}, Case{{0, 0}, {100, 100}, 1, 45, 141},
                 Case{{10, 10}, {10 + 60, 10 - 80}, 2, -53.1301f, 50}, Case{{0, 0}, {-100, 0}, 1, -180, 100}}) {
    GameObject* go = GameObject::Create("Line");
    auto* item = go->AddComponent<LineItem>();
    item->line = go->AddComponent<engine::ui::TextureWidget>();
    ASSERT_TRUE(item->DrawLine(c.from, c.to, engine::Color(1, 0, 0), c.scale, 7));
    EXPECT_TRUE(go->transform()->localRotation() == engine::Quaternion::Euler(0, 0, c.angle)) << c.angle;
    EXPECT_EQ(item->line->width(), c.width);
    EXPECT_EQ(item->line->depth(), 7);
    EXPECT_EQ(item->line->color(), engine::Color(1, 0, 0));
    EXPECT_EQ(item->endPosition, c.to);
  }
  GameObject* go = GameObject::Create("Line");
  auto* item = go->AddComponent<LineItem>();
  engine::LogCapture log;
  // A scale of 0 would be the divisor of the width, so the call is refused and logged.
  EXPECT_FALSE(item->DrawLine({0, 0}, {1, 1}, engine::Color(), 0, 1));
  EXPECT_TRUE(log.Contains("world scale"));
}

TEST_F(Themes, TheWheelPointerBendsWithTheWheelAcrossZeroAndSpringsBack) {
  GameObject* wheel = GameObject::Create("Wheel");
  GameObject* pointerGo = GameObject::Create("Pointer");
  auto* pointer = pointerGo->AddComponent<Theme10_Pointer>();
  pointer->wheel = wheel->transform();
  pointer->multi = 0.5f;
  GameObject* peg = GameObject::Create("Zhuzi");
  auto* pegCollider = peg->AddComponent<engine::BoxCollider2D>();
  GameObject* other = GameObject::Create("Rim");
  auto* otherCollider = other->AddComponent<engine::BoxCollider2D>();

  // The wheel is turned before the peg enters because its angle at that moment is what later turns
  // are measured from.
  wheel->transform()->set_localEulerAngles({0, 0, 350});
  pointer->OnTriggerEnter2D(otherCollider);
  EXPECT_FALSE(pointer->enterCollision) << "only pegs count";
  pointer->OnTriggerEnter2D(pegCollider);
  ASSERT_TRUE(pointer->enterCollision);
  struct Case {
    float wheelZ, bend;
  };
  // The bend is the wheel's turn since 350 times multi, with the sign reversed: 5 degrees on give
  // -2.5, 20 give -10, and 10 back give 5.
  for (Case c : {Case{355, -2.5f}, Case{10, -10}, Case{340, 5}}) {  // 350 -> 10 crosses 0: 20 degrees
    wheel->transform()->set_localEulerAngles({0, 0, c.wheelZ});
    Frame();
    EXPECT_TRUE(pointerGo->transform()->localRotation() == engine::Quaternion::Euler(0, 0, c.bend)) << c.wheelZ;
  }
  pointer->OnTriggerExit2D(pegCollider);
  EXPECT_FALSE(pointer->enterCollision);
  EXPECT_TRUE(pointer->exitCollision);
  // Six frames outlast the tween, so the pointer has to be exactly upright and not merely close to
  // it.
  for (int i = 0; i < 6; ++i) Frame();  // 0.2 s of a 0.1 s tween
  EXPECT_TRUE(pointerGo->transform()->localRotation() == engine::Quaternion::identity());
  EXPECT_TRUE(pointer->exitCollision) << "upright: no second spring";

  // A wheel that flings the pointer past 100 degrees while it springs back gets one more spring.
  pointerGo->transform()->set_localEulerAngles({0, 0, -120});
  // exitCollision is still set from the exit above, so this frame checks the pointer's tilt.
  // Starting the extra spring clears the flag, which keeps the following frames from starting
  // another.
  Frame();
  EXPECT_FALSE(pointer->exitCollision);
  auto* tween = pointerGo->GetComponent<engine::ui::TweenRotation>();
  ASSERT_TRUE(tween);
  EXPECT_TRUE(tween->enabled());
}

}  // namespace
}  // namespace slotstest
