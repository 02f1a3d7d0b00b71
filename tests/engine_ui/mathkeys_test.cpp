// The rotations the UI widgets turn with (look rotation, angles, spherical interpolation, unit
// vectors) and the key numbers that reach the scripts.
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/ui/KeyCodes.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

// The tolerance applies to each axis on its own, and `what` is what identifies the failing row
// when a table of cases is looped over.
void ExpectNear(Vector3 a, Vector3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

TEST(RotationMaths, LookRotationPointsForwardAlongTheDirectionWithUpInItsPlane) {
  struct Case {
    Vector3 forward, up;
    const char* what;
  } cases[] = {{{0, 0, 1}, {0, 1, 0}, "identity"},   {{1, 0, 0}, {0, 1, 0}, "right"},
               {{0, 0, -1}, {0, 1, 0}, "back"},      {{1, 2, 3}, {0, 1, 0}, "oblique"},
               {{0, 1, 0}, {0, 1, 0}, "up parallel"}, {{3, 1, 0}, {1, 0, 0}, "pointer up (1, 0, 0)"}};
  // `forward` need not be a unit vector: (1, 2, 3) is about 3.74 long, so the rotated z axis is
  // compared with its normalized form.
  for (const Case& c : cases) {
    Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    ExpectNear(q * Vector3{0, 0, 1}, c.forward.normalized(), c.what);
    Vector3 up = q * Vector3{0, 1, 0};
    EXPECT_NEAR(Vector3::Dot(up, c.forward.normalized()), 0, 1e-4) << c.what;
    // When the given up is parallel to forward, as in the "up parallel" row, their cross product
    // is zero and there is no side to lean towards. That row is checked for direction and right
    // angle alone.
    if (Vector3::Cross(c.up, c.forward).Magnitude() > 1e-3f) {
      EXPECT_GT(Vector3::Dot(up, c.up), 0) << c.what << ": up leans towards the given up";
    }
  }
  // A zero direction gives no axis to look along, so the result falls back to the identity instead
  // of holding NaNs.
  EXPECT_EQ(Quaternion::LookRotation({0, 0, 0}), Quaternion::identity());
  EXPECT_EQ(Quaternion::LookRotation({0, 0, 1}), Quaternion::identity());
}

TEST(RotationMaths, AnglesSlerpAndUnitVectors) {
  EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {0, 5, 0}), 90, 1e-3);
  EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {-2, 0, 0}), 180, 1e-3);
  EXPECT_EQ(Vector3::Angle({0, 0, 0}, {1, 0, 0}), 0);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 0, 30)), 30, 1e-3);
  // The plain difference of the numbers is 340 degrees, but the angle is measured the short way
  // round, through 0.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 0, 350), Quaternion::Euler(0, 0, 10)), 20, 1e-2);
  // Direction and length are blended separately: half of the 90 degree turn gives the 45 degree
  // unit vector, and lengths 1 and 2 give 1.5.
  ExpectNear(Vector3::Slerp({1, 0, 0}, {0, 2, 0}, 0.5f), Vector3{0.70710678f, 0.70710678f, 0} * 1.5f, "half way");
  ExpectNear(Vector3::Slerp({1, 0, 0}, {0, 1, 0}, 2), {0, 1, 0}, "t clamped");
  // Opposite vectors do not define a plane to turn in, so this and the next check accept any
  // perpendicular direction instead of pinning one axis.
  ExpectNear(Vector3::Slerp({1, 0, 0}, {-1, 0, 0}, 0.5f).normalized() * 1, Vector3::Slerp({1, 0, 0}, {-1, 0, 0}, 0.5f),
             "opposite: a unit vector at right angles");
  EXPECT_NEAR(Vector3::Dot(Vector3::Slerp({1, 0, 0}, {-1, 0, 0}, 0.5f), {1, 0, 0}), 0, 1e-4);
  Quaternion h = Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 0, 90), 0.5f);
  EXPECT_NEAR(Quaternion::Angle(h, Quaternion::Euler(0, 0, 45)), 0, 1e-2);
  ExpectNear(Vector3{3, 4, 0}.normalized(), {0.6f, 0.8f, 0}, "normalized");
  ExpectNear(Vector3{1e-7f, 0, 0}.normalized(), {0, 0, 0}, "no direction");
  EXPECT_NEAR(engine::Vector2(0, -2).normalized().y, -1, 1e-6);
  Quaternion q = Quaternion{0, 0, 2, 2}.normalized();
  EXPECT_NEAR(q.z * q.z + q.w * q.w, 1, 1e-6);
}

TEST(KeyCodes, InputNamesMapToTheNumbersScriptsKnow) {
  // Letters match in either case, and a lone "f" is the letter, not a function key. Function keys
  // count up from 282, so "f12" is 282 + 11 = 293. They end at "f15" and the mouse buttons at 6;
  // names beyond those, like unknown or empty ones, give -1.
  struct Case {
    const char* name;
    int code;
  } cases[] = {{"a", 97},        {"z", 122},       {"A", 97},         {"0", 48},          {"9", 57},
               {"return", 13},   {"enter", 271},   {"backspace", 8},  {"escape", 27},     {"space", 32},
               {"up", 273},      {"left", 276},    {"f1", 282},       {"f12", 293},       {"f15", 296},
               {"left shift", 304}, {"right ctrl", 305}, {"mouse 0", 323}, {"mouse 6", 329}, {"-", 45},
               {"f16", -1},      {"f", 102},       {"nope", -1},      {"", -1},           {"mouse 7", -1}};
  for (const Case& c : cases) EXPECT_EQ(engine::ui::KeyCodeOf(c.name), c.code) << c.name;
}

}  // namespace
