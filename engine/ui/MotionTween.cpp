/*
 * Runs delayed, eased moves and rotations from a list of motions held by a component on the
 * object. Start queues a motion and replaces one of the same kind; Update then steps each by its
 * serial number, and Step begins it when due, applies the eased progress and calls the handlers.
 * Handlers can change the list or destroy the component, so pointers into the list are looked up
 * again by serial and a Ref tells whether the component still exists.
 */
#include "engine/ui/MotionTween.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine::ui {

namespace {

// Serves both as a tolerance in seconds for the start time and as a share of progress for the end,
// so rounding does not cost an extra frame.
constexpr double kMotionEpsilon = 1e-6;

// One segment of a uniform Catmull-Rom curve: from b to c, a and d its neighbours.
Vector3 CatmullRom(Vector3 a, Vector3 b, Vector3 c, Vector3 d, float t) {
  float t2 = t * t, t3 = t2 * t;
  // At t 0 this gives b and at t 1 it gives c, so neighbouring segments meet at the way points.
  return (b * 2 + (c - a) * t + (a * 2 - b * 5 + c * 4 - d) * t2 + (b * 3 - a - c * 3 + d) * t3) * 0.5f;
}

EaseFunction EaseOrLinear(const std::string& name) {
  // The result is dereferenced without a test, so "linear" must remain a name EaseByName knows.
  if (name.empty()) return *EaseByName("linear");
  if (auto e = EaseByName(name)) return *e;
  Log::Warning("MotionTween: no ease named \"" + name + "\"; linear is used");
  return *EaseByName("linear");
}

}  // namespace

// Chords of 30 and 10 give 0.75 and 1. Fewer than two points give an empty list, which PathPoint
// answers without using a segment.
std::vector<float> PathReach(const std::vector<Vector3>& points) {
  std::vector<float> reach;
  if (points.size() < 2) return reach;
  double total = 0;
  std::vector<double> lengths;
  for (std::size_t i = 1; i < points.size(); ++i) {
    lengths.push_back(Vector3::Distance(points[i - 1], points[i]));
    total += lengths.back();
  }
  double sum = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    sum += lengths[i];
    // Points all in one place: the segments share the time evenly.
    reach.push_back(total > 0 ? static_cast<float>(sum / total) : static_cast<float>(i + 1) / lengths.size());
  }
  reach.back() = 1;
  return reach;
}

Vector3 PathPoint(const std::vector<Vector3>& p, const std::vector<float>& reach, float s) {
  if (p.empty()) return {};
  if (p.size() == 1 || reach.size() + 1 != p.size()) return p.back();
  // An ease that overshoots 0..1 is held at the path's ends here; rotations in Apply have no such
  // clamp.
  s = Clamp01(s);
  std::size_t seg = 0;
  while (seg + 1 < reach.size() && s > reach[seg]) ++seg;
  float from = seg == 0 ? 0 : reach[seg - 1];
  float span = reach[seg] - from;
  // With reach 0.75 and 1, s 0.875 lies halfway through the second segment. Coinciding way points
  // have no span, and t 1 avoids dividing by it.
  float t = span > 0 ? Clamp01((s - from) / span) : 1;
  std::size_t n = p.size();
  Vector3 b = p[seg], c = p[seg + 1];
  // The ends continue straight on (their mirrored neighbours), so two points give a line.
  Vector3 a = seg > 0 ? p[seg - 1] : b * 2 - c;
  Vector3 d = seg + 2 < n ? p[seg + 2] : c * 2 - b;
  if (s >= 1) return p.back();
  return CatmullRom(a, b, c, d, t);
}

MotionTween* MotionTween::MoveAlongPath(GameObject* go, std::vector<Vector3> points, MotionSettings settings) {
  if (!go) return nullptr;
  if (points.empty()) {
    Log::Warning("MotionTween: a move of '" + go->name() + "' without way points does not start");
    return nullptr;
  }
  Motion m;
  m.kind = Kind::Move;
  m.points = std::move(points);
  m.settings = std::move(settings);
  return Start(go, std::move(m));
}

MotionTween* MotionTween::RotateAdd(GameObject* go, Vector3 amount, MotionSettings settings) {
  if (!go) return nullptr;
  Motion m;
  m.kind = Kind::Rotate;
  m.amount = amount;
  m.settings = std::move(settings);
  return Start(go, std::move(m));
}

MotionTween* MotionTween::Start(GameObject* go, Motion m) {
  auto* self = go->GetComponent<MotionTween>();
  if (!self) self = go->AddComponent<MotionTween>();
  if (!self) return nullptr;
  if (!self->enabled()) self->set_enabled(true);
  m.ease = EaseOrLinear(m.settings.ease);
  // A negative delay counts as none.
  m.startAt = static_cast<double>(Time::unscaledTime()) + std::max(0.0f, m.settings.delay);
  m.serial = ++self->lastSerial_;
  auto& list = self->motions_;
  Kind kind = m.kind;
  // The old motion of this kind is erased before the new one is added; the other way round would
  // erase both.
  list.erase(std::remove_if(list.begin(), list.end(), [kind](const Motion& o) { return o.kind == kind; }), list.end());
  list.push_back(std::move(m));
  return self;
}

void MotionTween::StopAll(GameObject* go) {
  if (!go) return;
  for (auto* t : go->GetComponents<MotionTween>()) t->motions_.clear();
}

bool MotionTween::IsRunning(Kind kind) const {
  return std::any_of(motions_.begin(), motions_.end(), [kind](const Motion& m) { return m.kind == kind; });
}

Vector3 MotionTween::Position(bool isLocal) const {
  return isLocal ? transform()->localPosition() : transform()->position();
}

// Reads the object's position or angles when the motion starts running, not when it was requested,
// so changes made during the delay count. A single way point gets the current position put in
// front, because a path needs two points.
void MotionTween::Begin(Motion& m) {
  m.begun = true;
  if (m.kind == Kind::Move) {
    if (m.points.size() == 1) m.points.insert(m.points.begin(), Position(m.settings.isLocal));
    m.reach = PathReach(m.points);
  } else {
    m.base = m.settings.isLocal ? transform()->localEulerAngles() : transform()->eulerAngles();
  }
}

void MotionTween::Apply(const Motion& m, float eased) {
  Transform* t = transform();
  if (m.kind == Kind::Move) {
    Vector3 p = PathPoint(m.points, m.reach, eased);
    if (m.settings.isLocal)
      t->set_localPosition(p);
    else
      t->set_position(p);
  } else {
    Quaternion q = Quaternion::Euler(m.base + m.amount * eased);
    if (m.settings.isLocal)
      t->set_localRotation(q);
    else
      t->set_rotation(q);
  }
}

// The pointer is good only until motions_ next changes.
MotionTween::Motion* MotionTween::Find(std::uint64_t serial) {
  for (Motion& m : motions_)
    if (m.serial == serial) return &m;
  return nullptr;
}

bool MotionTween::Step(std::uint64_t serial, double now) {
  Ref<MotionTween> self(this);
  Ref<GameObject> go(gameObject());
  Motion* m = Find(serial);
  // A motion that is gone or not yet due is no failure; false is kept for a destroyed component.
  if (!m || now < m->startAt - kMotionEpsilon) return true;
  if (!m->begun) {
    Begin(*m);
    if (auto start = m->settings.onStart) {
      start(go.get());
      if (!self) return false;
      // The start handler may have added or removed motions, which can move or free the element m
      // pointed to.
      m = Find(serial);
      if (!m) return true;  // stopped by its own start
    }
  }
  float duration = m->settings.duration;
  double progress = duration > 0 ? (now - m->startAt) / duration : 1.0;
  // A motion of 2 seconds is at 0.25 half a second after its start. The last step uses exactly 1
  // instead of the ease's result, so the object lands on its end value.
  bool last = progress >= 1 - kMotionEpsilon;
  float linear = last ? 1.0f : static_cast<float>(std::max(0.0, progress));
  Apply(*m, last ? 1.0f : m->ease(linear));
  // Copied: the handlers may replace or stop this motion.
  auto update = m->settings.onUpdate;
  auto complete = last ? m->settings.onComplete : nullptr;
  // Removed before the handlers run, so IsRunning no longer counts it and a follow-up motion
  // started by them is not erased here.
  if (last) motions_.erase(motions_.begin() + (m - motions_.data()));
  if (update) {
    update(go.get());
    if (!self) return false;
  }
  if (complete) {
    complete(go.get());
    if (!self) return false;
  }
  return true;
}

void MotionTween::Update() {
  if (motions_.empty()) return;
  double now = Time::unscaledTime();
  // Handlers may alter motions_ during the loop, so it walks a copy of the serials. Motions they
  // add wait for the next Update, and removed ones are skipped by Step.
  std::vector<std::uint64_t> serials;
  for (const Motion& m : motions_) serials.push_back(m.serial);
  for (std::uint64_t serial : serials)
    if (!Step(serial, now)) return;
}

}  // namespace engine::ui
