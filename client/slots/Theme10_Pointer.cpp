/*
 * Bends the pointer on peg contacts and lets it spring back. A trigger entry stores the angles of
 * wheel and pointer, and Update works from those stored angles until the exit starts the return
 * tween.
 */
#include "client/slots/Theme10_Pointer.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/TweenRotation.h"
#include "engine/ui/Tweener.h"

namespace {
bool IsPeg(engine::Collider2D* other) { return other && other->gameObject()->name() == "Zhuzi"; }
}  // namespace

float Theme10_Pointer::SignedDelta(float a, float b) {
  // fmod keeps the sign of b - a, so one correction by 360 is enough: from 350 to 10 it gives
  // -340, which becomes 20.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

void Theme10_Pointer::OnTriggerEnter2D(engine::Collider2D* other) {
  if (!IsPeg(other)) return;
  // A spring tween still running would turn the pointer at the same time as Update.
  for (engine::ui::Tweener* t : gameObject()->GetComponents<engine::ui::Tweener>()) t->set_enabled(false);
  if (engine::Transform* w = wheel.get()) wheelRotation = w->localEulerAngles();
  pointerRotation = transform()->localEulerAngles();
  enterCollision = true;
  exitCollision = false;
}

void Theme10_Pointer::OnTriggerExit2D(engine::Collider2D* other) {
  if (!IsPeg(other)) return;
  SpringBack();
  enterCollision = false;
  exitCollision = true;
}

void Theme10_Pointer::SpringBack() {
  engine::ui::TweenRotation::Begin(gameObject(), 0.1f, engine::Quaternion::identity());
}

void Theme10_Pointer::Update() {
  if (enterCollision) {
    engine::Transform* w = wheel.get();
    float turned = w ? SignedDelta(wheelRotation.z, w->localEulerAngles().z) : 0;
    transform()->set_localEulerAngles({pointerRotation.x, pointerRotation.y, pointerRotation.z - turned * multi});
  }
  if (exitCollision) {
    float bent = SignedDelta(0, transform()->localEulerAngles().z);
    // At 100 degrees or more off upright the spring is started again; clearing the flag limits
    // that to once per exit.
    if (std::fabs(bent) >= 100) {
      exitCollision = false;
      SpringBack();
    }
  }
}
