// Path moves and added rotations (MotionTween) on the manual clock, their eases by name, and the
// draw list's per-call materials with the widgets' draw hook.
#include <cmath>
#include <string>
#include <vector>

#include "UiTest.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Ease.h"
#include "engine/ui/MotionTween.h"
#include "engine/ui/Panel.h"
#include "engine/ui/TextureWidget.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A quarter is exact in binary floating point, so repeated steps add up to exactly 0.5 or 1 second
// and a motion's start and end fall on a known frame.
constexpr double kQuarter = 0.25;

void ExpectAt(const Vector3& a, const Vector3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

// Motions report into the one list `heard`, in the order the callbacks run, so a test can check
// order as well as counts. Tests that run several scenarios clear it between them. The callbacks
// capture the fixture, so they must not run after it is gone.
class Motions : public uitest::UiTest {
 protected:
  // Settings that write "start", "update" and "complete" to `heard`.
  MotionSettings Heard(float duration, float delay = 0, const std::string& ease = "") {
    // `isLocal` keeps its default here, so way points given with these settings are world
    // positions.
    MotionSettings s;
    s.duration = duration;
    s.delay = delay;
    s.ease = ease;
    s.onStart = [this](GameObject* go) { heard.push_back("start " + go->name()); };
    s.onUpdate = [this](GameObject*) { heard.push_back("update"); };
    s.onComplete = [this](GameObject* go) { heard.push_back("complete " + go->name()); };
    return s;
  }
  // Entries must match in full: starts and completions carry the object's name, as in "start
  // chip", while an update is the bare word.
  int Count(const std::string& what) const {
    int n = 0;
    for (auto& h : heard) n += h == what;
    return n;
  }
  std::vector<std::string> heard;
};

TEST_F(Motions, AMoveWaitsItsDelayThenRunsThroughEveryWayPointAndEndsOnTheLast) {
  GameObject* parent = GameObject::Create("parent");
  // The offset parent tells world points from local ones: the world origin is (-1000, 0, 0) in the
  // chip's local space.
  parent->transform()->set_position({1000, 0, 0});
  GameObject* go = GameObject::Create("chip", parent->transform());
  go->transform()->set_localPosition({5, 5, 0});
  // Two chords of equal length: the middle point is passed half way through.
  MotionTween::MoveAlongPath(go, {{0, 0, 0}, {100, 100, 0}, {200, 0, 0}}, Heard(1, 0.5f));
  // The steps fall at 0.25 s (waiting), 0.5 s (start, progress 0), 0.75 s, 1 s (half way), 1.25 s
  // and 1.5 s (end). The five from 0.5 s on each send an update; with one start and one completion
  // that makes the seven entries checked below.
  Frame(kQuarter);
  ExpectAt(go->transform()->localPosition(), {5, 5, 0}, "the delay holds it where it was");
  EXPECT_TRUE(heard.empty());
  Frame(kQuarter);  // 0.5 s: it begins on the first point
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), "start chip");
  ExpectAt(go->transform()->position(), {0, 0, 0}, "the first way point");
  Frame(kQuarter);
  Frame(kQuarter);
  ExpectAt(go->transform()->position(), {100, 100, 0}, "world points, the middle one at half way");
  Frame(kQuarter);
  Frame(kQuarter);
  ExpectAt(go->transform()->position(), {200, 0, 0}, "the end");
  EXPECT_EQ(heard.back(), "complete chip");
  EXPECT_EQ(Count("start chip"), 1);
  EXPECT_EQ(Count("complete chip"), 1);
  EXPECT_EQ(Count("update"), 5) << "one per step, the first and the last included";
  Frame(kQuarter);
  EXPECT_EQ(heard.size(), 7u) << "nothing after the end";

  // Local points: relative to the parent; two points make a straight line.
  MotionTween::MoveAlongPath(go, {{0, 0, 0}, {40, 0, 0}}, [] {
    MotionSettings s;
    s.duration = 1;
    s.isLocal = true;
    return s;
  }());
  // Without a delay the first step already counts the frame's time: 0.25 of 40 is 10. The move is
  // left unfinished there, which gives the next one its starting place.
  Frame(kQuarter);
  ExpectAt(go->transform()->localPosition(), {10, 0, 0}, "a quarter of a straight line");
  // One point alone is reached from where the object stands.
  MotionTween::MoveAlongPath(go, {{20, 20, 0}}, [] {
    MotionSettings s;
    s.duration = 0.5f;
    s.isLocal = true;
    return s;
  }());
  // A quarter second is half of the 0.5 s duration. From (10, 0) to (20, 20) that gives x = 10 + 5
  // and y = 0 + 10.
  Frame(kQuarter);
  ExpectAt(go->transform()->localPosition(), {15, 10, 0}, "half way from (10, 0) to (20, 20)");
}

TEST_F(Motions, StopsReplacementsAndZeroDurationsCallWhatTheyShould) {
  GameObject* go = GameObject::Create("go");
  // Duration 0: the end at the first step, never inside the starting call.
  MotionTween::MoveAlongPath(go, {{0, 0, 0}, {9, 0, 0}}, Heard(0));
  // Starting a motion calls no handler, even with nothing to wait for, so a caller can finish its
  // own setup before the first callback arrives.
  EXPECT_TRUE(heard.empty());
  Frame(kQuarter);
  ExpectAt(go->transform()->position(), {9, 0, 0}, "duration 0");
  EXPECT_EQ(heard, (std::vector<std::string>{"start go", "update", "complete go"}));

  heard.clear();
  MotionTween::MoveAlongPath(go, {{0, 0, 0}, {9, 0, 0}}, Heard(1));
  MotionTween::RotateAdd(go, {0, 0, 90}, Heard(1));
  Frame(kQuarter);
  // A move and a rotation can run on one object side by side, and this single call has to end
  // both. The two seconds that follow are twice their duration, so a survivor would have time to
  // report its completion.
  MotionTween::StopAll(go);
  Vector3 stoppedAt = go->transform()->position();
  Run(2, kQuarter);
  EXPECT_EQ(Count("complete go"), 0) << "a stopped motion calls nothing";
  ExpectAt(go->transform()->position(), stoppedAt, "stopped where it was");

  heard.clear();
  MotionTween::MoveAlongPath(go, {{0, 0, 0}, {9, 0, 0}}, Heard(1));
  // The newer move takes the older one's place before either has stepped. After a full second both
  // would have completed, so a count of 2 would mean the older one was still running.
  MotionTween::MoveAlongPath(go, {{0, 0, 0}, {0, 8, 0}}, Heard(0.5f));
  Run(1, kQuarter);
  EXPECT_EQ(Count("complete go"), 1) << "the replaced move ends untold";
  ExpectAt(go->transform()->position(), {0, 8, 0}, "the newer move");

  // A completion may start the next leg; the object's destruction in a handler ends the rest.
  heard.clear();
  MotionSettings first = Heard(0.25f);
  // This replaces the handler set by `Heard`, so the first leg reports "first done" and not
  // "complete go". The new move is started while the completion of the old one is still being
  // handled, and must not be lost or dropped along with it.
  first.onComplete = [&](GameObject* g) {
    heard.push_back("first done");
    MotionTween::MoveAlongPath(g, {{0, 0, 0}, {0, 0, 4}}, Heard(0.25f));
  };
  MotionTween::MoveAlongPath(go, {{0, 0, 0}, {1, 0, 0}}, first);
  Run(1, kQuarter);
  EXPECT_EQ(Count("first done"), 1);
  // The second leg moves along z and the first along x, so this position can only come from the
  // second.
  ExpectAt(go->transform()->position(), {0, 0, 4}, "the second leg ran");
  MotionSettings killer = Heard(1);
  // The object goes away inside its own update, on the first step. `go` dangles from then on, so
  // nothing after the run below may use it.
  killer.onUpdate = [](GameObject* g) { engine::DestroyImmediate(g); };
  MotionTween::MoveAlongPath(go, {{0, 0, 0}, {1, 0, 0}}, killer);
  MotionTween::RotateAdd(go, {0, 0, 90}, Heard(1));
  Run(1, kQuarter);  // the rotation after the destroyed move must not step a dead object

  engine::Log::SetEnabled(true);
  EXPECT_EQ(MotionTween::MoveAlongPath(GameObject::Create("empty"), {}, Heard(1)), nullptr) << "no way point";
}

TEST_F(Motions, RotationsAddToTheAnglesTheObjectHasWhenTheyBegin) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->set_localRotation(Quaternion::Euler(0, 0, 30));
  GameObject* go = GameObject::Create("wheel", parent->transform());
  go->transform()->set_localRotation(Quaternion::Euler(0, 0, 10));
  MotionSettings local;
  local.duration = 1;
  local.isLocal = true;
  MotionTween::RotateAdd(go, {0, 0, 360}, local);
  Frame(kQuarter);
  // The wheel starts at a local angle of 10, and a quarter of 360 adds 90. The added angles
  // themselves have to be scaled by the progress: a blend between the start and end rotations
  // would see two equal orientations and stand still.
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 100, 1e-2) << "a quarter of a whole turn";
  Frame(kQuarter);
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 190, 1e-2) << "past half: 360 is a whole turn, not none";
  Run(0.5, kQuarter);
  // The sum is 10 + 360 = 370, which reads back as 10.
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 10, 1e-2);
  MotionSettings world;
  world.duration = 0.5f;
  // `world` leaves `isLocal` unset, so the 20 degrees are added to the world angle: the parent's
  // 30 plus the wheel's own 10.
  MotionTween::RotateAdd(go, {0, 0, 20}, world);
  Run(0.5, kQuarter);
  EXPECT_NEAR(go->transform()->eulerAngles().z, 60, 1e-2) << "world angles 40 + 20";
}

TEST(Eases, EveryNamedCurveRunsFromZeroToOneAndNamesMatchWithoutCase) {
  std::vector<std::string> names = EaseNames();
  ASSERT_EQ(names.front(), "linear");
  for (const std::string& n : names) {
    // The result is tested before it is dereferenced, because an unknown name gives an empty one.
    // The last two lines of this test pin that for an empty name and a made-up one.
    auto e = EaseByName(n);
    ASSERT_TRUE(e) << n;
    EXPECT_NEAR((*e)(0), 0, 1e-4) << n;
    EXPECT_NEAR((*e)(1), 1, 1e-4) << n;
  }
  // The expected values follow from the usual formulas: 0.5² = 0.25 for easeInQuad, 1 - 0.5² =
  // 0.75 for easeOutQuad and 4 · 0.25³ = 0.0625 for easeInOutCubic. easeOutBounce first touches 1
  // at t = 1 / 2.75, well before its end. easeInBack dips below zero before it rises, so eased
  // values may leave the range 0 to 1.
  struct Case {
    const char* name;
    float t, eased;
  } cases[] = {{"linear", 0.3f, 0.3f},         {"easeInQuad", 0.5f, 0.25f},      {"EASEOUTQUAD", 0.5f, 0.75f},
               {"easeInOutCubic", 0.25f, 0.0625f}, {"easeOutBounce", 1 / 2.75f, 1},  {"easeInBack", 0.2f, -0.0465f}};
  for (const Case& c : cases) EXPECT_NEAR((*EaseByName(c.name))(c.t), c.eased, 1e-3) << c.name;
  EXPECT_FALSE(EaseByName(""));
  EXPECT_FALSE(EaseByName("wobble"));
}

TEST_F(Motions, AnUnknownEaseIsWarnedAboutAndRunsLinear) {
  engine::Log::SetEnabled(true);
  // The capture has to exist before the move is started, so that a warning given by the starting
  // call is caught too.
  engine::LogCapture log;
  GameObject* go = GameObject::Create("go");
  MotionTween::MoveAlongPath(go, {{0, 0, 0}, {100, 0, 0}}, Heard(1, 0, "wobble"));
  Frame(kQuarter);
  // Linear over one second: a quarter of 100. The bad name costs the curve, not the move.
  EXPECT_NEAR(go->transform()->position().x, 25, 1e-3);
  EXPECT_TRUE(log.Has(engine::LogType::Warning, "MotionTween: no ease named \"wobble\"; linear is used")) << log.All();
}

// The draw calls' materials and the widgets' draw hook.
class DrawHook : public uitest::UiTest {};

TEST_F(DrawHook, EachCallKeepsItsMaterialWhileItDrawsTheSameAndTheHookGetsIt) {
  MakeRoot();
  GameObject* panelGo = GameObject::Create("panel", root->transform());
  panelGo->AddComponent<Panel>();
  // The depths set the drawing order, so the list below holds a, b and mask at indices 0, 1 and 2.
  auto* plainA = Add<TextureWidget>("a", panelGo, 10, 10, 0);
  auto* plainB = Add<TextureWidget>("b", panelGo, 10, 10, 1);
  auto* masked = Add<TextureWidget>("mask", panelGo, 10, 10, 2);
  auto source = std::make_shared<Material>(Shader::Find("Custom/Mask"));
  source->SetVector("tint", {1, 2, 3, 4});
  source->EnableKeyword("SOFT");
  masked->material = source;
  std::vector<Material*> seenA, seenMask;
  plainA->onRender.Add([&](Material* m) { seenA.push_back(m); });
  masked->onRender.Add([&](Material* m) { seenMask.push_back(m); });

  // The list has an entry per widget, not per draw call: three entries here, the first two
  // pointing to the same call material.
  auto first = BuildDrawList();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].drawCallMaterial, first[1].drawCallMaterial) << "a and b share a call";
  EXPECT_NE(first[2].drawCallMaterial, first[0].drawCallMaterial) << "a widget's own material draws alone";
  Material* call = first[2].drawCallMaterial.get();
  EXPECT_NE(call, source.get()) << "the call draws with a copy";
  EXPECT_EQ(call->shader(), source->shader());
  EXPECT_EQ(call->GetVector("tint"), (Vector4{1, 2, 3, 4}));
  EXPECT_TRUE(call->IsKeywordEnabled("SOFT"));
  ASSERT_EQ(seenMask.size(), 1u);
  EXPECT_EQ(seenMask[0], call);
  EXPECT_EQ(seenA[0], first[0].drawCallMaterial.get());

  // The value is written to the call's copy, not to `source`. A later build has to hand back the
  // same copy, or whatever a draw hook stored in it would be lost.
  call->SetVector("hole", {9, 9, 9, 9});
  auto second = BuildDrawList();
  EXPECT_EQ(second[2].drawCallMaterial.get(), call) << "the same call keeps its material and its values";
  EXPECT_EQ(second[2].drawCallMaterial->GetVector("hole"), (Vector4{9, 9, 9, 9}));

  // The new material has the same contents but is another object, and that alone counts as a
  // change: materials are told apart by identity, not by value.
  masked->material = std::make_shared<Material>(*source);  // the art's material was replaced
  auto third = BuildDrawList();
  EXPECT_NE(third[2].drawCallMaterial.get(), call) << "a call that changed gets a new material";
  EXPECT_EQ(seenMask.back(), third[2].drawCallMaterial.get());
  // The order becomes a (0), mask (2), b (5). a and b still look alike, but the mask now lies
  // between them, so they can no longer share a call.
  plainB->set_depth(5);  // b moves behind the mask: a call of its own, the mask's call unchanged
  auto fourth = BuildDrawList();
  ASSERT_EQ(fourth.size(), 3u);
  EXPECT_EQ(fourth[1].widget, masked);
  EXPECT_EQ(fourth[1].drawCallMaterial, third[2].drawCallMaterial);
  EXPECT_NE(fourth[2].drawCallMaterial, fourth[0].drawCallMaterial);
  plainA->transform()->gameObject()->SetActive(false);
  plainA->onRender.Clear();
  EXPECT_EQ(BuildDrawList().size(), 2u);

  // A post-fill handler may destroy a widget whose draw hook would come next: it is not told.
  size_t told = seenMask.size();
  plainB->onPostFill.Add([&](Widget*, const std::vector<Vector3>&, Color) { DestroyImmediate(masked->gameObject()); });
  BuildDrawList();
  EXPECT_EQ(seenMask.size(), told);
}

TEST(MaterialValues, NamedValuesKeywordsAndTheirDefaults) {
  Material m(Shader::Find("UI/Default"));
  // Reading a name that was not set is allowed and gives a neutral value: the identity matrix, a
  // zero vector or no texture. `HasProperty` is how to tell a missing value from one set to that
  // default.
  EXPECT_EQ(m.GetMatrix("none"), Matrix4x4::identity());
  EXPECT_EQ(m.GetVector("none"), Vector4{});
  EXPECT_EQ(m.GetTexture("none"), nullptr);
  EXPECT_FALSE(m.HasProperty("v"));
  Matrix4x4 mat = Matrix4x4::TRS({1, 2, 3}, {}, {2, 2, 2});
  m.SetMatrix("mat", mat);
  m.SetVector("v", {1, 0, 0, 1});
  m.SetFloat("f", 0.5f);
  m.SetColor("_Color", {0.5f, 0.25f, 1, 1});
  EXPECT_EQ(m.color, (Color{0.5f, 0.25f, 1, 1})) << "_Color is the colour itself";
  EXPECT_EQ(m.GetMatrix("mat"), mat);
  EXPECT_TRUE(m.HasProperty("v"));
  EXPECT_EQ(m.GetFloat("f"), 0.5f);
  // Enabling a keyword twice stores it once, and the list comes back sorted, not in the order of
  // enabling.
  m.EnableKeyword("B");
  m.EnableKeyword("A");
  m.EnableKeyword("A");
  EXPECT_EQ(m.shaderKeywords(), (std::vector<std::string>{"A", "B"}));
  m.DisableKeyword("B");
  EXPECT_FALSE(m.IsKeywordEnabled("B"));
  // The copy is made after "B" was disabled, so it takes over the current state. Writing to it
  // afterwards must leave `m` as it was.
  Material copy(m);
  EXPECT_EQ(copy.GetMatrix("mat"), mat);
  EXPECT_TRUE(copy.IsKeywordEnabled("A"));
  copy.SetVector("v", {0, 0, 0, 0});
  EXPECT_EQ(m.GetVector("v"), (Vector4{1, 0, 0, 1})) << "a copy has values of its own";
}

}  // namespace
