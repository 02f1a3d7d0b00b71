// 4 x 4 matrices and the transform's matrices against the transform's own point conversions, and
// the app-focus notification.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"

namespace {

using engine::GameObject;
using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

// Compares each component within an absolute tolerance, because rotations go through sines and
// cosines and seldom come out as exact floats.
void ExpectNearV(Vector3 a, Vector3 b, const char* what, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Empties the world around each test, so objects made by one are gone for the next. The plain
// Matrices test creates no objects and does without it.
class TransformMatrices : public ::testing::Test {
 protected:
  void SetUp() override { engine::Player::ResetWorld(); }
  void TearDown() override { engine::Player::ResetWorld(); }
};

TEST(Matrices, TrsInverseAndProductsAgreeWithThePartsTheyAreMadeOf) {
  Quaternion q = Quaternion::Euler(10, 70, -30);
  Matrix4x4 m = Matrix4x4::TRS({5, -2, 7}, q, {2, 0.5f, 3});
  Vector3 p{1, 2, 3};
  // {2, 1, 9} is p scaled by hand: 1 * 2, 2 * 0.5 and 3 * 3. Unequal scales make a swap of scaling
  // and turning visible.
  ExpectNearV(m.MultiplyPoint3x4(p), Vector3{5, -2, 7} + q * Vector3{2, 1, 9}, "TRS scales, turns, then moves");
  ExpectNearV(m.MultiplyVector(p), q * Vector3{2, 1, 9}, "a direction is not moved");
  ExpectNearV(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, "the inverse undoes it");
  // 2 * 0.5 * 3 = 3; a rotation contributes a factor of 1 and the translation none.
  EXPECT_NEAR(m.determinant(), 3.0f, 1e-3f) << "the scales' product";
  // The right-hand matrix takes the origin to (1, 0, 0) and the left one doubles that to (2, 0,
  // 0). In the other order the result would be (1, 0, 0).
  Matrix4x4 moveThenScale = Matrix4x4::TRS({}, {}, {2, 2, 2}) * Matrix4x4::TRS({1, 0, 0}, {}, {1, 1, 1});
  ExpectNearV(moveThenScale.MultiplyPoint3x4({0, 0, 0}), {2, 0, 0}, "A * B applies B first");
  // The x scale of 0 makes the determinant 0. The answer has to equal the zero matrix, so
  // infinities or NaN from a division would fail here.
  EXPECT_EQ(Matrix4x4::TRS({1, 2, 3}, {}, {0, 1, 1}).inverse(), Matrix4x4::zero()) << "a flat matrix has no inverse";
  Vector3 s{2, 3, 4};
  // With w = 1 the vector is a point and picks up the translation; with w = 0 it would stay at the
  // origin.
  engine::Vector4 h = Matrix4x4::TRS(s, {}, {1, 1, 1}) * engine::Vector4{0, 0, 0, 1};
  EXPECT_EQ(h.x, 2);
  EXPECT_EQ(h.w, 1);
  EXPECT_EQ(Matrix4x4::TRS({}, {}, {1, 1, 1}), Matrix4x4::identity());
}

TEST_F(TransformMatrices, FollowTransformPointAndItsInverseThroughAHierarchy) {
  GameObject* root = GameObject::Create("root");
  root->transform()->set_localPosition({100, -50, 0});
  root->transform()->set_localScale({0.5f, 0.5f, 1});
  GameObject* mid = GameObject::Create("mid", root->transform());
  mid->transform()->set_localPosition({10, 20, 0});
  mid->transform()->set_localRotation(Quaternion::Euler(0, 0, 90));
  mid->transform()->set_localScale({2, 3, 1});
  GameObject* leaf = GameObject::Create("leaf", mid->transform());
  leaf->transform()->set_localPosition({-4, 7, 1});
  const std::vector<Vector3> points{{0, 0, 0}, {1, 0, 0}, {3, -5, 2}, {-100, 40, 0}};
  for (GameObject* go : {root, mid, leaf}) {
    engine::Transform* t = go->transform();
    for (Vector3 p : points) {
      ExpectNearV(t->localToWorldMatrix().MultiplyPoint3x4(p), t->TransformPoint(p), go->name().c_str());
      ExpectNearV(t->worldToLocalMatrix().MultiplyPoint3x4(p), t->InverseTransformPoint(p), go->name().c_str());
    }
  }
  // A zero scale maps its axis to 0, as InverseTransformPoint does, instead of losing the matrix.
  mid->transform()->set_localScale({0, 3, 1});
  ExpectNearV(leaf->transform()->worldToLocalMatrix().MultiplyPoint3x4({7, 8, 9}),
              leaf->transform()->InverseTransformPoint({7, 8, 9}), "zero scale");
}

TEST_F(TransformMatrices, FocusChangesAreToldOnceEachAndFollowPause) {
  // Four of the six calls below change the state. The first asks for the focus already held and
  // the second SetPaused(true) repeats itself. Pausing counts as losing focus and resuming gives
  // it back, which yields false, true; SetFocused then adds the second false, true.
  std::vector<bool> heard;
  auto handle = engine::Application::focusChanged.Add([&](bool f) { heard.push_back(f); });
  engine::Application::SetFocused(true);  // no change
  engine::Player::SetPaused(true);
  engine::Player::SetPaused(true);
  EXPECT_FALSE(engine::Application::isFocused());
  engine::Player::SetPaused(false);
  engine::Application::SetFocused(false);
  engine::Application::SetFocused(true);
  EXPECT_EQ(heard, (std::vector<bool>{false, true, false, true}));
  // The handler holds a reference to the local vector while focusChanged is static, so it must be
  // removed before the vector goes out of scope.
  engine::Application::focusChanged.RemoveHandle(handle);
}

}  // namespace
