// The frame loop's update and late-update passes: creation order, which behaviours are called,
// and what happens to the pass when behaviours or objects come and go in the middle of it.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "Recorder.h"
#include "engine/core/World.h"

using namespace engine;
using coretest::Journal;
using coretest::Recorder;

namespace {

using Lines = std::vector<std::string>;

// A recorder whose wish for Update can change, and which runs a hook once in its Start or Update
// (the hook may destroy the behaviour itself: nothing of it is touched after the hook).
class Hooked : public Recorder {
 public:
  explicit Hooked(std::string tag, bool late = false) : Recorder(std::move(tag), late) {}
  void Start() override {
    Recorder::Start();
    if (auto hook = std::exchange(onStart, nullptr)) hook();
  }
  void Update() override {
    Recorder::Update();
    if (auto hook = std::exchange(onUpdate, nullptr)) hook();
  }
  bool WantsUpdate() const override { return wantsUpdate; }
  bool wantsUpdate = true;
  std::function<void()> onStart, onUpdate;
};

class FrameLoop : public coretest::EngineTest {
 protected:
  Hooked* Make(const char* tag, bool late = false) { return GameObject::Create(tag)->AddComponent<Hooked>(tag, late); }
};

TEST_F(FrameLoop, EveryBehaviourStartsButOnlyThoseThatWantItAreUpdatedInCreationOrder) {
  Hooked* a = Make("a", true);
  Hooked* b = Make("b", true);
  b->wantsUpdate = false;
  Hooked* c = Make("c");
  c->onStart = [c] { c->wantsUpdate = false; };  // decides in Start: no Update even in its first frame
  Journal().clear();
  Frame();
  EXPECT_EQ(Journal(), (Lines{"a.Start", "a.Update", "b.Start", "c.Start", "a.LateUpdate", "b.LateUpdate"}));

  // The wish is asked every frame: it can come and go.
  Journal().clear();
  b->wantsUpdate = true;
  a->wantsUpdate = false;
  c->wantsUpdate = true;
  Frame();
  EXPECT_EQ(Journal(), (Lines{"b.Update", "c.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(FrameLoop, BehavioursAddedDuringThePassWaitForTheNextFrame) {
  Hooked* a = Make("a");
  GameObject* later = GameObject::Create("later");
  a->onUpdate = [&] {
    later->AddComponent<Recorder>("n", true);
  };
  Make("b");
  Journal().clear();
  Frame();
  EXPECT_EQ(Journal(), (Lines{"a.Start", "a.Update", "n.Awake", "n.OnEnable", "b.Start", "b.Update"}));
  Journal().clear();
  Frame();
  EXPECT_EQ(Journal(), (Lines{"a.Update", "b.Update", "n.Start", "n.Update", "n.LateUpdate"}));
}

TEST_F(FrameLoop, RemovalsDuringThePass) {
  struct Case {
    const char* name;
    std::function<void(Hooked* self, Hooked* victim)> act;
    Lines frame;  // the frame in which it happens
    Lines next;   // the frame after
    bool victimAlive;
  };
  const std::vector<Case> cases = {
      {"a later component destroyed now is not called",
       [](Hooked*, Hooked* v) { DestroyImmediate(v); },
       {"a.Update", "v.OnDisable", "v.OnDestroy", "z.Update"}, {"a.Update", "z.Update"}, false},
      {"a later object destroyed now is not called",
       [](Hooked*, Hooked* v) { DestroyImmediate(v->gameObject()); },
       {"a.Update", "v.OnDisable", "v.OnDestroy", "z.Update"}, {"a.Update", "z.Update"}, false},
      {"a deferred destroy lets the frame finish first",
       [](Hooked*, Hooked* v) { Destroy(v->gameObject()); },
       {"a.Update", "v.Update", "z.Update", "v.LateUpdate", "v.OnDisable", "v.OnDestroy"}, {"a.Update", "z.Update"},
       false},
      {"a behaviour destroying its own object ends only its own turn",
       [](Hooked* self, Hooked*) { DestroyImmediate(self->gameObject()); },
       {"a.Update", "a.OnDisable", "a.OnDestroy", "v.Update", "z.Update", "v.LateUpdate"},
       {"v.Update", "z.Update", "v.LateUpdate"}, true},
      {"a later component disabled is skipped, and its object deactivated too",
       [](Hooked*, Hooked* v) {
         v->set_enabled(false);
         v->gameObject()->SetActive(false);
       },
       {"a.Update", "v.OnDisable", "z.Update"}, {"a.Update", "z.Update"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player::ResetWorld();
    clock = Time::UseManualClock();
    Hooked* a = Make("a");
    Hooked* v = Make("v", true);
    Make("z");
    Ref<Hooked> victim(v);
    Frame();
    Journal().clear();
    a->onUpdate = [a, v, &c] { c.act(a, v); };
    Frame();
    EXPECT_EQ(Journal(), c.frame);
    EXPECT_EQ(victim.alive(), c.victimAlive);
    Journal().clear();
    Frame();
    EXPECT_EQ(Journal(), c.next) << "the next frame goes on with whoever is left, in the same order";
  }
}

TEST_F(FrameLoop, PostedWorkRunsFirstInTheNextFrameAndNoneIsLost) {
  Hooked* a = Make("a");
  Frame();
  Journal().clear();
  // From a behaviour's Update, from another thread, and from posted work itself.
  a->onUpdate = [] {
    Player::Post([] {
      Journal().push_back("posted by update");
      Player::Post([] { Journal().push_back("posted by posted work"); });
    });
  };
  Frame();
  std::thread([] { Player::Post([] { Journal().push_back("posted by a thread"); }); }).join();
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(Journal(), (Lines{"a.Update", "posted by update", "posted by a thread", "a.Update", "posted by posted work",
                              "a.Update", "a.Update"}));
}

}  // namespace
