/*
 * Watches for colliders around the pointer and turns changes in their number into enter and leave
 * calls. Run repeats Check until OnDestroy stops the task. Check first makes those calls, which
 * set enterCollision and exitCollision, and then acts on the two flags in the same pass: following
 * the last peg, or swinging back.
 */
#include "client/ui/UIPointer.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/media/AudioSource.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/ui/TweenRotation.h"
#include "engine/ui/Tweener.h"

void UIPointer::Start() { task_ = StartTask(Run()); }

void UIPointer::OnDestroy() { task_.Stop(); }

engine::Task UIPointer::Run() {
  for (;;) {
    co_await engine::WaitForSecondsRealtime(0.02);
    Check();
  }
}

void UIPointer::Check() {
  engine::Transform* t = transform();
  float local = t->localScale().x, world = t->lossyScale().x;
  // lossyScale over localScale is the scale of the parents, so this brings the range into world
  // size: local 1 and world 0.5 give 0.05 / 2 = 0.025. The test keeps a zero scale out of the
  // division.
  float radius = world != 0 && local != 0 ? ColliderRange / (local / world) : ColliderRange;
  engine::Vector3 at = t->position();
  std::vector<engine::Collider2D*> hits = engine::Physics2D::OverlapCircleAll({at.x, at.y}, radius);
  int count = static_cast<int>(hits.size());
  // Only the step between none and some counts. Sliding from one collider to the next without a
  // gap makes no new click and leaves lastHit as it was.
  if (lastColliderCount == 0 && count > 0) {
    OnhitColliders2D(hits.front());
    lastHit = hits.front();
  } else if (lastColliderCount > 0 && count == 0 && lastHit) {
    OnhitCollidersExit2D(lastHit.get());
  }
  lastColliderCount = count;

  if (enterCollision && lastHit) {
    engine::Vector3 peg = lastHit->transform()->position();
    // A peg to the right is followed, one to the left only with revert set, and one at the same x
    // turns nothing.
    if (peg.x > at.x || (peg.x < at.x && revert)) {
      engine::Quaternion look = engine::Quaternion::LookRotation(peg - at, t->rotation() * upDirection);
      look.x = 0;
      look.y = 0;
      t->set_rotation(look.normalized());  // its turn about z only
    }
  }
  if (exitCollision) {
    enterCollision = false;
    if (std::fabs(t->localEulerAngles().z) >= 100) {
      exitCollision = false;
      engine::ui::TweenRotation::Begin(gameObject(), 0.1f, engine::Quaternion::identity());
    }
  }
}

void UIPointer::OnhitColliders2D(engine::Collider2D* other) {
  if (!other || other->gameObject()->name() != "Plug") return;
  // A tween still swinging the pointer back would compete with the rotation that Check sets.
  for (engine::ui::Tweener* tw : gameObject()->GetComponents<engine::ui::Tweener>()) tw->set_enabled(false);
  if (engine::Transform* w = wheel.get()) wheelRotation = w->localEulerAngles().z;
  pointerRotation = transform()->localEulerAngles().z;
  enterCollision = true;
  exitCollision = false;
  if (engine::AudioSource* sound = wheelPointClickSound.get()) sound->PlayOneShot(sound->clip);
  ++clickCount;
}

void UIPointer::OnhitCollidersExit2D(engine::Collider2D* other) {
  if (!other || other->gameObject()->name() != "Plug") return;
  // From the current rotation back to none.
  engine::ui::TweenRotation::Begin(gameObject(), 0.1f, engine::Quaternion::identity());
  enterCollision = false;
  exitCollision = true;
}
