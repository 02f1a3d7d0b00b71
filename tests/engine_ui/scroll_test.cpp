#include <vector>

#include "UiTest.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A vertical list: a 200 × 100 window (y -50..50) over five rows of 40, the first row's top at
// the window's top, so the content is 200 tall and can move 100.
class Scroll : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    MakeRoot();
    view = GameObject::Create("View", root->transform());
    panel = view->AddComponent<Panel>();
    panel->clipping = Clipping::SoftClip;
    panel->set_baseClipRegion({0, 0, 200, 100});
    sv = view->AddComponent<ScrollView>();
    sv->movement = ScrollView::Movement::Vertical;
    for (int i = 0; i < 5; ++i) {
      Widget* row = Add<Sprite>("row" + std::to_string(i), view, 200, 40, 0, {0, 30.0f - 40 * i, 0});
      row->raycastTarget = true;
      row->gameObject()->AddComponent<DragScrollView>();
    }
    sv->onSpringDirection.Add([this](int d) { springs.push_back(d); });
    sv->onStoppedMoving.Add([this] { ++stopped; });
    sv->onDragFinished.Add([this] { ++dragsFinished; });
    Frame();
  }
  float Amount() { return sv->GetDragAmount().y; }
  float Offset() { return view->transform()->localPosition().y; }

  GameObject* view = nullptr;
  Panel* panel = nullptr;
  ScrollView* sv = nullptr;
  std::vector<int> springs;
  int stopped = 0, dragsFinished = 0;
};

TEST_F(Scroll, TheRelativePositionMapsOntoTheContentAndTheScrollBar) {
  EXPECT_FLOAT_EQ(Amount(), 0);
  EXPECT_TRUE(sv->shouldMoveVertically());
  EXPECT_FALSE(sv->shouldMoveHorizontally());
  sv->SetDragAmount(0, 1);
  EXPECT_FLOAT_EQ(Offset(), 100) << "the end of the content at the end of the window";
  EXPECT_EQ(panel->clipOffset(), Vector2(0, -100)) << "the window stays on screen";
  sv->SetDragAmount(0, 0.25f);
  EXPECT_FLOAT_EQ(Offset(), 25);
  EXPECT_FLOAT_EQ(Amount(), 0.25f);
  sv->SetDragAmount(0, 7);
  EXPECT_FLOAT_EQ(Amount(), 1) << "clamped";

  GameObject* barGo = GameObject::Create("Bar", root->transform());
  auto* bar = barGo->AddComponent<ProgressBar>();
  sv->verticalScrollBar = bar;
  sv->set_enabled(false);
  sv->set_enabled(true);  // hooks the bar
  sv->SetDragAmount(0, 0.5f);
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);
  bar->set_value(0.75f);
  EXPECT_FLOAT_EQ(Offset(), 75) << "moving the bar scrolls";
  sv->ResetPosition();
  EXPECT_FLOAT_EQ(Offset(), 0);
  EXPECT_FLOAT_EQ(bar->value(), 0);
}

TEST_F(Scroll, DraggingPastTheEndSpringsBackAndComesToRest) {
  Input::PointerDown(Px(0, 10), 0);
  Frame();
  Input::PointerMove(Px(0, 60), 0);  // past the touch drag threshold: the whole move drags
  Frame();
  EXPECT_NEAR(Offset(), 50, 1e-3f);
  EXPECT_TRUE(sv->isDragging());
  Input::PointerMove(Px(0, 160), 0);
  Frame();
  EXPECT_NEAR(Offset(), 150, 1e-3f) << "inside the limits until this move";
  Input::PointerMove(Px(0, 180), 0);
  Frame();
  EXPECT_NEAR(Offset(), 160, 1e-3f) << "beyond the end it follows at half speed";
  Input::PointerUp(Px(0, 180), 0);
  Frame();
  EXPECT_EQ(dragsFinished, 1);
  EXPECT_EQ(springs, std::vector<int>{ScrollView::kTail});
  EXPECT_EQ(stopped, 0) << "still springing";
  for (int i = 0; i < 300 && stopped == 0; ++i) Frame();
  EXPECT_EQ(stopped, 1);
  EXPECT_NEAR(Offset(), 100, 1e-3f);
  EXPECT_NEAR(Amount(), 1, 1e-3f);
}

TEST_F(Scroll, ADragIsToldAtItsStartAndItsMomentumAfterTheRelease) {
  int started = 0, momentum = 0;
  sv->onDragStarted.Add([&] { ++started; });
  sv->onMomentumMove.Add([&] { ++momentum; });
  Input::PointerDown(Px(0, 10), 0);
  Frame();
  EXPECT_EQ(started, 0) << "a press is not a drag";
  Input::PointerMove(Px(0, 55), 0);  // past the touch drag threshold
  Frame();
  Input::PointerMove(Px(0, 60), 0);
  Frame();
  EXPECT_EQ(started, 1) << "once per drag";
  EXPECT_EQ(momentum, 0) << "no momentum while held";
  Input::PointerUp(Px(0, 60), 0);
  Frame();
  for (int i = 0; i < 300 && stopped == 0; ++i) Frame();
  EXPECT_GT(momentum, 0);
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(started, 1);
}

// Dragged at a steady 120 units a second and let go in a frame without movement (which halves
// the speed), the content glides 60 / dampenStrength units whatever the frame rate (free of the
// view's limits here).
TEST_F(Scroll, AGlideGoesAsFarAtAnyFrameRate) {
  sv->restrictWithinPanel = false;
  float glides[2];
  int k = 0;
  for (int fps : {30, 120}) {
    double dt = 1.0 / fps;
    sv->ResetPosition();
    float y = 10;
    Input::PointerDown(Px(0, y), 0);
    Frame(dt);
    Input::PointerMove(Px(0, y += 50), 0);  // starts the drag
    Frame(dt);
    for (int i = 0; i < fps; ++i) {  // a second at a steady 120 units a second
      Input::PointerMove(Px(0, y += 120.0f / fps), 0);
      Frame(dt);
    }
    float released = Offset();
    Input::PointerUp(Px(0, y), 0);
    int before = stopped;
    for (int i = 0; i < 20 * fps && stopped == before; ++i) Frame(dt);
    EXPECT_EQ(stopped, before + 1) << fps << " fps: came to rest";
    glides[k++] = Offset() - released;
  }
  // It stops below 1 unit a second, 1/9 of a unit short of the whole glide.
  EXPECT_NEAR(glides[0], 60 / sv->dampenStrength, 0.3f) << "30 fps";
  EXPECT_NEAR(glides[1], glides[0], 0.3f) << "120 fps against 30 fps";
}

TEST_F(Scroll, TheWheelScrollsByAQuarterWindowWithinTheLimits) {
  sv->SetDragAmount(0, 0.5f);
  sv->Scroll(-1);
  EXPECT_FLOAT_EQ(Offset(), 75);
  sv->Scroll(-1);
  sv->Scroll(-1);
  EXPECT_FLOAT_EQ(Offset(), 100) << "kept within the content";
  sv->Scroll(2);
  EXPECT_FLOAT_EQ(Offset(), 50);
}

TEST_F(Scroll, ContentThatFitsNeedNotMove) {
  panel->set_baseClipRegion({0, 0, 200, 400});
  sv->InvalidateBounds();
  sv->ResetPosition();
  EXPECT_FALSE(sv->shouldMoveVertically());
  sv->disableDragIfFits = true;
  Input::PointerDown(Px(0, 0), 0);
  Frame();
  Input::PointerMove(Px(0, 100), 0);
  Frame();
  Input::PointerUp(Px(0, 100), 0);
  Frame();
  EXPECT_FALSE(sv->isDragging());
  EXPECT_EQ(dragsFinished, 0);
  EXPECT_FLOAT_EQ(Offset(), 100 - 100) << "did not move";
}

// Three pages of 200 side by side under a window of one page; the content centres a page when a
// drag ends.
TEST_F(Scroll, CenterOnChildBringsTheNearestPageToTheMiddle) {
  GameObject* pager = GameObject::Create("Pager", root->transform());
  pager->AddComponent<Panel>()->clipping = Clipping::SoftClip;
  pager->GetComponent<Panel>()->set_baseClipRegion({0, 0, 200, 100});
  auto* pages = pager->AddComponent<ScrollView>();
  pages->movement = ScrollView::Movement::Horizontal;
  pager->GetComponent<Panel>()->set_depth(5);  // above the fixture's list
  GameObject* content = GameObject::Create("Content", pager->transform());
  for (int i = 0; i < 3; ++i) {
    Widget* page = Add<Sprite>("page" + std::to_string(i), content, 200, 100, 0, {200.0f * i, 0, 0});
    page->raycastTarget = true;
    page->gameObject()->AddComponent<DragScrollView>();
  }
  auto* center = content->AddComponent<CenterOnChild>();
  std::vector<std::string> centred;
  int finished = 0, stoppedPages = 0;
  center->onCenter.Add([&](GameObject* go) { centred.push_back(go->name()); });
  center->onFinished.Add([&] { ++finished; });
  pages->onStoppedMoving.Add([&] { ++stoppedPages; });
  Frame();

  // A quick flick of 130 to the left: the second page is nearest when it ends.
  Input::PointerDown(Px(60, 0), 0);
  Frame();
  Input::PointerMove(Px(-70, 0), 0);
  Frame();
  Input::PointerUp(Px(-70, 0), 0);
  Frame();
  EXPECT_EQ(centred, std::vector<std::string>{"page1"});
  EXPECT_EQ(center->centeredObject()->name(), "page1");
  EXPECT_EQ(stoppedPages, 0) << "moving until the spring arrives";
  for (int i = 0; i < 300 && finished == 0; ++i) Frame();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(stoppedPages, 1);
  EXPECT_NEAR(pager->transform()->localPosition().x, -200, 1e-3f) << "page 1 in the middle, no glide past it";
  Run(1);
  EXPECT_NEAR(pager->transform()->localPosition().x, -200, 1e-3f);
}

}  // namespace
