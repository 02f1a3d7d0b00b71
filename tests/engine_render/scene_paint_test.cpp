// The scene's drawn kinds in the software renderer's frame beside the widgets: skeletons (their
// regions placed by their bones, tinted, clipped by their panel through the clipping widget's
// parameters, in their widget's render queue), line renderers and frame animations (sprites).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/FrameAnimPlayer.h"
#include "client/ui/SkeletonRendererWidgetClip.h"
#include "client/ui/SkeletonWidget.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Panel.h"
#include "tests/engine_render/PaintTest.h"

namespace {

using engine::Color32;
using engine::GameObject;
using engine::Vector3;

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

class ScenePaint : public painttest::PaintTest {
 protected:
  void SetUp() override {
    PaintTest::SetUp();
    // The clipping widget's units: the root's scale on this screen (2 / 160).
    auto* r = root->GetComponent<engine::ui::Root>();
    r->manualWidth = kW;
    r->manualHeight = kH;
  }
  // What a painting device gets from the player: the widgets' quads and the scene's.
  void PaintFrame() {
    quads.clear();
    engine::ui::AppendFrameQuads(quads);
    target.Resize(kW, kH);
    target.Clear({0, 0, 0, 255});
    target.Paint(quads);
  }
  // A skeleton on a new object under parent at pos (root units): bone "root" at its origin and
  // bone "arm" under it at armX turned by armTurn degrees; one 40 x 20 region on "arm" showing the
  // left (red) half of a page whose right half is green.
  engine::anim::SkeletonAnimation* Skeleton(GameObject* parent, Vector3 pos, float armX = 0, float armTurn = 0) {
    GameObject* go = GameObject::Create("Hero", parent->transform());
    go->transform()->set_localPosition(pos);
    auto* sk = go->AddComponent<engine::anim::SkeletonAnimation>();
    engine::anim::SkeletonAtlas atlas;
    atlas.name = "hero";
    atlas.pages = {"hero.png"};
    sk->atlases = {atlas};
    sk->pageTextures["hero.png"] = MakeTexture(4, 4, [](int x, int) { return x < 2 ? kRed : kGreen; });
    sk->bones = {{"root", "", 0, 0, 0, 1, 1}, {"arm", "root", armX, 0, armTurn, 1, 1}};
    engine::anim::SkeletonRegion region;
    region.bone = "arm";
    region.u0 = 0;
    region.u1 = 0.5f;
    region.width = 40;
    region.height = 20;
    sk->regions = {region};
    return sk;
  }
  static bool IsRedish(Color32 c) { return c.r > 200 && c.g < 40 && c.b < 40; }
};

TEST_F(ScenePaint, ASkeletonsRegionSitsAtItsBoneTurnedAndTinted) {
  // The object at (20, 10), the arm 30 to the right turned a quarter: the 40 x 20 region stands
  // 20 wide and 40 tall around (50, 10).
  auto* sk = Skeleton(root, {20, 10, 0}, 30, 90);
  Frame();
  PaintFrame();
  EXPECT_TRUE(IsRedish(At(50, 25))) << "inside the turned region";
  EXPECT_TRUE(IsRedish(At(42, -5)));
  EXPECT_TRUE(IsBlack(At(65, 10))) << "where the unturned region would reach";
  EXPECT_TRUE(IsBlack(At(20, 10))) << "the object's origin: the bone moved it";
  EXPECT_TRUE(IsBlack(At(50, 35)));

  sk->skeletonColor = {0.5f, 1, 1, 1};
  PaintFrame();
  EXPECT_NEAR(At(50, 10).r, 128, 3) << "the skeleton's colour tints it";

  sk->regions[0].bone = "none";
  PaintFrame();
  EXPECT_TRUE(IsBlack(At(50, 10))) << "a region of an unknown bone draws nothing";
}

TEST_F(ScenePaint, ASkeletonIsClippedAtItsPanelsEdgeByTheClippingWidget) {
  GameObject* panelGo = GameObject::Create("Panel", root->transform());
  auto* panel = panelGo->AddComponent<engine::ui::Panel>();
  panel->clipping = engine::ui::Clipping::SoftClip;
  panel->set_baseClipRegion({0, 0, 100, 100});  // x -50..50
  auto* sk = Skeleton(panelGo, {40, 0, 0});       // the region x 20..60
  auto* clip = sk->gameObject()->AddComponent<SkeletonRendererWidgetClip>();
  Frame();
  PaintFrame();
  EXPECT_TRUE(IsRedish(At(45, 0))) << "inside the panel";
  EXPECT_TRUE(IsBlack(At(55, 0))) << "beyond the panel's edge";

  // A soft edge: the alpha ramps up over the softness from the edge.
  panel->clipSoftness = {20, 0};
  Frame();
  PaintFrame();
  EXPECT_GT(At(25, 0).r, 200);
  EXPECT_GT(At(45, 0).r, 20);
  EXPECT_LT(At(45, 0).r, 80) << "5 of 20 units in from the edge";

  clip->SetIsClip(false);
  Frame();
  PaintFrame();
  EXPECT_TRUE(IsRedish(At(55, 0))) << "without the clipping widget's copies nothing clips it";
}

TEST_F(ScenePaint, ASkeletonInATurnedPanelIsClippedByThePanelsOwnSides) {
  GameObject* panelGo = GameObject::Create("Panel", root->transform());
  panelGo->transform()->set_localEulerAngles({0, 0, 30});
  auto* panel = panelGo->AddComponent<engine::ui::Panel>();
  panel->clipping = engine::ui::Clipping::SoftClip;
  panel->set_baseClipRegion({0, 0, 100, 60});  // x -50..50, y -30..30 in the panel's space
  auto* sk = Skeleton(panelGo, {50, 0, 0});    // the region x 30..70, y -10..10 there: across the right side
  sk->gameObject()->AddComponent<SkeletonRendererWidgetClip>();
  Frame();
  PaintFrame();
  const float a = 30 * 3.14159265f / 180;
  auto at = [&](float u, float v) { return At(u * std::cos(a) - v * std::sin(a), u * std::sin(a) + v * std::cos(a)); };
  EXPECT_TRUE(IsRedish(at(40, 0))) << "inside the panel";
  EXPECT_TRUE(IsRedish(at(47, 7)));
  for (Vector3 p : {Vector3{55, 0, 0}, Vector3{58, 7, 0}, Vector3{65, -7, 0}})
    EXPECT_TRUE(IsBlack(at(p.x, p.y))) << "beyond the panel's side (inside its box on screen) at " << p.x << ", " << p.y;

  panel->clipSoftness = {20, 0};  // the ramp runs along the panel's x axis
  Frame();
  PaintFrame();
  EXPECT_GT(at(32, 0).r, 200);
  for (float v : {-7.0f, 7.0f}) {
    EXPECT_GT(at(45, v).r, 20) << v;
    EXPECT_LT(at(45, v).r, 90) << "5 of 20 units in from the side, across at " << v;
  }
}

// The skeleton paints in its widget's draw call's render queue: over the widgets of lower
// depths (drawn before it), under those of higher depths, not at its page material's own queue.
TEST_F(ScenePaint, ASkeletonWidgetPutsTheSkeletonBetweenTheWidgetsBelowAndAbove) {
  GameObject* panelGo = GameObject::Create("Panel", root->transform());
  panelGo->AddComponent<engine::ui::Panel>();
  auto plain = [&](Color32 c) { return MakeAtlas(MakeTexture(2, 2, [c](int, int) { return c; })); };
  AddSprite(panelGo, plain(kBlue), 180, 140, 0);                                // everywhere, behind
  AddSprite(panelGo, plain(kGreen), 20, 20, 1, Vector3{15, 0, 0});             // x 5..25, below the skeleton
  auto* sk = Skeleton(panelGo, {0, 0, 0});                                      // the region x -20..20
  sk->gameObject()->AddComponent<SkeletonWidget>()->set_depth(2);
  AddSprite(panelGo, plain({255, 255, 255, 255}), 10, 10, 3, Vector3{-15, 0, 0});  // x -20..-10, above it
  Frame();
  PaintFrame();
  EXPECT_TRUE(IsRedish(At(15, 0))) << "the skeleton over the sprite of a lower depth";
  EXPECT_TRUE(IsRedish(At(-5, 0)));
  EXPECT_EQ(At(-15, 0), (Color32{255, 255, 255, 255})) << "the sprite of a higher depth over the skeleton";
  EXPECT_EQ(At(22, 0), kGreen) << "the lower sprite beside the skeleton";
  EXPECT_EQ(At(-60, 0), kBlue);
}

TEST_F(ScenePaint, ALineInksItsPathInItsWidthsAndColoursAndNothingBeside) {
  const float s = root->transform()->localScale().x;  // world units per root unit
  GameObject* go = GameObject::Create("Line", root->transform());
  auto* line = go->AddComponent<engine::LineRenderer>();
  line->set_positionCount(3);
  line->SetPositions({Vector3{-60 * s, -40 * s, 0}, Vector3{0, -40 * s, 0}, Vector3{0, 40 * s, 0}});
  line->startWidth = 4 * s;
  line->endWidth = 16 * s;
  line->startColor = {1, 0, 0, 1};
  line->endColor = {0, 0, 1, 1};
  Frame();
  PaintFrame();
  struct Probe {
    float x, y;
    bool ink;
    const char* what;
  } probes[] = {
      {-55, -40, true, "near the start"},
      {-30, -40, true, "along the first segment"},
      {0, 30, true, "along the second segment"},
      {6, 35, true, "the wide end reaches out"},
      {-55, -44, false, "beside the narrow start"},
      {-30, -30, false, "between the segments"},
      {20, 0, false, "away from the line"},
      {0, 50, false, "past the end"},
  };
  for (const Probe& p : probes) {
    Color32 c = At(p.x, p.y);
    EXPECT_EQ(!IsBlack(c), p.ink) << p.what << " at (" << p.x << ", " << p.y << ")";
  }
  // Each segment takes the colour of its middle: red over blue along the first, blue over red
  // along the second.
  EXPECT_GT(At(-55, -40).r, 150) << "towards red at the start";
  EXPECT_LT(At(-55, -40).b, 100);
  EXPECT_GT(At(0, 35).b, 150) << "towards blue at the end";
  EXPECT_LT(At(0, 35).r, 100);

  line->set_enabled(false);
  PaintFrame();
  EXPECT_TRUE(IsBlack(At(-30, -40))) << "a disabled line draws nothing";
}

TEST_F(ScenePaint, AFrameAnimationShowsItsCurrentFrame) {
  // Three frames side by side in one texture: red, green, blue.
  auto tex = MakeTexture(24, 8, [](int x, int) { return x < 8 ? kRed : x < 16 ? kGreen : kBlue; });
  auto* atlas = MakeAtlas(tex);
  atlas->spriteList = {{"f0", 0, 0, 8, 8}, {"f1", 8, 0, 8, 8}, {"f2", 16, 0, 8, 8}};
  auto* sprite = AddSprite(root, atlas, 10, 10);
  auto* player = sprite->gameObject()->AddComponent<FrameAnimPlayer>();
  FrameAnimation anim;
  anim.width = anim.height = 40;
  anim.Frames = {{"f0", 0.1f}, {"f1", 0.1f}, {"f2", 0.1f}};
  ASSERT_TRUE(player->Play(anim));
  Frame(0.05);
  PaintFrame();
  EXPECT_EQ(At(0, 0), kRed) << "frame 0";
  EXPECT_EQ(At(18, 18), kRed) << "at the description's size";
  Frame(0.1);
  PaintFrame();
  EXPECT_EQ(At(0, 0), kGreen) << "frame 1";
  Frame(0.1);
  PaintFrame();
  EXPECT_EQ(At(0, 0), kBlue) << "frame 2";
}

}  // namespace
