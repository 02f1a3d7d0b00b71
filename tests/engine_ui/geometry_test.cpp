/*
 * Checks the numbers behind the drawing: widget corners, bounded sizes, final alpha, clip regions,
 * pixel-perfect sizes, the order of the draw list and the root's scale. Several tests run a table
 * of cases over one widget or tree, changing a property and reading the result straight back; the
 * root test steps a frame per case first. Clip regions are given as centre and size, so {0, 0,
 * 200, 100} reaches from x -100 to 100 and from y -50 to 50.
 */
#include <cmath>

#include "UiTest.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextureWidget.h"

using namespace engine;
using namespace engine::ui;

namespace {

class Geometry : public uitest::UiTest {};

// An image of a fixed pixel size (the toolkit only reads the size).
class SizedTexture : public Texture {
 public:
  SizedTexture(int w, int h) : w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }

 private:
  int w_, h_;
};

// Compares x and y; z is left out, and what names the case in a failure.
void ExpectNear(Vector3 a, Vector3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

TEST_F(Geometry, WidgetRectangleComesFromPivotAndSize) {
  GameObject* parent = GameObject::Create("parent");
  // The parent doubles everything, including the widget's offset, so a world corner is (local +
  // (10, 20)) * 2: for TopLeft the bottom-left (0, -40) becomes (20, -40).
  parent->transform()->set_localScale({2, 2, 1});
  Widget* w = Add("w", parent, 100, 40, 0, {10, 20, 0});
  struct Case {
    Pivot pivot;
    Vector3 bottomLeft, topRight;  // local
  };
  const Case cases[] = {
      {Pivot::TopLeft, {0, -40}, {100, 0}},   {Pivot::Top, {-50, -40}, {50, 0}},
      {Pivot::Center, {-50, -20}, {50, 20}},  {Pivot::Left, {0, -20}, {100, 20}},
      {Pivot::BottomRight, {-100, 0}, {0, 40}}, {Pivot::Bottom, {-50, 0}, {50, 40}},
  };
  for (const Case& c : cases) {
    w->set_pivot(c.pivot);
    std::string what = std::string(ui::detail::EnumNames<Pivot>::Of(c.pivot));
    auto local = w->localCorners();
    // Corners run clockwise from the bottom-left: 0 bottom-left, 1 top-left, 2 top-right.
    ExpectNear(local[0], c.bottomLeft, what + " local bottom-left");
    ExpectNear(local[2], c.topRight, what + " local top-right");
    auto world = w->worldCorners();
    ExpectNear(world[0], (c.bottomLeft + Vector3{10, 20, 0}) * 2, what + " world bottom-left");
    ExpectNear(world[1], (Vector3{c.bottomLeft.x, c.topRight.y, 0} + Vector3{10, 20, 0}) * 2, what + " world top-left");
    EXPECT_EQ(w->transform()->localPosition(), Vector3(10, 20, 0)) << "the pivot does not move the transform";
  }
  w->set_pivot(Pivot::Center);
  // The centre is at (10, 20) * 2 = (20, 40) and half the width is 50 * 2 = 100 in the world, so
  // an offset of 99 is inside and 101 outside.
  EXPECT_TRUE(w->ContainsWorldPoint({20 + 99, 40, 0}));
  EXPECT_FALSE(w->ContainsWorldPoint({20 + 101, 40, 0}));
}

TEST_F(Geometry, SizesAreBoundedAndTheAspectRatioFollows) {
  Widget* w = Add("w", nullptr, 100, 100);
  int changes = 0;
  w->onChange.Add([&] { ++changes; });
  // Zero and negative sizes are raised to the minimum, and both sides changing in one call notify
  // once.
  w->SetDimensions(0, -5);
  EXPECT_EQ(w->width(), Widget::kMinSize);
  EXPECT_EQ(w->height(), Widget::kMinSize);
  w->SetDimensions(2, 2);
  EXPECT_EQ(changes, 1) << "no change, no notification";
  w->keepAspectRatio = AspectRatioSource::BasedOnWidth;
  // Width over height. The side named as the base drives the other: 100 / 2 = 50, then 30 * 2 =
  // 60.
  w->aspectRatio = 2;
  w->set_width(100);
  EXPECT_EQ(w->height(), 50);
  w->keepAspectRatio = AspectRatioSource::BasedOnHeight;
  w->set_height(30);
  EXPECT_EQ(w->width(), 60);
}

TEST_F(Geometry, AlphaMultipliesDownThroughWidgetsAndPanels) {
  GameObject* top = GameObject::Create("top");
  auto* outer = top->AddComponent<Panel>();
  outer->set_alpha(0.5f);
  Widget* group = Add("group", top, 10, 10);
  group->set_alpha(0.5f);
  Widget* leaf = Add("leaf", group->gameObject(), 10, 10);
  GameObject* inner = GameObject::Create("inner", group->transform());
  auto* innerPanel = inner->AddComponent<Panel>();
  innerPanel->set_alpha(0.8f);
  Widget* deep = Add("deep", inner, 10, 10);
  deep->set_alpha(0.5f);
  // Own alpha times that of the parents: group 0.5 * 0.5 = 0.25, leaf adds nothing, innerPanel
  // 0.25 * 0.8 = 0.2, deep 0.2 * 0.5 = 0.1. A panel below a widget thus takes in that widget's
  // alpha as well.
  EXPECT_FLOAT_EQ(group->finalAlpha(), 0.25f);
  EXPECT_FLOAT_EQ(leaf->finalAlpha(), 0.25f);
  EXPECT_FLOAT_EQ(innerPanel->finalAlpha(), 0.2f);
  EXPECT_FLOAT_EQ(deep->finalAlpha(), 0.1f);
  outer->set_alpha(2);
  EXPECT_FLOAT_EQ(outer->alpha(), 1.0f) << "panel alpha is clamped";
}

TEST_F(Geometry, ClippingPanelsHideWhatLiesOutsideTheirRegion) {
  GameObject* top = GameObject::Create("clip");
  auto* panel = top->AddComponent<Panel>();
  panel->clipping = Clipping::SoftClip;
  panel->set_baseClipRegion({0, 0, 200, 100});
  struct Case {
    const char* name;
    float x;
    bool visible;
  };
  // The widgets are 20 wide, so they reach 10 either side of x. At 105 the span starts at 95 and
  // overlaps the region's edge at 100; at 110 it starts exactly there, and touching does not
  // count.
  const Case cases[] = {
      {"inside", 0, true}, {"across the edge", 105, true}, {"touching the edge", 110, false}, {"outside", 130, false},
      {"left, outside", -140, false}};
  std::vector<Widget*> ws;
  for (const Case& c : cases) ws.push_back(Add<Sprite>(c.name, top, 20, 20, 0, {c.x, 0, 0}));
  for (size_t i = 0; i < ws.size(); ++i) EXPECT_EQ(ws[i]->isVisible(), cases[i].visible) << cases[i].name;

  int moves = 0;
  panel->onClipMove.Add([&](Panel* p) {
    EXPECT_EQ(p, panel);
    ++moves;
  });
  panel->set_clipOffset({100, 0});  // the window now spans x 0..200
  EXPECT_EQ(moves, 1);
  EXPECT_TRUE(ws[3]->isVisible()) << "moved into view";
  EXPECT_FALSE(ws[4]->isVisible());
  EXPECT_TRUE(panel->IsVisible(Vector3{150, 0, 0}));
  EXPECT_FALSE(panel->IsVisible(Vector3{-10, 0, 0}));

  // A clipping panel inside another: both regions apply.
  GameObject* child = GameObject::Create("inner", top->transform());
  auto* inner = child->AddComponent<Panel>();
  inner->clipping = Clipping::SoftClip;
  inner->set_baseClipRegion({0, 0, 1000, 1000});
  Sprite* far = Add<Sprite>("far", child, 20, 20, 0, {300, 0, 0});
  // The count includes the panel itself and the clipping panel above it. far at 300 is within the
  // inner region, -500 to 500, but beyond the moved outer one, 0 to 200.
  EXPECT_EQ(inner->clipCount(), 2);
  EXPECT_FALSE(far->isVisible()) << "outside the outer region although inside the inner one";
  panel->clipping = Clipping::ConstrainButDontClip;
  EXPECT_TRUE(far->isVisible());
  EXPECT_EQ(inner->clipCount(), 1);
}

TEST_F(Geometry, FilledImagesOfEitherKindAreDrawnOnlyWithSomethingToShow) {
  GameObject* ui = GameObject::Create("ui");
  ui->AddComponent<Panel>();
  struct Case {
    const char* what;
    SpriteType type;
    float fill;
    bool drawn;
  };
  const Case cases[] = {
      {"simple, fill 0 ignored", SpriteType::Simple, 0, true},
      {"filled, nothing", SpriteType::Filled, 0, false},
      {"filled, half", SpriteType::Filled, 0.5f, true},
      {"filled, full", SpriteType::Filled, 1, true},
  };
  for (const Case& c : cases) {
    BasicSprite* images[] = {Add<Sprite>("sprite", ui, 20, 20), Add<TextureWidget>("texture", ui, 20, 20)};
    for (BasicSprite* image : images) {
      image->type = c.type;
      image->set_fillAmount(c.fill);
      bool listed = false;
      for (const DrawEntry& e : BuildDrawList()) listed = listed || e.widget == image;
      EXPECT_EQ(listed, c.drawn) << image->TypeName() << ": " << c.what;
      EXPECT_EQ(image->isVisible(), c.drawn) << image->TypeName() << ": " << c.what;
      DestroyImmediate(image->gameObject());
    }
  }
}

TEST_F(Geometry, PixelPerfectTakesTheImageSizeUnlessTheImageIsSlicedOrTiled) {
  GameObject* atlasGo = GameObject::Create("atlas");
  auto* atlas = atlasGo->AddComponent<Atlas>();
  atlas->spriteList.push_back({.name = "chip", .width = 48, .height = 24});
  auto* sprite = Add<Sprite>("sprite", nullptr, 10, 10);
  sprite->atlas = atlas;
  sprite->set_spriteName("chip");
  auto* texture = Add<TextureWidget>("texture", nullptr, 10, 10);
  texture->mainTexture = std::make_shared<SizedTexture>(64, 32);
  // Half of the texture's width: the pixel size is 64 * 0.5 = 32 by 32 * 1 = 32, not the full
  // 64x32.
  texture->uvRect = {0, 0, 0.5f, 1};
  struct Case {
    SpriteType type;
    bool resized;
  };
  const Case cases[] = {{SpriteType::Simple, true}, {SpriteType::Filled, true}, {SpriteType::Sliced, false},
                        {SpriteType::Tiled, false}};
  for (const Case& c : cases) {
    for (BasicSprite* image : {static_cast<BasicSprite*>(sprite), static_cast<BasicSprite*>(texture)}) {
      // Reset for each case, or the size of a resized case would carry over and hide whether the
      // next one resized.
      image->SetDimensions(10, 10);
      image->type = c.type;
      image->MakePixelPerfect();
      Vector2 want = c.resized ? Vector2(image == sprite ? 48 : 32, image == sprite ? 24 : 32) : Vector2(10, 10);
      EXPECT_EQ(image->localSize(), want) << image->TypeName() << " of type " << static_cast<int>(c.type);
    }
  }
}

TEST_F(Geometry, DrawListOrdersByPanelDepthThenWidgetDepthAndAssignsRenderQueues) {
  GameObject* atlasGo = GameObject::Create("atlas");
  auto* atlas = atlasGo->AddComponent<Atlas>();
  auto sprite = [&](const char* name, GameObject* parent, int depth, Vector3 pos = {}) {
    auto* s = Add<Sprite>(name, parent, 10, 10, depth, pos);
    // A shared atlas lets neighbouring sprites fall into one draw call; a label between them
    // breaks it.
    s->atlas = atlas;
    return s;
  };
  auto label = [&](const char* name, GameObject* parent, int depth, Vector3 pos = {}) {
    auto* l = Add<Label>(name, parent, 50, 20, depth, pos);
    l->set_text("x");
    return l;
  };
  GameObject* front = GameObject::Create("Front");
  auto* frontPanel = front->AddComponent<Panel>();
  frontPanel->set_depth(2);
  frontPanel->renderQueue = RenderQueue::StartAt;
  frontPanel->startingRenderQueue = 4000;
  sprite("f1", front, 0);
  // A bare Widget gets no entry and does not split f1 and f2, which stay in one call.
  Add("plain", front, 10, 10, 0);  // draws nothing
  sprite("f2", front, 0);

  GameObject* back = GameObject::Create("Back");
  back->AddComponent<Panel>()->set_depth(1);
  sprite("s1", back, 5);
  sprite("s2", back, 1);
  label("l1", back, 3);

  GameObject* top = GameObject::Create("Top");
  auto* topPanel = top->AddComponent<Panel>();
  topPanel->set_depth(3);
  topPanel->renderQueue = RenderQueue::Explicit;
  topPanel->startingRenderQueue = 5000;
  topPanel->clipping = Clipping::SoftClip;
  topPanel->set_baseClipRegion({0, 0, 100, 100});
  sprite("t1", top, 0);
  // x 500 is far outside the region of -50 to 50. Such a widget stays in the list, marked clipped
  // and not visible; t3 with alpha 0 stays too, not visible but not clipped.
  label("t2", top, 1, {500, 0, 0});
  auto* faded = sprite("t3", top, 2);
  faded->set_alpha(0);

  sprite("loose", nullptr, 9);  // under no panel: drawn first

  struct Want {
    std::string name;
    int call, queue;
    bool clipped, visible;
  };
  // Automatic queues here are 3000 plus the call number: loose is call 0, then Back gets 3001 to
  // 3003. s2 and s1 share an atlas, but l1 lies between them by depth, which makes three calls.
  // Front starts at 4000, and in Top the explicit 5000 holds for all three calls.
  const std::vector<Want> want = {
      {"loose", 0, 3000, false, true}, {"s2", 1, 3001, false, true},   {"l1", 2, 3002, false, true},
      {"s1", 3, 3003, false, true},    {"f1", 4, 4000, false, true},   {"f2", 4, 4000, false, true},
      {"t1", 5, 5000, false, true},    {"t2", 6, 5000, true, false},   {"t3", 7, 5000, false, false},
  };
  auto list = BuildDrawList();
  ASSERT_EQ(list.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(list[i].widget->name(), want[i].name) << "position " << i;
    EXPECT_EQ(list[i].drawCall, want[i].call) << want[i].name;
    EXPECT_EQ(list[i].renderQueue, want[i].queue) << want[i].name;
    EXPECT_EQ(list[i].clipped, want[i].clipped) << want[i].name;
    EXPECT_EQ(list[i].visible, want[i].visible) << want[i].name;
  }
  front->SetActive(false);
  EXPECT_EQ(BuildDrawList().size(), want.size() - 2) << "inactive objects are not drawn";
}

TEST_F(Geometry, RootScalesTheTreeToItsActiveHeight) {
  struct Case {
    const char* what;
    int screenW, screenH;
    Scaling style;
    bool fitWidth, fitHeight;
    int activeHeight;
  };
  // No case sets the root's design sizes, so the results rest on its defaults. With both fits on,
  // the screen's shape decides: a square 1000x1000 follows the width and gets 1280, while 2560x720
  // follows the height and gets 720.
  const Case cases[] = {
      {"flexible: pixels", 1280, 720, Scaling::Flexible, false, true, 720},
      {"flexible: raised to the minimum", 400, 200, Scaling::Flexible, false, true, 320},
      {"constrained by height", 1920, 1080, Scaling::Constrained, false, true, 720},
      {"constrained by width", 1000, 1000, Scaling::Constrained, true, false, 1280},
      {"both, narrow screen: width decides", 1000, 1000, Scaling::Constrained, true, true, 1280},
      {"both, wide screen: height decides", 2560, 720, Scaling::Constrained, true, true, 720},
      {"on mobiles only, desktop platform", 1920, 1080, Scaling::ConstrainedOnMobiles, false, true, 1080},
  };
  Application::set_platform(RuntimePlatform::LinuxPlayer);
  GameObject* go = GameObject::Create("root");
  auto* r = go->AddComponent<Root>();
  for (const Case& c : cases) {
    Screen::width = c.screenW;
    Screen::height = c.screenH;
    r->scalingStyle = c.style;
    r->fitWidth = c.fitWidth;
    r->fitHeight = c.fitHeight;
    Frame();
    EXPECT_EQ(r->activeHeight(), c.activeHeight) << c.what;
    EXPECT_NEAR(r->pixelSizeAdjustment(), static_cast<float>(c.activeHeight) / c.screenH, 1e-5f) << c.what;
    // The scale makes the active height span two units; the tolerance is small because the values
    // are, 2 / 720 being about 0.0028.
    EXPECT_NEAR(go->transform()->localScale().y, 2.0f / c.activeHeight, 1e-7f) << c.what;
  }
  Application::set_platform(RuntimePlatform::Android);
  // The last case's 1920x1080 screen and style are still set, and no frame runs: the height is
  // worked out on the call. The new platform alone takes it from 1080 to 720.
  EXPECT_EQ(r->activeHeight(), 720) << "constrained on a phone";
  EXPECT_FLOAT_EQ(Root::GetPixelSizeAdjustment(GameObject::Create("loose")), 1.0f);
}

}  // namespace
