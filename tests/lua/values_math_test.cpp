// The scripts' value types against the engine's C++ math: each case is evaluated by the base
// scripts in a real state and by engine/core's Math, and the numbers must agree (zero vectors,
// opposite directions, angles past 180 and t outside 0..1 included). The script-only helpers are
// checked against answers worked out by hand and against the C++ rotation of their results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/lua/State.h"
#include "tests/lua/LuaTestUtil.h"

namespace luamath {

using engine::Clamp01;
using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using Numbers = std::vector<double>;

Numbers Of(float f) { return {f}; }
Numbers Of(Vector2 v) { return {v.x, v.y}; }
Numbers Of(Vector3 v) { return {v.x, v.y, v.z}; }
Numbers Of(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Numbers Of(Color c) { return {c.r, c.g, c.b, c.a}; }

// A state with the base scripts and `flat(...)`, which spreads value types into their numbers.
class ScriptMath {
 public:
  ScriptMath() {
    s.Start();
    s.DoString(
        "V2, V3, V4, Q, C = engine.Vector2.New, engine.Vector3.New, engine.Vector4.New, engine.Quaternion.New, "
        "engine.Color.New "
        "function flat(...) local out = {} "
        "  for i = 1, select('#', ...) do local v = select(i, ...) "
        "    if type(v) == 'number' then out[#out + 1] = v "
        "    elseif v.r then for _, k in ipairs{'r', 'g', 'b', 'a'} do out[#out + 1] = v[k] end "
        "    elseif v.w then for _, k in ipairs{'x', 'y', 'z', 'w'} do out[#out + 1] = v[k] end "
        "    elseif v.z then for _, k in ipairs{'x', 'y', 'z'} do out[#out + 1] = v[k] end "
        "    else for _, k in ipairs{'x', 'y'} do out[#out + 1] = v[k] end end "
        "  end return unpack(out) end");
  }
  // The numbers of `expr`'s results; throws ScriptError when it raises.
  Numbers Eval(const std::string& expr) {
    Numbers out;
    for (const auto& v : s.DoString("return flat(" + expr + ")")) {
      EXPECT_EQ(v.kind(), engine::lua::Value::Kind::Number) << expr;
      out.push_back(v.kind() == engine::lua::Value::Kind::Number ? v.number() : NAN);
    }
    return out;
  }
  engine::lua::State s;
};

void ExpectSame(const Numbers& script, const Numbers& expected, const std::string& what, double tol = 1e-5) {
  ASSERT_EQ(script.size(), expected.size()) << what;
  for (size_t i = 0; i < script.size(); ++i)
    EXPECT_NEAR(script[i], expected[i], tol * std::max(1.0, std::fabs(expected[i])))
        << what << " [" << i << "]";
}

struct Case {
  const char* script;
  std::function<Numbers()> engine;
};

// Vectors: what the engine's C++ also computes. The scripts' Lerp clamps t (the engine's Lerp is
// the unclamped one), Slerp clamps on both sides.
TEST(ScriptValueMath, VectorsAgreeWithTheEngine) {
  ScriptMath m;
  const Vector3 a{1, 2, 3}, b{-2, 1, 0.5f};
  const Case cases[] = {
      {"V3(1, 2, 3):Dot(V3(-2, 1, 0.5))", [&] { return Of(Vector3::Dot(a, b)); }},
      {"engine.Vector3.Cross(V3(1, 2, 3), V3(-2, 1, 0.5))", [&] { return Of(Vector3::Cross(a, b)); }},
      {"engine.Vector3.Distance(V3(1, 2, 3), V3(-2, 1, 0.5))", [&] { return Of(Vector3::Distance(a, b)); }},
      {"engine.Vector3.Scale(V3(1, 2, 3), V3(-2, 1, 0.5))", [&] { return Of(Vector3::Scale(a, b)); }},
      {"V3(1, 2, 3).magnitude, V3(1, 2, 3).sqrMagnitude", [&] { return Numbers{a.Magnitude(), 14}; }},
      {"V3(1, 2, 3).normalized", [&] { return Of(a.normalized()); }},
      {"V3(1e-6, 0, 0).normalized, engine.Vector3.Normalize(V3(0, 0, 0))", [&] { return Numbers(6, 0.0); }},
      {"engine.Vector3.Lerp(V3(1, 2, 3), V3(-2, 1, 0.5), 0.25)", [&] { return Of(Vector3::Lerp(a, b, 0.25f)); }},
      {"engine.Vector3.Lerp(V3(1, 2, 3), V3(-2, 1, 0.5), 1.7)", [&] { return Of(Vector3::Lerp(a, b, Clamp01(1.7f))); }},
      {"engine.Vector3.Lerp(V3(1, 2, 3), V3(-2, 1, 0.5), -3)", [&] { return Of(a); }},
      {"engine.Vector3.LerpUnclamped(V3(1, 2, 3), V3(-2, 1, 0.5), 1.7)", [&] { return Of(Vector3::Lerp(a, b, 1.7f)); }},
      {"engine.Vector3.LerpUnclamped(V3(1, 2, 3), V3(-2, 1, 0.5), -0.5)", [&] { return Of(Vector3::Lerp(a, b, -0.5f)); }},
      // Angle: ordinary, right, opposite, nearly parallel, no direction.
      {"engine.Vector3.Angle(V3(1, 2, 3), V3(-2, 1, 0.5))", [&] { return Of(Vector3::Angle(a, b)); }},
      {"engine.Vector3.Angle(V3(1, 0, 0), V3(0, 5, 0))", [] { return Of(Vector3::Angle({1, 0, 0}, {0, 5, 0})); }},
      {"engine.Vector3.Angle(V3(1, 0, 0), V3(-3, 0, 0))", [] { return Of(Vector3::Angle({1, 0, 0}, {-3, 0, 0})); }},
      {"engine.Vector3.Angle(V3(1, 0, 0), V3(1, 0.01, 0))", [] { return Of(Vector3::Angle({1, 0, 0}, {1, 0.01f, 0})); }},
      {"engine.Vector3.Angle(V3(0, 0, 0), V3(1, 0, 0))", [] { return Of(Vector3::Angle({}, {1, 0, 0})); }},
      // Slerp: along the arc with the length between; t clamped; opposite directions (both
      // fall-back axes); one without a direction; the same direction with other lengths.
      {"engine.Vector3.Slerp(V3(1, 0, 0), V3(0, 2, 0), 0.5)", [] { return Of(Vector3::Slerp({1, 0, 0}, {0, 2, 0}, 0.5f)); }},
      {"engine.Vector3.Slerp(V3(1, 2, 3), V3(-2, 1, 0.5), 0.3)", [&] { return Of(Vector3::Slerp(a, b, 0.3f)); }},
      {"engine.Vector3.Slerp(V3(1, 2, 3), V3(-2, 1, 0.5), 1.5)", [&] { return Of(Vector3::Slerp(a, b, 1.5f)); }},
      {"engine.Vector3.Slerp(V3(1, 2, 3), V3(-2, 1, 0.5), -0.5)", [&] { return Of(Vector3::Slerp(a, b, -0.5f)); }},
      {"engine.Vector3.Slerp(V3(1, 0, 0), V3(-1, 0, 0), 0.3)", [] { return Of(Vector3::Slerp({1, 0, 0}, {-1, 0, 0}, 0.3f)); }},
      {"engine.Vector3.Slerp(V3(0, 0, 2), V3(0, 0, -1), 0.5)", [] { return Of(Vector3::Slerp({0, 0, 2}, {0, 0, -1}, 0.5f)); }},
      {"engine.Vector3.Slerp(V3(0, 0, 0), V3(0, 4, 0), 0.25)", [] { return Of(Vector3::Slerp({}, {0, 4, 0}, 0.25f)); }},
      {"engine.Vector3.Slerp(V3(0, 1, 0), V3(0, 3, 0), 0.5)", [] { return Of(Vector3::Slerp({0, 1, 0}, {0, 3, 0}, 0.5f)); }},
      {"engine.Vector2.Lerp(V2(1, 2), V2(5, -2), 1.25)", [] { return Of(Vector2::Lerp({1, 2}, {5, -2}, Clamp01(1.25f))); }},
      {"engine.Vector2.LerpUnclamped(V2(1, 2), V2(5, -2), 1.25)", [] { return Of(Vector2::Lerp({1, 2}, {5, -2}, 1.25f)); }},
      {"V2(3, -4).normalized, V2(1e-6, 0).normalized", [] {
         Numbers n = Of(Vector2{3, -4}.normalized());
         n.push_back(0), n.push_back(0);
         return n;
       }},
      {"engine.Color.Lerp(C(1, 0.5, 0, 1), C(0, 1, 1, 0.5), 2)", [] { return Of(Color::Lerp({1, 0.5f, 0, 1}, {0, 1, 1, 0.5f}, Clamp01(2))); }},
      {"engine.Color.LerpUnclamped(C(1, 0.5, 0, 1), C(0, 1, 1, 0.5), -0.5)", [] { return Of(Color::Lerp({1, 0.5f, 0, 1}, {0, 1, 1, 0.5f}, -0.5f)); }},
  };
  for (const auto& c : cases) ExpectSame(m.Eval(c.script), c.engine(), c.script);
}

// Rotations: Euler and back (past 180, negative, at the x = 90 fold), the axis form, Slerp in both
// hemispheres and outside 0..1, LookRotation on every branch of its matrix conversion, Angle.
TEST(ScriptValueMath, RotationsAgreeWithTheEngine) {
  ScriptMath m;
  m.s.DoString("E = engine.Quaternion.Euler  Qu = engine.Quaternion");
  const Quaternion a = Quaternion::Euler(30, 200, -45), b = Quaternion::Euler(-60, 10, 300);
  m.s.DoString("A = E(30, 200, -45)  B = E(-60, 10, 300)");
  const Case cases[] = {
      {"A", [&] { return Of(a); }},
      {"E(V3(-60, 10, 300))", [&] { return Of(Quaternion::Euler(Vector3{-60, 10, 300})); }},
      {"A.eulerAngles", [&] { return Of(a.EulerAngles()); }},
      {"B.eulerAngles", [&] { return Of(b.EulerAngles()); }},
      {"E(190, 0, 0).eulerAngles", [] { return Of(Quaternion::Euler(190, 0, 0).EulerAngles()); }},
      {"E(0, -90, 720.5).eulerAngles", [] { return Of(Quaternion::Euler(0, -90, 720.5f).EulerAngles()); }},
      {"E(90, 30, 0).eulerAngles", [] { return Of(Quaternion::Euler(90, 30, 0).EulerAngles()); }},
      {"E(-90, 10, 20).eulerAngles", [] { return Of(Quaternion::Euler(-90, 10, 20).EulerAngles()); }},
      {"Qu.AngleAxis(370, V3(0, 2, 0))", [] { return Of(Quaternion::AngleAxis(370, {0, 2, 0})); }},
      {"Qu.AngleAxis(45, V3(0, 0, 0))", [] { return Of(Quaternion::AngleAxis(45, {})); }},
      {"A * B", [&] { return Of(a * b); }},
      {"A * V3(1, 2, 3)", [&] { return Of(a * Vector3{1, 2, 3}); }},
      {"Qu.Inverse(A) * (A * V3(1, 2, 3))", [&] { return Of(a.Inverse() * (a * Vector3{1, 2, 3})); }},
      {"Q(1, 2, 3, 4).normalized, Qu.Normalize(Q(0, 0, 0, 0))",
       [] {
         Numbers n = Of(Quaternion{1, 2, 3, 4}.normalized());
         for (double v : Of(Quaternion{0, 0, 0, 0}.normalized())) n.push_back(v);
         return n;
       }},
      {"Qu.Dot(A, B)", [&] { return Of(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w); }},
      {"Qu.Angle(A, B)", [&] { return Of(Quaternion::Angle(a, b)); }},
      {"Qu.Angle(E(0, 0, 350), E(0, 0, 10))", [] { return Of(Quaternion::Angle(Quaternion::Euler(0, 0, 350), Quaternion::Euler(0, 0, 10))); }},
      {"Qu.Angle(Qu.identity, E(0, 200, 0))", [] { return Of(Quaternion::Angle({}, Quaternion::Euler(0, 200, 0))); }},
      // Lengths other than 1 do not count; the same rotation read twice is 0 apart.
      {"Qu.Angle(Q(0, 0, 2, 2), E(0, 0, 90)), Qu.Angle(A, E(30, 200, -45))",
       [&] { return Numbers{Quaternion::Angle({0, 0, 2, 2}, Quaternion::Euler(0, 0, 90)), Quaternion::Angle(a, a)}; }},
      {"Qu.Slerp(A, B, 0.3)", [&] { return Of(Quaternion::Slerp(a, b, 0.3f)); }},
      {"Qu.Slerp(A, B, 1.5)", [&] { return Of(Quaternion::Slerp(a, b, 1)); }},
      {"Qu.Slerp(A, B, -2)", [&] { return Of(Quaternion::Slerp(a, b, 0)); }},
      {"Qu.SlerpUnclamped(A, B, 1.5)", [&] { return Of(Quaternion::Slerp(a, b, 1.5f)); }},
      {"Qu.SlerpUnclamped(A, B, -0.25)", [&] { return Of(Quaternion::Slerp(a, b, -0.25f)); }},
      // 10 and 350 degrees: the stored quaternions are in opposite hemispheres (the short way round).
      {"Qu.Slerp(E(0, 0, 10), E(0, 0, 350), 0.25)",
       [] { return Of(Quaternion::Slerp(Quaternion::Euler(0, 0, 10), Quaternion::Euler(0, 0, 350), 0.25f)); }},
      {"Qu.Slerp(A, E(30, 200, -45.01), 0.5)", [&] { return Of(Quaternion::Slerp(a, Quaternion::Euler(30, 200, -45.01f), 0.5f)); }},
      // At t = 0.5 the normalized straight line and the arc meet.
      {"Qu.Lerp(A, B, 0.5)", [&] { return Of(Quaternion::Slerp(a, b, 0.5f)); }},
      {"Qu.Lerp(E(0, 0, 10), E(0, 0, 350), 0.5)",
       [] { return Of(Quaternion::Slerp(Quaternion::Euler(0, 0, 10), Quaternion::Euler(0, 0, 350), 0.5f)); }},
      {"Qu.Lerp(A, B, 3)", [&] { return Of(b); }},
  };
  for (const auto& c : cases) ExpectSame(m.Eval(c.script), c.engine(), c.script);

  struct Look {
    Vector3 forward, up;
  };
  const Look looks[] = {
      {{0, 0, 1}, {0, 1, 0}},   {{1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}},
      {{1, 2, 3}, {0, 1, 0}},   {{-1, -1, -1}, {0, 1, 0}}, {{0, 0, 1}, {1, 1, 0}}, {{0, 0, 5}, {0, -1, 0}},
      {{0, 5, 0}, {0, 1, 0}},   {{0, -1, 0}, {0, 1, 0}},  {{0, 1, 0}, {0, 0, 0}},  {{2, 0, 0}, {-4, 0, 0}},
      {{0, 0, 0}, {0, 1, 0}},   {{0.3f, -0.2f, -4}, {0.1f, 1, 0.2f}},
  };
  char buf[160];
  for (const auto& l : looks) {
    std::snprintf(buf, sizeof buf, "Qu.LookRotation(V3(%.9g, %.9g, %.9g), V3(%.9g, %.9g, %.9g))", l.forward.x,
                  l.forward.y, l.forward.z, l.up.x, l.up.y, l.up.z);
    ExpectSame(m.Eval(buf), Of(Quaternion::LookRotation(l.forward, l.up)), buf);
  }
  ExpectSame(m.Eval("Qu.LookRotation(V3(1, 2, 3))"), Of(Quaternion::LookRotation({1, 2, 3})), "default up");
}

// How far apart two rotations are, as quaternion parts (q and -q are one rotation). Better
// conditioned than an angle from acos, which cannot tell float rotations apart below 0.05 degrees.
double Apart(Quaternion a, Quaternion b) {
  double same = 0, flipped = 0;
  const Numbers x = Of(a), y = Of(b);
  for (int i = 0; i < 4; ++i) {
    same = std::max(same, std::fabs(x[i] - y[i]));
    flipped = std::max(flipped, std::fabs(x[i] + y[i]));
  }
  return std::min(same, flipped);
}

// Euler angles read back give the same rotation, also a hair from x = +-90 degrees, where y and
// z nearly turn about one axis (there only their sum or difference is well defined, so the
// script's and the engine's readings are compared as rotations). Angles a hair below 360 read 0.
TEST(ScriptValueMath, EulerAnglesReadBackGiveTheSameRotation) {
  ScriptMath m;
  const Vector3 angles[] = {{89.5f, 0, 20},   {-89.5f, 10, 40}, {89.99f, 30, 60}, {89.2f, -120, 170},
                            {90, 30, 0},      {-90, 10, 20},    {45, 370, -30},   {190, 0, 0},
                            {-0.0001f, 0, 0}, {0, 0, 0}};
  char buf[160];
  for (const Vector3& e : angles) {
    const Quaternion q = Quaternion::Euler(e);
    std::snprintf(buf, sizeof buf, "%.9g, %.9g, %.9g", e.x, e.y, e.z);
    EXPECT_LT(Apart(q, Quaternion::Euler(q.EulerAngles())), 1e-5) << "engine " << buf;
    const Numbers s = m.Eval(std::string("engine.Quaternion.Euler(") + buf + ").eulerAngles");
    ASSERT_EQ(s.size(), 3u) << buf;
    EXPECT_LT(Apart(q, Quaternion::Euler(float(s[0]), float(s[1]), float(s[2]))), 1e-5) << "script " << buf;
  }
}

// The helpers only scripts have, on answers worked out by hand.
TEST(ScriptValueMath, ScriptOnlyHelpersGiveTheGeometricAnswers) {
  ScriptMath m;
  m.s.DoString("V = engine.Vector3  W = engine.Vector2  F = engine.Vector4");
  const double s45 = std::sqrt(0.5);
  const struct {
    const char* script;
    Numbers expected;
  } cases[] = {
      {"V.Min(V3(1, -2, 3), V3(0, 5, 3)), V.Max(V3(1, -2, 3), V3(0, 5, 3))", {0, -2, 3, 1, 5, 3}},
      {"V.ClampMagnitude(V3(3, 4, 0), 2), V.ClampMagnitude(V3(3, 4, 0), 10)", {1.2, 1.6, 0, 3, 4, 0}},
      {"V.MoveTowards(V3(0, 0, 0), V3(3, 4, 0), 2)", {1.2, 1.6, 0}},
      {"V.MoveTowards(V3(0, 0, 0), V3(3, 4, 0), 7), V.MoveTowards(V3(1, 1, 1), V3(1, 1, 1), 0)", {3, 4, 0, 1, 1, 1}},
      {"V.MoveTowards(V3(0, 0, 0), V3(3, 4, 0), -1)", {-0.6, -0.8, 0}},
      {"V.Project(V3(3, 4, 5), V3(0, 2, 0)), V.Project(V3(3, 4, 5), V3(0, 0, 0))", {0, 4, 0, 0, 0, 0}},
      {"V.ProjectOnPlane(V3(3, 4, 5), V3(0, 2, 0))", {3, 0, 5}},
      {"V.Reflect(V3(1, -1, 0), V3(0, 1, 0))", {1, 1, 0}},
      {"V.SignedAngle(V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1)), V.SignedAngle(V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, -1))",
       {90, -90}},
      {"V.SignedAngle(V3(1, 0, 0), V3(-1, -1, 0), V3(0, 0, 1))", {-135}},
      {"V.SlerpUnclamped(V3(1, 0, 0), V3(0, 1, 0), 2)", {-1, 0, 0}},
      {"V.SlerpUnclamped(V3(2, 0, 0), V3(0, 4, 0), -1)", {0, 0, 0}},  // length 2 - 2 = 0
      // RotateTowards: a step of the angle and of the length; the whole way; no direction.
      {"V.RotateTowards(V3(1, 0, 0), V3(0, 2, 0), math.pi / 4, 0.5)", {1.5 * s45, 1.5 * s45, 0}},
      {"V.RotateTowards(V3(1, 0, 0), V3(0, 2, 0), 4, 5)", {0, 2, 0}},
      {"V.RotateTowards(V3(3, 0, 0), V3(0, 1, 0), math.pi / 2, 0.5)", {0, 2.5, 0}},
      {"V.RotateTowards(V3(0, 0, 1), V3(0, 0, -1), math.pi / 2, 0)", {1, 0, 0}},  // opposite: about y
      {"V.RotateTowards(V3(0, 0, 0), V3(0, 3, 4), 1, 2)", {0, 1.2, 1.6}},
      {"W.Angle(V2(1, 0), V2(-1, 1)), W.SignedAngle(V2(1, 0), V2(-1, -1)), W.Angle(V2(0, 0), V2(1, 0))", {135, -135, 0}},
      {"W.MoveTowards(V2(0, 0), V2(3, 4), 1), W.ClampMagnitude(V2(0, 5), 2)", {0.6, 0.8, 0, 2}},
      {"W.Reflect(V2(2, -1), V2(0, 1)), W.Perpendicular(V2(1, 2)), W.Scale(V2(2, 3), V2(-1, 2))", {2, 1, -2, 1, -2, 6}},
      {"F.Lerp(V4(0, 0, 0, 0), V4(2, 4, 6, 8), 1.5), F.LerpUnclamped(V4(0, 0, 0, 0), V4(2, 4, 6, 8), 1.5)",
       {2, 4, 6, 8, 3, 6, 9, 12}},
      {"V4(1, 2, 2, 4).magnitude, V4(1, 2, 2, 4).sqrMagnitude, V4(0, 0, 0, 1e-6).normalized", {5, 25, 0, 0, 0, 0}},
      {"F.Project(V4(1, 2, 3, 4), V4(0, 0, 0, 2)), F.MoveTowards(V4(0, 0, 0, 0), V4(0, 0, 3, 4), 1)",
       {0, 0, 0, 4, 0, 0, 0.6, 0.8}},
      {"V4(1, 2, 3, 4) * 2 - V4(1, 1, 1, 1), F.Dot(V4(1, 2, 3, 4), V4(1, 0, -1, 1))", {1, 3, 5, 7, 2}},
      {"C(0.2, 0.4, 0.6, 1) - C(0.1, 0.1, 0.1, 0.5), C(1, 0.5, 0, 1) / 2", {0.1, 0.3, 0.5, 0.5, 0.5, 0.25, 0, 0.5}},
  };
  for (const auto& c : cases) ExpectSame(m.Eval(c.script), c.expected, c.script);
  EXPECT_EQ(luatest::Eval(m.s, "return V4(1, 2, 3, 4) == V4(1, 2, 3, 4.0000001)"), "true");
  EXPECT_EQ(luatest::Eval(m.s, "return tostring(F.one)"), "(1.00, 1.00, 1.00, 1.00)");
}

// FromToRotation and RotateTowards, checked by turning with the engine's rotation: the result
// carries from's direction onto to's (opposite and parallel directions too), by the angle between.
TEST(ScriptValueMath, TurningRotationsCarryOneDirectionOntoAnother) {
  ScriptMath m;
  const std::pair<Vector3, Vector3> pairs[] = {
      {{1, 0, 0}, {0, 3, 0}}, {{1, 2, 3}, {-2, 1, 0.5f}}, {{0, 0, 1}, {0, 0, -2}}, {{1, 0, 0}, {-1, 0, 0}},
      {{0, 2, 0}, {0, 5, 0}}, {{1, 1, 0}, {-1, -1, 0.001f}},
  };
  char buf[200];
  for (const auto& [from, to] : pairs) {
    std::snprintf(buf, sizeof buf, "engine.Quaternion.FromToRotation(V3(%.9g, %.9g, %.9g), V3(%.9g, %.9g, %.9g))",
                  from.x, from.y, from.z, to.x, to.y, to.z);
    Numbers q = m.Eval(buf);
    ASSERT_EQ(q.size(), 4u) << buf;
    Quaternion r{float(q[0]), float(q[1]), float(q[2]), float(q[3])};
    ExpectSame(Of(r * from.normalized()), Of(to.normalized()), buf, 1e-4);
    ExpectSame(Of(Quaternion::Angle({}, r)), Of(Vector3::Angle(from, to)), buf, 1e-3);
  }
  ExpectSame(m.Eval("engine.Quaternion.FromToRotation(V3(0, 0, 0), V3(1, 0, 0))"), {0, 0, 0, 1}, "no direction");

  // RotateTowards: 15 degrees of the way, then past the end stops on it.
  const Quaternion a = Quaternion::Euler(30, 200, -45), b = Quaternion::Euler(-60, 10, 300);
  m.s.DoString("A = engine.Quaternion.Euler(30, 200, -45)  B = engine.Quaternion.Euler(-60, 10, 300)");
  Numbers step = m.Eval("engine.Quaternion.RotateTowards(A, B, 15)");
  ASSERT_EQ(step.size(), 4u);
  Quaternion s{float(step[0]), float(step[1]), float(step[2]), float(step[3])};
  EXPECT_NEAR(Quaternion::Angle(a, s), 15, 1e-3);
  EXPECT_NEAR(Quaternion::Angle(s, b), Quaternion::Angle(a, b) - 15, 1e-3);
  ExpectSame(m.Eval("engine.Quaternion.RotateTowards(A, B, 500)"), Of(b), "past the end");
}

// SmoothDamp: reaches the target without passing it, the velocity kept in the caller's table,
// the speed capped; a bounded number of fixed steps.
TEST(ScriptValueMath, SmoothDampSettlesOnTheTargetWithoutOvershoot) {
  ScriptMath m;
  Numbers r = m.Eval(
      "(function() local p, v, t = V3(0, 0, 0), V3(0, 0, 0), V3(10, 0, 0) "
      " local passed, fastest, first = false, 0, nil "
      " for i = 1, 300 do local last = p.x  p = engine.Vector3.SmoothDamp(p, t, v, 0.3, 20, 0.02) "
      "   first = first or v.x  passed = passed or p.x > 10  fastest = math.max(fastest, (p.x - last) / 0.02) end "
      " return p.x, v.x, passed and 1 or 0, fastest, first end)()");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_NEAR(r[0], 10, 1e-3);
  EXPECT_NEAR(r[1], 0, 1e-2);
  EXPECT_EQ(r[2], 0) << "went past the target";
  EXPECT_LE(r[3], 20 + 1e-6) << "faster than maxSpeed";
  EXPECT_GT(r[4], 0) << "the velocity table was not updated";
  // A step that would pass the target stops on it with no speed left.
  ExpectSame(m.Eval("engine.Vector3.SmoothDamp(V3(9.999, 0, 0), V3(10, 0, 0), V3(500, 0, 0), 0.3, nil, 0.1)"),
             {10, 0, 0, 0, 0, 0}, "overshoot");
  ExpectSame(m.Eval("engine.Vector2.SmoothDamp(V2(9.999, 0), V2(10, 0), V2(500, 0), 0.3, nil, 0.1)"), {10, 0, 0, 0},
             "overshoot 2D");
}

}  // namespace luamath
