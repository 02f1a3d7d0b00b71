/*
 * Checks the interface's arithmetic helpers against known results: interpolation, angles, indexes,
 * springs, widget bounds, pivots and camera projection. Plain TEST cases call UIMath with numbers
 * alone, while the Maths cases build live objects on the UiTest fixture and read positions or
 * bounds back. Results of exponentials and projection are compared within a tolerance, apart from
 * edge cases with an exact answer, such as a step of no time.
 */
#include <cmath>
#include <string>

#include "UiTest.h"
#include "engine/render/Camera.h"
#include "engine/ui/SpringPanel.h"
#include "engine/ui/UIMath.h"

using namespace engine;
using namespace engine::ui;

namespace {

class Maths : public uitest::UiTest {};

// WrapAngle's results lie above -180 and up to 180 inclusive, which is why -180 comes back as 180
// and 270 as 270 - 360 = -90. DeltaAngle gives the signed short way round: 10 - 350 = -340, which
// wraps to 20.
TEST(UIMathTable, InterpolationIndexesAndAngles) {
  struct F {
    const char* what;
    float got, want;
  };
  const F floats[] = {
      {"lerp inside", UIMath::Lerp(10, 20, 0.25f), 12.5f},
      {"lerp clamps below", UIMath::Lerp(10, 20, -1), 10},
      {"lerp clamps above", UIMath::Lerp(10, 20, 3), 20},
      {"lerp downwards", UIMath::Lerp(20, 10, 0.5f), 15},
      {"inverse lerp", UIMath::InverseLerp(10, 20, 17.5f), 0.75f},
      {"inverse lerp of a reversed span", UIMath::InverseLerp(20, 10, 12), 0.8f},
      {"inverse lerp clamps", UIMath::InverseLerp(10, 20, 99), 1},
      {"inverse lerp of an empty span", UIMath::InverseLerp(5, 5, 5), 0},
      {"angle inside", UIMath::WrapAngle(90), 90},
      {"angle 180 stays", UIMath::WrapAngle(180), 180},
      {"angle -180 becomes 180", UIMath::WrapAngle(-180), 180},
      {"angle 270", UIMath::WrapAngle(270), -90},
      {"angle -190", UIMath::WrapAngle(-190), 170},
      {"angle of several turns", UIMath::WrapAngle(725), 5},
      {"angle of several turns back", UIMath::WrapAngle(-725), -5},
      {"shortest turn across zero", UIMath::DeltaAngle(350, 10), 20},
      {"shortest turn backwards", UIMath::DeltaAngle(10, 350), -20},
  };
  for (const F& c : floats) EXPECT_NEAR(c.got, c.want, 1e-4f) << c.what;

  struct I {
    int index, count, clamped, wrapped;
  };
  // A count of zero or less has no valid index, and both functions answer -1. Clamping stops at 0
  // or count - 1, while wrapping never leaves a negative remainder: -6 of 5 is -6 + 10 = 4.
  const I ints[] = {
      {2, 5, 2, 2}, {5, 5, 4, 0}, {-1, 5, 0, 4}, {-6, 5, 0, 4}, {11, 5, 4, 1}, {0, 1, 0, 0}, {3, 0, -1, -1},
      {-2, -3, -1, -1},
  };
  for (const I& c : ints) {
    std::string what = std::to_string(c.index) + " of " + std::to_string(c.count);
    EXPECT_EQ(UIMath::ClampIndex(c.index, c.count), c.clamped) << "clamp " << what;
    EXPECT_EQ(UIMath::WrapIndex(c.index, c.count), c.wrapped) << "wrap " << what;
  }

  Color mid = UIMath::Lerp(Color{0, 0, 0, 0}, Color{1, 0.5f, 0, 1}, 0.5f);
  EXPECT_EQ(mid, (Color{0.5f, 0.25f, 0, 0.5f}));
  // The vector form clamps its factor too: 2 gives the end point, not {20, 40, 60}.
  EXPECT_EQ(UIMath::Lerp(Vector3{0, 0, 0}, Vector3{10, 20, 30}, 2), (Vector3{10, 20, 30}));
}

// Many short frames land where one long frame does: 1e-4 of the gap (float rounding over 240 steps).
TEST(UIMathSprings, TheSameMotionAtAnyFrameRate) {
  // exp(-8 × 0.5) is about 0.0183, so each step count has to end near position 98.17, speed 5.49
  // and distance 300 × 0.9817 / 8 = 36.81.
  const float strength = 8, total = 0.5f;
  for (int n : {1, 4, 30, 240}) {
    float dt = total / n;
    float pos = 0, speed = 300, moved = 0;
    for (int i = 0; i < n; ++i) {
      pos = UIMath::SpringStep(pos, 100, strength, dt);
      // The distance depends on the speed at the start of the frame, so it must be added before
      // Dampen lowers that speed.
      moved += UIMath::DampedMove(Vector3{speed, 0, 0}, strength, dt).x;
      speed = UIMath::Dampen(speed, strength, dt);
    }
    std::string what = std::to_string(n) + " steps";
    EXPECT_NEAR(pos, 100 * (1 - std::exp(-strength * total)), 1e-2f) << what;
    EXPECT_NEAR(speed, 300 * std::exp(-strength * total), 1e-2f) << what;
    EXPECT_NEAR(moved, 300 * (1 - std::exp(-strength * total)) / strength, 1e-2f) << what;
  }
  // A glide summed to its end covers speed / strength.
  float moved = 0, speed = 400;
  // 600 steps of 1/60 s make 10 s. Only exp(-90) of the speed is left by then, so the sum has
  // reached its limit of about 44.44.
  for (int i = 0; i < 600; ++i) {
    moved += UIMath::DampedMove(Vector3{speed, 0, 0}, 9, 1.0f / 60).x;
    speed = UIMath::Dampen(speed, 9, 1.0f / 60);
  }
  EXPECT_NEAR(moved, 400.0f / 9, 1e-2f);

  EXPECT_EQ(UIMath::SpringStep(5, 10, 8, 0), 5) << "no time, no move";
  EXPECT_EQ(UIMath::SpringStep(5, 10, 0, 1), 5) << "no strength, no move";
  EXPECT_EQ(UIMath::SpringStep(5, 10, INFINITY, 0.01f), 10) << "an infinite spring arrives at once";
  EXPECT_EQ(UIMath::Dampen(7, 0, 1), 7) << "no damping";
  EXPECT_EQ(UIMath::DampedMove(Vector3{6, 0, 0}, 0, 0.5f), (Vector3{3, 0, 0})) << "undamped: speed × time";
  // A negative time counts as none; taken literally it would move backwards.
  EXPECT_EQ(UIMath::DampedMove(Vector3{6, 0, 0}, 9, -1), Vector3{}) << "no time, no move";
}

// The spring component moves by the shared function: after the same time it is in the same place
// at 30 and at 120 frames a second.
TEST_F(Maths, SpringPanelGlidesAlikeAtDifferentFrameRates) {
  float reached[2];
  int i = 0;
  // 0.2 s is 6 frames at 1/30 and 24 at 1/120, and both should read about 209.6. The glide is
  // still under way then; a finished one would read 300 at both rates and prove nothing.
  for (double dt : {1.0 / 30, 1.0 / 120}) {
    GameObject* go = GameObject::Create("glider");
    SpringPanel::Begin(go, {300, 0, 0}, 6);
    Run(0.2, dt);
    reached[i++] = go->transform()->localPosition().x;
    DestroyImmediate(go);
  }
  EXPECT_NEAR(reached[0], 300 * (1 - std::exp(-6 * 0.2f)), 0.05f);
  EXPECT_NEAR(reached[0], reached[1], 0.05f);
}

TEST_F(Maths, WidgetBoundsInWorldAndRelativeSpace) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->set_localPosition({100, 0, 0});
  parent->transform()->set_localScale({2, 2, 1});
  Add("a", parent, 20, 10, 0, {0, 0, 0});   // local -10..10, -5..5
  Widget* b = Add("b", parent, 10, 10, 0, {30, 0, 0});  // local 25..35, -5..5
  // The parent's scale 2 and offset 100 apply to the local edges: a's left is -10 × 2 + 100 = 80
  // and b's right is 35 × 2 + 100 = 170.
  ui::Bounds world = UIMath::WorldWidgetBounds(parent->transform());
  EXPECT_EQ(world.min, (Vector3{80, -10, 0}));
  EXPECT_EQ(world.max, (Vector3{170, 10, 0}));
  ui::Bounds local = UIMath::WidgetBounds(parent->transform(), parent->transform());
  EXPECT_EQ(local.min, (Vector3{-10, -5, 0}));
  EXPECT_EQ(local.max, (Vector3{35, 5, 0}));

  b->gameObject()->SetActive(false);
  EXPECT_EQ(UIMath::WorldWidgetBounds(parent->transform()).max.x, 120) << "an inactive widget is left out";
  EXPECT_EQ(UIMath::WorldWidgetBounds(parent->transform(), true).max.x, 170) << "unless asked for";

  // Without a widget the result is an empty box at the transform's own position, not at the world
  // origin.
  GameObject* bare = GameObject::Create("bare");
  bare->transform()->set_localPosition({7, 8, 0});
  ui::Bounds none = UIMath::WorldWidgetBounds(bare->transform());
  EXPECT_EQ(none.min, (Vector3{7, 8, 0}));
  EXPECT_EQ(none.size(), Vector3{});
}

TEST(UIMathPivots, OffsetsAndBack) {
  // The casts rely on the pivot values being consecutive from 0 with BottomRight last.
  for (int i = 0; i <= static_cast<int>(Pivot::BottomRight); ++i) {
    auto p = static_cast<Pivot>(i);
    EXPECT_EQ(UIMath::OffsetToPivot(UIMath::PivotToOffset(p)), p) << i;
  }
  EXPECT_EQ(UIMath::PivotToOffset(Pivot::TopLeft), (Vector2{0, 1}));
  EXPECT_EQ(UIMath::PivotToOffset(Pivot::Right), (Vector2{1, 0.5f}));
  // Each axis snaps separately and y points up: 0.2 counts as left, 0.9 as top, 0.7 as right and
  // 0.4 as middle.
  EXPECT_EQ(UIMath::OffsetToPivot({0.2f, 0.9f}), Pivot::TopLeft);
  EXPECT_EQ(UIMath::OffsetToPivot({0.5f, 0.1f}), Pivot::Bottom);
  EXPECT_EQ(UIMath::OffsetToPivot({0.7f, 0.4f}), Pivot::Right);
}

// The root shows one unit per pixel with the screen's centre at its origin.
TEST_F(Maths, ScreenAndWorldPointsInAWidgetsSpace) {
  MakeRoot();
  GameObject* holder = GameObject::Create("holder", root->transform());
  holder->transform()->set_localPosition({100, 50, 0});
  holder->transform()->set_localScale({2, 2, 1});
  // Holder's offset is subtracted before its scale is divided out: (300 - 100) / 2 = 100 and (250
  // - 50) / 2 = 100.
  Vector3 p = UIMath::ScreenToLocal(Px(300, 250), holder->transform());
  EXPECT_NEAR(p.x, 100, 1e-3f);
  EXPECT_NEAR(p.y, 100, 1e-3f);
  EXPECT_EQ(p.z, 0);
  Vector3 q = UIMath::ScreenToLocal(Px(-100, 50), holder->transform(), camera);
  EXPECT_NEAR(q.x, -100, 1e-3f);
  EXPECT_NEAR(q.y, 0, 1e-3f);

  // A scene camera at the origin looking along +z with a 90° view: at depth 10 the screen's top
  // edge is 10 above the axis, i.e. 360 pixels above the centre.
  GameObject* eye = GameObject::Create("eye");
  auto* cam3d = eye->AddComponent<engine::Camera>();
  cam3d->fieldOfView = 90;
  struct Case {
    Vector3 world;
    float x, y;  // in holder's space
    bool inFront;
  };
  const Case cases[] = {
      {{0, 0, 10}, -50, -25, true},   // the screen's centre: root origin
      {{0, 5, 10}, -50, 65, true},    // 180 px above the centre
      {{10, 0, 20}, 40, -25, true},   // 180 px right of it
      {{0, 0, -10}, 0, 0, false},     // behind the eye
  };
  // With this view the half height equals the depth, so {0, 5, 10} lies 5 / 10 × 360 = 180 pixels
  // up, giving y = (180 - 50) / 2 = 65. Likewise {10, 0, 20} lies 180 pixels right, giving x =
  // (180 - 100) / 2 = 40.
  for (const Case& c : cases) {
    UIMath::Projected got = UIMath::WorldToLocal(c.world, cam3d, holder->transform());
    EXPECT_EQ(got.inFront, c.inFront) << c.world.x << "," << c.world.y << "," << c.world.z;
    if (!c.inFront) continue;
    EXPECT_NEAR(got.local.x, c.x, 1e-2f) << c.world.x << "," << c.world.y << "," << c.world.z;
    EXPECT_NEAR(got.local.y, c.y, 1e-2f) << c.world.x << "," << c.world.y << "," << c.world.z;
  }
  EXPECT_FALSE(UIMath::WorldToLocal({0, 0, 10}, nullptr, holder->transform()).inFront);
}

}  // namespace
