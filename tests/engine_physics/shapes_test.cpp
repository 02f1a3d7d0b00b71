// Collider shapes in world space and the 2D queries over them.
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "tests/engine_core/Recorder.h"

using namespace engine;

namespace {

// Places objects with a position, a turn about z and a scale, adds colliders, and checks the world
// shapes, queries and bounds that follow. Collider fields are set after AddComponent, so the
// expected numbers hold only if shapes are worked out from the current fields and transform. The
// query test changes its objects step by step, each step building on the one before.
class Shapes : public coretest::EngineTest {
 protected:
  static GameObject* At(const char* name, Vector3 p, float rotZ = 0, Vector3 scale = {1, 1, 1}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position(p);
    go->transform()->set_eulerAngles({0, 0, rotZ});
    go->transform()->set_localScale(scale);
    return go;
  }
};

TEST_F(Shapes, BoxesAndCirclesPlacedByTheirTransform) {
  // A 2 x 1 box at (10, 0), turned 90 degrees: it spans x 9.5..10.5, y -1..1.
  auto* turned = At("turned", {10, 0, 0}, 90)->AddComponent<BoxCollider2D>();
  turned->size = {2, 1};
  // A 1 x 1 box, offset (1, 0) locally, scaled 3 x 1: it spans x 1.5..4.5 around (3, 0).
  auto* wide = At("wide", {0, 0, 0}, 0, {3, 1, 1})->AddComponent<BoxCollider2D>();
  wide->offset = {1, 0};
  // A circle of radius 0.5 scaled by 2 (the larger scale): radius 1 around (0, 5).
  auto* round = At("round", {0, 5, 0}, 0, {2, 0.5f, 1})->AddComponent<CircleCollider2D>();

  // The points lie close to the edges. (10, 0.9) is inside only because the box is turned, since
  // unturned it would end at y 0.5. (0.7, 5.7) is about 0.99 from the circle's centre, just within
  // radius 1.
  struct Case {
    Collider2D* c;
    Vector2 p;
    bool inside;
  } cases[] = {
      {turned, {10, 0.9f}, true},  {turned, {10.6f, 0}, false}, {turned, {9.6f, -0.9f}, true},
      {turned, {11, 0}, false},    {wide, {4.4f, 0.4f}, true},  {wide, {1.4f, 0}, false},
      {wide, {3, 0.6f}, false},    {round, {0.7f, 5.7f}, true}, {round, {0, 6.1f}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.c->OverlapPoint(c.p), c.inside) << c.c->name() << " at " << c.p.x << "," << c.p.y;

  // Shapes against each other: a turned box that reaches a corner only along its diagonal.
  Shape2D a = wide->WorldShape();
  Shape2D diamond;
  // The diamond reaches 0.707 along x and y, so its ranges, from 4.493 and 0.493, overlap the
  // box's corner at (4.5, 0.5). Only its own axis separates them: the corner lies 0.99 along the
  // diagonal, beyond the half size 0.5.
  diamond.center = {5.2f, 1.2f};
  diamond.axisX = {0.70710678f, 0.70710678f};
  diamond.axisY = {-0.70710678f, 0.70710678f};
  diamond.half = {0.5f, 0.5f};
  EXPECT_FALSE(a.Overlaps(diamond)) << "the corners pass each other";
  // Now the corner is only 0.28 from the centre along that diagonal, well inside 0.5.
  diamond.center = {4.7f, 0.7f};
  EXPECT_TRUE(a.Overlaps(diamond));
  EXPECT_TRUE(round->WorldShape().Overlaps(round->WorldShape()));
  EXPECT_FALSE(round->WorldShape().Overlaps(a));
  // The centres are 1.5 apart: radii 1 + 0.6 reach across, 1 + 0.4 do not.
  EXPECT_TRUE(round->WorldShape().OverlapsCircle({0, 3.5f}, 0.6f));
  EXPECT_FALSE(round->WorldShape().OverlapsCircle({0, 3.5f}, 0.4f));
}

TEST_F(Shapes, QueriesSeeOnlyEnabledCollidersOnActiveObjects) {
  auto* a = At("a", {0, 0, 0})->AddComponent<BoxCollider2D>();
  auto* b = At("b", {0.5f, 0, 0})->AddComponent<CircleCollider2D>();
  auto* far = At("far", {9, 0, 0})->AddComponent<BoxCollider2D>();
  // Both a, spanning x -0.5..0.5, and b, spanning 0..1, contain this point.
  EXPECT_EQ(Physics2D::OverlapPoint({0.2f, 0}), a) << "the first by instance id";
  EXPECT_EQ(Physics2D::OverlapCircleAll({0, 0}, 0.1f), (std::vector<Collider2D*>{a, b}));
  // The box begins at x 8.5, which is 0.5 from the query's centre and so within 0.6.
  EXPECT_EQ(Physics2D::OverlapCircleAll({8, 0}, 0.6f), (std::vector<Collider2D*>{far}));
  EXPECT_EQ(Physics2D::OverlapCircle({5, 5}, 1), nullptr);

  // With a switched off, the same point finds b. Deactivating b's object then leaves nothing
  // there.
  a->set_enabled(false);
  EXPECT_EQ(Physics2D::OverlapPoint({0.2f, 0}), b);
  b->gameObject()->SetActive(false);
  EXPECT_EQ(Physics2D::OverlapPoint({0.2f, 0}), nullptr);
  EXPECT_TRUE(Physics2D::OverlapCircleAll({0, 0}, 3).empty());
  DestroyImmediate(far->gameObject());
  EXPECT_TRUE(Physics2D::OverlapCircleAll({9, 0}, 3).empty());
}

TEST_F(Shapes, BoxColliderBoundsAreTheWorldBoxAroundIt) {
  GameObject* go = At("box", {1, 2, 3}, 90, {2, 2, 2});
  auto* box = go->AddComponent<BoxCollider>();
  box->center = {1, 0, 0};
  box->size = {2, 1, 4};
  Bounds b = box->bounds();
  // Scaled: 4 x 2 x 8 around local (2, 0, 0); turned about z: 2 x 4 x 8 around (1, 4, 3).
  EXPECT_NEAR(b.center.x, 1, 1e-5);
  EXPECT_NEAR(b.center.y, 4, 1e-5);
  EXPECT_NEAR(b.center.z, 3, 1e-5);
  EXPECT_NEAR(b.size.x, 2, 1e-5);
  EXPECT_NEAR(b.size.y, 4, 1e-5);
  EXPECT_NEAR(b.size.z, 8, 1e-5);
  // The box spans x 0..2, y 2..6 and z -1..7, so this point is 0.1 inside on each axis.
  EXPECT_TRUE(b.Contains({1.9f, 5.9f, 6.9f}));
  EXPECT_FALSE(b.Contains({2.1f, 4, 3}));
  // A width of 1.2 around x 2.5 starts at 1.9 and overlaps the edge at 2; a width of 0.8 starts at
  // 2.1 and misses it.
  EXPECT_TRUE(b.Intersects(Bounds{{2.5f, 4, 3}, {1.2f, 1, 1}}));
  EXPECT_FALSE(b.Intersects(Bounds{{2.5f, 4, 3}, {0.8f, 1, 1}}));
  box->set_enabled(false);
  EXPECT_EQ(box->bounds(), Bounds{}) << "a disabled collider takes no room";
}

}  // namespace
