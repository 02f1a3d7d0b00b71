/*
 * Drives objects, components and transforms through whole frames and checks the calls they
 * receive. Recorder components append lines such as "a.Start" to a shared journal; a test clears
 * it, acts or runs Frame(), then compares the sequence, so an extra call fails as surely as a
 * missing one. Where an object is destroyed, a Ref taken beforehand tells whether it is still
 * alive, since the raw pointer can't. The later tests use a component that throws from a chosen
 * call and check both the log and what still runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "Recorder.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

using namespace engine;
using coretest::Journal;
using coretest::Recorder;

namespace {

class Objects : public coretest::EngineTest {};

using Lines = std::vector<std::string>;

TEST_F(Objects, LifecycleRunsInOrderAndDestroyWaitsForTheFrameEnd) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Recorder>("a", true);
  // The object is active, so Awake and OnEnable have run by the time AddComponent returns; Start
  // waits for the first frame.
  EXPECT_EQ(Journal(), (Lines{"a.Awake", "a.OnEnable"}));
  Journal().clear();

  Frame();
  EXPECT_EQ(Journal(), (Lines{"a.Start", "a.Update", "a.LateUpdate"}));
  Journal().clear();

  Ref<GameObject> ref(go);
  // Only marks the object. It still gets Update and LateUpdate in the coming frame, and OnDisable
  // and OnDestroy follow after them.
  Destroy(go);
  EXPECT_TRUE(ref.alive()) << "Destroy takes effect at the end of the frame";
  EXPECT_TRUE(go->destroyPending());
  Frame();
  EXPECT_FALSE(ref.alive());
  EXPECT_EQ(Journal(), (Lines{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(Objects, InactiveObjectsWakeOnlyWhenActivatedAndChildrenFollowTheirParent) {
  GameObject* parent = GameObject::Create("p");
  // The parent is switched off before the child exists, so adding the Recorder must not call even
  // Awake. Awake and OnEnable both come later, from SetActive(true) on the parent.
  parent->SetActive(false);
  GameObject* child = GameObject::Create("c", parent->transform());
  child->AddComponent<Recorder>("c");
  EXPECT_TRUE(Journal().empty());
  Frame();
  EXPECT_TRUE(Journal().empty()) << "inactive behaviours get no Start or Update";

  parent->SetActive(true);
  EXPECT_EQ(Journal(), (Lines{"c.Awake", "c.OnEnable"}));
  Journal().clear();
  parent->SetActive(false);
  EXPECT_EQ(Journal(), (Lines{"c.OnDisable"}));
  // activeSelf is the child's own flag, which the parent's change leaves alone; activeInHierarchy
  // also depends on the ancestors.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
}

TEST_F(Objects, DisabledBehaviourStaysAwakeButSkipsUpdate) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>("a");
  // Awake and OnEnable ran when the component was added. Disabling it before its first frame holds
  // Start back until the first frame after it is enabled again.
  r->set_enabled(false);
  Journal().clear();
  Frame();
  EXPECT_TRUE(Journal().empty());
  r->set_enabled(true);
  Frame();
  EXPECT_EQ(Journal(), (Lines{"a.OnEnable", "a.Start", "a.Update"}));
}

TEST_F(Objects, UpdateOrderIsCreationOrderAndStableAcrossDestruction) {
  std::vector<GameObject*> objs;
  for (const char* n : {"x", "y", "z"}) {
    objs.push_back(GameObject::Create(n));
    objs.back()->AddComponent<Recorder>(n);
  }
  Frame();
  Journal().clear();
  DestroyImmediate(objs[1]);
  // Drops the lines y wrote while being destroyed, so that only the next frame's calls are
  // compared.
  Journal().clear();
  Frame();
  EXPECT_EQ(Journal(), (Lines{"x.Update", "z.Update"}));
}

TEST_F(Objects, StaleRefsSeeNoneAndDestroyingTheSubtreeReachesEveryComponent) {
  GameObject* root = GameObject::Create("root");
  GameObject* kid = GameObject::Create("kid", root->transform());
  kid->AddComponent<Recorder>("kid");
  Ref<Recorder> rec(kid->GetComponent<Recorder>());
  Ref<Transform> kidT(kid->transform());
  // The count covers game objects and not their components: root and kid make it fall by 2,
  // although kid's Recorder and both transforms end as well.
  int before = World::liveObjectCount();
  DestroyImmediate(root);
  EXPECT_FALSE(rec);
  EXPECT_FALSE(kidT);
  EXPECT_EQ(World::liveObjectCount(), before - 2);
  EXPECT_EQ(Journal().back(), "kid.OnDestroy");
}

TEST_F(Objects, DestroyingAComponentLeavesItsObject) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>("a");
  Ref<Recorder> ref(r);
  Destroy(r);
  // Destroying a component is deferred just like destroying an object, so the Ref is checked after
  // a frame.
  Frame();
  EXPECT_FALSE(ref);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_NE(go->transform(), nullptr);
  LogCapture log;
  Destroy(go->transform());
  EXPECT_TRUE(log.Contains("is not allowed"));
}

TEST_F(Objects, TransformsComposeAndKeepWorldPlacementWhenReparented) {
  GameObject* a = GameObject::Create("a");
  a->transform()->set_localPosition({10, 0, 0});
  a->transform()->set_localScale({2, 2, 2});
  a->transform()->set_localEulerAngles({0, 0, 90});
  GameObject* b = GameObject::Create("b", a->transform());
  b->transform()->set_localPosition({1, 0, 0});
  // Worked through by hand: (1, 0, 0) scaled by 2 is (2, 0, 0), turned 90 degrees about z it is
  // (0, 2, 0), and moved by 10 along x it is (10, 2, 0).
  Vector3 p = b->transform()->position();
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.y, 2, 1e-4);

  // Passing true keeps the world placement, so the local values are worked out anew. Without a
  // parent they equal the world ones, and the scale of 2 inherited from a becomes b's own. Going
  // back under a restores (1, 0).
  b->transform()->SetParent(nullptr, true);
  EXPECT_NEAR(b->transform()->localPosition().x, 10, 1e-4);
  EXPECT_NEAR(b->transform()->localPosition().y, 2, 1e-4);
  EXPECT_NEAR(b->transform()->localScale().x, 2, 1e-4);

  b->transform()->SetParent(a->transform(), true);
  EXPECT_NEAR(b->transform()->localPosition().x, 1, 1e-4);
  EXPECT_NEAR(b->transform()->localPosition().y, 0, 1e-4);

  LogCapture log;
  // b is a's child again at this point, so the call would close a loop. It leaves a at the root
  // and logs why.
  a->transform()->SetParent(b->transform());
  EXPECT_EQ(a->transform()->parent(), nullptr) << "a cycle is refused";
  EXPECT_TRUE(log.Contains("descendant"));
}

TEST_F(Objects, FindWalksPathsAndNames) {
  GameObject* ui = GameObject::Create("UI");
  GameObject* panel = GameObject::Create("Panel", ui->transform());
  GameObject* label = GameObject::Create("Label", panel->transform());
  // Transform::Find follows a path that starts at its own children. GameObject::Find takes a path
  // that starts at a root object, or a bare name at any depth.
  EXPECT_EQ(ui->transform()->Find("Panel/Label"), label->transform());
  EXPECT_EQ(ui->transform()->Find("Panel/Nope"), nullptr);
  EXPECT_EQ(GameObject::Find("UI/Panel/Label"), label);
  EXPECT_EQ(GameObject::Find("Label"), label);
  // Only Panel is switched off; Label can't be found because its parent is inactive, not through
  // its own flag.
  panel->SetActive(false);
  EXPECT_EQ(GameObject::Find("Label"), nullptr) << "inactive objects are not found";
  EXPECT_EQ(label->transform()->GetSiblingIndex(), 0);
}

TEST_F(Objects, EulerAnglesRoundTrip) {
  for (Vector3 e : {Vector3{0, 0, 0}, Vector3{30, 0, 0}, Vector3{0, 45, 0}, Vector3{0, 0, 270},
                    Vector3{10, 20, 30}, Vector3{80, 170, 350}}) {
    // Different angle triples can describe the same turn, so the rotations built from both triples
    // are compared and not the numbers.
    Vector3 back = Quaternion::Euler(e).EulerAngles();
    EXPECT_TRUE(Quaternion::Euler(back) == Quaternion::Euler(e))
        << e.x << "," << e.y << "," << e.z << " came back as " << back.x << "," << back.y << "," << back.z;
  }
}

TEST_F(Objects, PauseAndQuitReachEveryBehaviour) {
  GameObject::Create("a")->AddComponent<Recorder>("a");
  Journal().clear();
  // The repeated SetPaused(true) changes nothing, hence a single Pause line. No frame has run, so
  // the behaviour hears of pause and quit without having had its Start. Shutdown sends Quit before
  // it disables and destroys.
  Player::SetPaused(true);
  Player::SetPaused(true);
  Player::SetPaused(false);
  Player::Shutdown();
  EXPECT_EQ(Journal(), (Lines{"a.Pause", "a.Resume", "a.Quit", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(World::liveObjectCount(), 0);
}

}  // namespace

namespace {

// A behaviour whose chosen lifecycle call throws.
class Thrower : public coretest::Recorder {
 public:
  // Passes true for the late flag, since without it the component would get no LateUpdate and that
  // case would not throw.
  Thrower(std::string tag, std::string throwIn) : Recorder(tag, true), throwIn_(std::move(throwIn)) {}
  void Start() override { Maybe("Start"); }
  void Update() override { Maybe("Update"); }
  void LateUpdate() override { Maybe("LateUpdate"); }
  void OnDestroy() override { Maybe("OnDestroy"); }
  // The engine's fault messages carry this name; the tests below expect texts such as
  // "Thrower.Start on 'faulty'".
  std::string TypeName() const override { return "Thrower"; }

 private:
  // Writes the journal line before throwing, so a failed call still leaves a trace. The overrides
  // don't call Recorder's versions, which makes this their only line, and its fixed "t." prefix is
  // what the count below looks for.
  void Maybe(const char* what) {
    Journal().push_back(std::string("t.") + what);
    if (throwIn_ == what) throw std::runtime_error(std::string("boom in ") + what);
  }
  std::string throwIn_;
};

class FrameLoopFaults : public coretest::EngineTest {};

TEST_F(FrameLoopFaults, AThrowingCallDisablesItsComponentAndTheFrameGoesOn) {
  for (const char* where : {"Start", "Update", "LateUpdate"}) {
    SCOPED_TRACE(where);
    // Each round needs an empty world, or the objects of the previous round would write to the
    // journal too.
    engine::Player::ResetWorld();
    GameObject* go = GameObject::Create("faulty");
    auto* t = go->AddComponent<Thrower>("t", where);
    GameObject* other = GameObject::Create("other");
    other->AddComponent<Recorder>("o");
    Journal().clear();
    LogCapture log;
    Frame();
    EXPECT_TRUE(log.Has(LogType::Error, std::string("Engine fault: Thrower.") + where + " on 'faulty' threw: boom in " +
                                            where + "; the component is disabled"))
        << log.All();
    // The pointer is still good here because a fault disables the component and does not destroy
    // it.
    EXPECT_FALSE(t->enabled());
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "o.Update"), Journal().end()) << "the others still ran";
    Journal().clear();
    Frame();
    // rfind with position 0 matches only at the start of the line, so this counts the lines that
    // begin with "t.".
    EXPECT_EQ(std::count_if(Journal().begin(), Journal().end(), [](const std::string& l) { return l.rfind("t.", 0) == 0; }),
              0)
        << "a disabled component is called no more";
  }
}

TEST_F(FrameLoopFaults, AThrowingOnDestroyStillDestroysAndPostedWorkGoesOn) {
  GameObject* go = GameObject::Create("faulty");
  go->AddComponent<Thrower>("t", "OnDestroy");
  Ref<GameObject> ref(go);
  int ran = 0;
  // Both items wait in the queue until Frame() runs. The first one's exception must be caught on
  // its own, or the second would be lost and ran would stay 0.
  engine::Player::Post([] { throw std::runtime_error("posted boom"); });
  engine::Player::Post([&] { ++ran; });
  LogCapture log;
  Destroy(go);
  Frame();
  EXPECT_FALSE(ref.alive()) << "the object is gone all the same";
  EXPECT_TRUE(log.Has(LogType::Error, "Engine fault: Thrower.OnDestroy threw: boom in OnDestroy")) << log.All();
  EXPECT_TRUE(log.Has(LogType::Error, "Engine fault in posted work: posted boom")) << log.All();
  EXPECT_EQ(ran, 1) << "work posted after a failing item still runs";
}

}  // namespace
