// TargetTrace and CrashLiner.
#include <algorithm>
#include <cmath>

#include "client/ui/CrashLiner.h"
#include "client/ui/TargetTrace.h"
#include "engine/core/Time.h"

using engine::Quaternion;
using engine::Vector3;

// ---------------------------------------------------------------- TargetTrace

namespace {
Vector3 TraceForwardOf(const engine::Transform* t) { return t->rotation() * Vector3{0, 0, 1}; }
}  // namespace

// The aim point is an object of its own, which FixedStep moves along and OnDestroy removes.
void TargetTrace::Awake() { mTargetGO = engine::GameObject::Create("targetGO"); }

void TargetTrace::OnDestroy() {
  if (engine::GameObject* go = mTargetGO.get()) engine::Destroy(go);
}

// Resets all the state of a flight, so the same object can be launched again. The default
// startSpeed of 5 gives 0.5 units per second. The starting distance is kept as the measure of
// progress for the turning.
void TargetTrace::Trace(engine::Transform* start, engine::Transform* target, bool isAutoDestroy) {
  startTF = start;
  animTF = target;
  mIsAutoDestroy = isAutoDestroy;
  mStartSpeed = startSpeed / 10;
  mPointDis = start && target ? Vector3::Distance(start->position(), target->position()) : 0;
  if (start) transform()->set_position(start->position());
  transform()->set_localEulerAngles({0, 180, 0});
  // A target below y = 0 gets its aim point above it, any other target below it.
  mDirect = target && target->position().y < 0 ? 1.0f : -1.0f;
  mIsCallBack = false;
  a = aSpeed;
  step_.Reset();
  flying_ = true;
  gameObject()->SetActive(true);
}

void TargetTrace::Update() {
  if (!flying_) return;
  int n = step_.Advance(engine::Time::deltaTime());
  // flying_ is checked again before each step, since a step may end the flight while more are due.
  for (int i = 0; i < n && flying_; ++i) FixedStep(step_.step());
}

void TargetTrace::Notify(int code) {
  engine::Ref<TargetTrace> self(this);
  if (onFinish) {
    // Called through a copy, so the callback may replace or clear onFinish while it runs. It may
    // also destroy this object, hence the check before onTraced.
    auto f = onFinish;
    f(code);
  }
  if (self) onTraced.Invoke(code);
}

void TargetTrace::EndFlight() {
  flying_ = false;
  engine::Ref<TargetTrace> self(this);
  Notify(0);
  if (!self) return;
  gameObject()->SetActive(false);
  if (mIsAutoDestroy) engine::Destroy(gameObject());
}

void TargetTrace::FixedStep(float dt) {
  if (!flying_) return;
  engine::Transform* start = startTF.get();
  engine::Transform* target = animTF.get();
  if (!start || !target) {
    EndFlight();
    return;
  }
  engine::Transform* self = transform();
  Vector3 goal = target->position();
  // With the defaults, a distance of 0.11 announces the arrival but flies on, while 0.1 also ends
  // the flight. The flag is set before the callback so that the announcement cannot repeat.
  auto arrived = [&] {
    float d = Vector3::Distance(self->position(), goal);
    if (d <= minNotifyDis && !mIsCallBack) {
      mIsCallBack = true;
      engine::Ref<TargetTrace> alive(this);
      Notify(1);
      if (!alive || !flying_) return true;
    }
    if (d <= minDestroyDis) {
      EndFlight();
      return true;
    }
    return false;
  };
  // Already there (a flight that starts at its target): no direction to turn to.
  if (Vector3::Distance(self->position(), goal) <= minDestroyDis) {
    arrived();
    return;
  }
  Vector3 pos = self->position();
  mDisVec = {pos.x, pos.y, start->position().z};
  mShadowDis = Vector3::Distance(mDisVec, goal);
  // The offset shrinks with the remaining distance, which bends the path into the target. At
  // distance 10, factor 0.3 and mDirect 1, the aim lies 6 above the goal at z = -3; at distance 1
  // it is 0.6 above at z = -0.3.
  mTargetPos = {goal.x, goal.y + mShadowDis * mDirect * heightFactor * 2, -(mShadowDis * heightFactor)};
  if (engine::GameObject* aim = mTargetGO.get()) aim->transform()->set_position(mTargetPos);
  mTarget = (mTargetPos - pos).normalized();
  Vector3 forward = TraceForwardOf(self);
  if (mTarget != Vector3{} && forward != mTarget) {
    float p = mPointDis > 1e-5f ? (mPointDis - mShadowDis) / mPointDis : 1.0f;
    // Turning sharpens with progress. At the start p is 0, so the floor gives 0.005 * 1.02 * 3 =
    // 0.0153; after a fifth of the way it is 0.612, and from about a third on the object faces the
    // aim point fully.
    t = std::clamp(std::max(minAngleFactor, p) * a * 3, 0.0f, 1.0f);
    Vector3 turned = Vector3::Slerp(forward, mTarget, t).normalized();
    if (turned != Vector3{}) {
      self->set_rotation(Quaternion::LookRotation(turned));
      forward = turned;
    }
  }
  // The speed grows before the move, so the first step covers 0.5 * 1.02 * 0.02 = 0.0102 units.
  mStartSpeed *= a;
  self->set_position(pos + forward * (mStartSpeed * dt));
  arrived();
}

// ---------------------------------------------------------------- CrashLiner

void CrashLiner::Awake() {
  if (!lineRenderer) lineRenderer = gameObject()->GetComponent<engine::LineRenderer>();
}

void CrashLiner::AddListPoint(float x, float y) {
  Vector3 p{x, y, -1};
  // Only the last point is compared, so a line may come back to an earlier point.
  if (!resultList.empty() && resultList.back() == p) return;
  resultList.push_back(p);
  ReRenderLiner();
}

void CrashLiner::ClearLinerData() {
  resultList.clear();
  ReRenderLiner();
}

void CrashLiner::ReRenderLiner() {
  engine::LineRenderer* line = lineRenderer.get();
  if (!line) return;
  line->startWidth = 0.2f;
  line->endWidth = 0.2f;
  // Set even below two points, so that clearing the list also empties the drawn line.
  line->set_positionCount(static_cast<int>(resultList.size()));
  if (resultList.size() >= 2) line->SetPositions(resultList);
}

void CrashLiner::GenerateListPoint(Vector3 s, Vector3 e) {
  // Equal x values leave the present line untouched. Otherwise the list is replaced by evenly
  // spaced points, the first one step away from s.
  if (s.x == e.x) return;
  float dx = std::fabs(e.x - s.x) / kGeneratedPoints, dy = std::fabs(e.y - s.y) / kGeneratedPoints;
  resultList.clear();
  for (int k = 1; k <= kGeneratedPoints; ++k) resultList.push_back({s.x + k * dx, s.y + k * dy, -1});
  ReRenderLiner();
}
