// The clip regions a widget's quad carries for a painting device: an upright panel's rectangle in
// screen pixels, a turned panel's rectangle in its own space with the frame that takes screen
// pixels there (through the panel's transform and the UI camera), nested panels innermost first.
#include <cmath>

#include "UiTest.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/DrawListQuads.h"
#include "engine/ui/Panel.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::render::ClipRegion;

class ClipRegions : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    MakeRoot();
    // A scaled holder: one root unit is 1.5 pixels on screen below it.
    holder = GameObject::Create("Holder", root->transform());
    holder->transform()->set_localScale({1.5f, 1.5f, 1});
    Frame();
  }
  engine::ui::Panel* ClipPanel(GameObject* parent, Vector3 pos, float degrees, engine::Vector4 region, Vector2 soft) {
    GameObject* go = GameObject::Create("Clip", parent->transform());
    go->transform()->set_localPosition(pos);
    go->transform()->set_localEulerAngles({0, 0, degrees});
    auto* p = go->AddComponent<engine::ui::Panel>();
    p->clipping = engine::ui::Clipping::SoftClip;
    p->set_baseClipRegion(region);
    p->clipSoftness = soft;
    return p;
  }
  // The clip regions of a widget under `panel`.
  std::vector<ClipRegion> ClipsUnder(engine::ui::Panel* panel) {
    engine::ui::DrawEntry e;
    e.widget = Add("W", panel->gameObject(), 10, 10);
    e.panel = panel;
    return engine::ui::MakeDrawQuad(e).clips;
  }
  // Where the point (x, y) of the panel's space is on screen.
  Vector2 Screen(const engine::ui::Panel* p, float x, float y) const {
    return camera->WorldToScreenPoint(p->transform()->TransformPoint(Vector3{x, y, 0}));
  }
  static Vector2 InFrame(const ClipRegion& c, Vector2 s) {
    const auto& f = c.frame;
    return {f.xx * s.x + f.xy * s.y + f.xo, f.yx * s.x + f.yy * s.y + f.yo};
  }

  GameObject* holder = nullptr;
};

TEST_F(ClipRegions, ATurnedPanelsRegionIsItsRectangleInItsOwnSpace) {
  auto* p = ClipPanel(holder, {40, -20, 0}, 30, {10, 20, 200, 100}, {8, 4});
  auto clips = ClipsUnder(p);
  ASSERT_EQ(clips.size(), 1u);
  const ClipRegion& c = clips[0];
  EXPECT_FALSE(c.frame.identity());
  EXPECT_EQ(c.x0, -90);
  EXPECT_EQ(c.x1, 110);
  EXPECT_EQ(c.y0, -30);
  EXPECT_EQ(c.y1, 70);
  EXPECT_EQ(c.softX, 8) << "the softness in the panel's units";
  EXPECT_EQ(c.softY, 4);
  // The frame takes the rectangle's corners on screen back to them.
  for (Vector2 corner : {Vector2{-90, -30}, Vector2{-90, 70}, Vector2{110, 70}, Vector2{110, -30}, Vector2{10, 20}}) {
    Vector2 back = InFrame(c, Screen(p, corner.x, corner.y));
    EXPECT_NEAR(back.x, corner.x, 1e-2f) << corner.x << ", " << corner.y;
    EXPECT_NEAR(back.y, corner.y, 1e-2f) << corner.x << ", " << corner.y;
  }
  float bx0, by0, bx1, by1;
  c.ScreenBounds(bx0, by0, bx1, by1);
  const Vector2 lowest = Screen(p, -90, -30), leftmost = Screen(p, -90, 70);  // turned 30 degrees
  EXPECT_NEAR(by0, lowest.y, 1e-2f);
  EXPECT_NEAR(bx0, leftmost.x, 1e-2f);
}

TEST_F(ClipRegions, AnUprightPanelKeepsAScreenRectangleInPixelsAndNestedPanelsComeInnermostFirst) {
  auto* outer = ClipPanel(holder, {40, -20, 0}, 0, {10, 20, 200, 100}, {8, 4});
  auto* inner = ClipPanel(outer->gameObject(), {0, 0, 0}, 45, {0, 0, 50, 50}, {0, 0});
  auto clips = ClipsUnder(inner);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_FALSE(clips[0].frame.identity()) << "the inner, turned panel first";
  const ClipRegion& c = clips[1];
  EXPECT_TRUE(c.frame.identity());
  const Vector2 bl = Screen(outer, -90, -30), tr = Screen(outer, 110, 70);
  EXPECT_NEAR(c.x0, bl.x, 1e-3f);
  EXPECT_NEAR(c.y0, bl.y, 1e-3f);
  EXPECT_NEAR(c.x1, tr.x, 1e-3f);
  EXPECT_NEAR(c.y1, tr.y, 1e-3f);
  EXPECT_NEAR(c.softX, 8 * 1.5f, 1e-3f) << "the softness in pixels";
  EXPECT_NEAR(c.softY, 4 * 1.5f, 1e-3f);
}

TEST_F(ClipRegions, ATurnedPanelOfNoSizeOnScreenShowsNothing) {
  auto* p = ClipPanel(holder, {}, 30, {0, 0, 200, 100}, {});
  p->transform()->set_localScale({1, 0, 1});
  auto clips = ClipsUnder(p);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_GE(clips[0].x0, clips[0].x1) << "an empty region";
}

}  // namespace
