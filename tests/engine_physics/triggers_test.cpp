// Trigger contacts between 2D colliders, found once per frame by the frame loop's physics step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "tests/engine_core/Recorder.h"

using namespace engine;

namespace {

// Checks which overlaps between colliders the physics step reports, to whom and in what order.
// Body builds an object with a Listener and a collider, each Frame runs the step, and the
// Listeners append what they hear to one static list that the tests compare whole. That list
// outlives a test, so SetUp empties it, along with resetting and installing Physics2D.
std::vector<std::string>& Heard() {
  static std::vector<std::string> lines;
  return lines;
}

// Writes "<object> enter|exit <other object>" for each message its object hears.
class Listener final : public Behaviour, public TriggerReceiver2D {
 public:
  void OnTriggerEnter2D(Collider2D* other) override { Note("enter", other); }
  void OnTriggerExit2D(Collider2D* other) override { Note("exit", other); }
  bool WantsUpdate() const override { return false; }

 private:
  void Note(const char* what, Collider2D* other) {
    // The other collider is null when the contact ended because its object was destroyed, so the
    // name is read only after a check.
    Heard().push_back(gameObject()->name() + " " + what + " " + (other ? other->gameObject()->name() : "none"));
  }
};

class Triggers : public coretest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Physics2D::Reset();
    Physics2D::Install();
    Heard().clear();
  }
  void TearDown() override {
    EngineTest::TearDown();
    Physics2D::Reset();
  }
  template <class C = BoxCollider2D>
  static C* Body(const char* name, float x, bool trigger) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position({x, 0, 0});
    go->AddComponent<Listener>();
    auto* c = go->AddComponent<C>();
    c->isTrigger = trigger;
    return c;
  }
  using Lines = std::vector<std::string>;
};

TEST_F(Triggers, EnterAndExitAreToldOnceToBothSides) {
  auto* peg = Body<CircleCollider2D>("peg", 0, true);
  auto* pointer = Body("pointer", 3, false);
  Frame();
  EXPECT_TRUE(Heard().empty());

  pointer->transform()->set_position({0.8f, 0, 0});  // its edge at 0.3, inside the peg's radius 0.5
  EXPECT_TRUE(Heard().empty()) << "told by the next step, not at once";
  Frame();
  EXPECT_EQ(Heard(), (Lines{"peg enter pointer", "pointer enter peg"}));
  Frame();
  Frame();
  EXPECT_EQ(Heard().size(), 2u) << "a lasting contact is told once";
  EXPECT_EQ(Physics2D::contactCount(), 1);

  // The box now spans 1.5 to 2.5, clear of the circle's radius 0.5, so the next step ends the
  // contact.
  pointer->transform()->set_position({2, 0, 0});
  Frame();
  EXPECT_EQ(Heard(), (Lines{"peg enter pointer", "pointer enter peg", "peg exit pointer", "pointer exit peg"}));
  EXPECT_EQ(Physics2D::contactCount(), 0);
  (void)peg;
}

TEST_F(Triggers, OnlyContactsWithATriggerOfAnotherObjectCount) {
  Body("a", 0, false);
  // The boxes span -0.5..0.5 and 0..1, so they do overlap, but neither is a trigger. The trigger
  // on c, far off at 10, overlaps only its own object's second box.
  Body("b", 0.5f, false);
  auto* self = Body("c", 10, true);
  self->gameObject()->AddComponent<BoxCollider2D>();  // a second collider on the same object
  Frame();
  EXPECT_TRUE(Heard().empty());
  EXPECT_EQ(Physics2D::contactCount(), 0);
}

TEST_F(Triggers, HandlersHearTheirSideAndLeavingMeansExit) {
  auto* a = Body("a", 0, true);
  auto* b = Body("b", 0.5f, false);
  auto* c = Body("c", -0.5f, false);
  std::vector<std::string> handler;
  a->triggerEntered.Add([&](Collider2D* other) { handler.push_back("in " + other->gameObject()->name()); });
  a->triggerExited.Add([&](Collider2D* other) { handler.push_back(std::string("out ") + (other ? other->gameObject()->name() : "none")); });
  Frame();
  // Both overlap a by half a unit. b was created before c, so its contact is told first.
  EXPECT_EQ(handler, (Lines{"in b", "in c"})) << "by instance id";

  b->set_enabled(false);
  Frame();
  // c is gone before the next step runs, so a's exit carries null and shows as "none".
  DestroyImmediate(c->gameObject());
  Frame();
  EXPECT_EQ(handler, (Lines{"in b", "in c", "out b", "out none"}));
  EXPECT_EQ(Heard(), (Lines{"a enter b", "b enter a", "a enter c", "c enter a", "a exit b", "b exit a", "a exit none"}))
      << "a disabled collider's object still hears; a destroyed one does not";

  // b overlaps a again, so only a's inactive object can keep the count at 4.
  b->set_enabled(true);
  a->gameObject()->SetActive(false);
  Frame();
  EXPECT_EQ(handler.size(), 4u) << "an inactive trigger makes no contact";
}

TEST_F(Triggers, AReceiverDestroyingItsObjectStopsTheTellingSafely) {
  auto* a = Body("a", 0, true);
  Body("b", 0.5f, false);
  // The handler destroys a in the middle of the step's telling, after a's Listener has noted its
  // line and before b's turn.
  a->triggerEntered.Add([a](Collider2D*) { DestroyImmediate(a->gameObject()); });
  Frame();
  EXPECT_EQ(Heard(), (Lines{"a enter b"})) << "b is not told of a contact whose other side is gone";
  Frame();
  EXPECT_EQ(Heard(), (Lines{"a enter b"})) << "nor of its end";
}

}  // namespace
