/*
 * Keeps a list of named states, one clip each, and turns the clock of each enabled state into a
 * pose every frame. Update moves a state's time, WrapTime folds it into a clip time under the mode
 * EffectiveWrapMode picks, and SampleState applies the clip at that time to the game object.
 * Sample does the same without moving the clocks. Play, Stop and the clip methods change the
 * states or the default clip, so their effect shows at the next Update or Sample. Awake has to
 * fill the states before Start plays the default clip by name.
 */
#include "engine/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine::anim {

float AnimationClipState::normalizedTime() const {
  float l = length();
  return l > 0 ? time / l : 0;
}

WrapMode Animation::EffectiveWrapMode(const AnimationClipState& s, WrapMode component) {
  // With a state at Default, a Loop clip and a PingPong component, the clip decides and the result
  // is Loop.
  for (WrapMode m : {s.wrapMode, s.clip()->wrapMode, component})
    if (m != WrapMode::Default) return m;
  return WrapMode::Once;
}

float Animation::WrapTime(float time, float length, WrapMode mode) {
  // Written as a negation so that a NaN length ends here too; a zero length would make fmod below
  // return NaN.
  if (!(length > 0) || std::isnan(time)) return 0;
  // fmod of an infinity is NaN. The clamping modes need no such check, as clamp brings an infinity
  // to 0 or length.
  if (std::isinf(time) && (mode == WrapMode::Loop || mode == WrapMode::PingPong)) return 0;
  switch (mode) {
    case WrapMode::Loop: {
      // fmod keeps the sign of the time: -0.5 with length 2 gives -0.5, which the next line lifts
      // to 1.5.
      float t = std::fmod(time, length);
      return t < 0 ? t + length : t;
    }
    case WrapMode::PingPong: {
      // One period is there and back: with length 2, time 3 is on the way back and gives 1, and
      // time -1 becomes 3 and also gives 1.
      float t = std::fmod(time, 2 * length);
      if (t < 0) t += 2 * length;
      return t > length ? 2 * length - t : t;
    }
    default:
      return std::clamp(time, 0.0f, length);
  }
}

void Animation::Awake() {
  auto load = [this](const std::string& path) -> std::shared_ptr<AnimationClip> {
    auto c = AnimationClip::Load(path);
    if (!c) Log::Error("Animation on '" + gameObject()->name() + "': no clip at " + path);
    return c;
  };
  for (const auto& path : clips)
    if (auto c = load(path)) AddClip(c);
  if (!clip.empty())
    if (auto c = load(clip)) set_defaultClip(c);
}

void Animation::Start() {
  if (playAutomatically && default_) Play(default_->name());
}

void Animation::set_defaultClip(std::shared_ptr<AnimationClip> c) {
  default_ = std::move(c);
  // Compares the clips, not just the names: Play() finds the default by name, so another clip held
  // under that name has to give way to it.
  if (default_ && GetClip(default_->name()) != default_.get()) AddClip(default_);
}

void Animation::AddClip(std::shared_ptr<AnimationClip> c, const std::string& newName) {
  std::string owner = gameObject() ? gameObject()->name() : std::string();
  if (!c) {
    Log::Error("Animation on '" + owner + "': AddClip without a clip (" + newName + ")");
    return;
  }
  auto s = std::make_shared<AnimationClipState>();
  s->name_ = newName.empty() ? c->name() : newName;
  s->clip_ = std::move(c);
  for (auto& existing : states_)
    if (existing->name_ == s->name_) {
      // The new state takes the old one's slot, which keeps the sampling order, but it starts
      // disabled at time 0.
      existing = std::move(s);
      return;
    }
  states_.push_back(std::move(s));
}

AnimationClipState* Animation::GetState(const std::string& name) {
  for (auto& s : states_)
    if (s->name_ == name) return s.get();
  return nullptr;
}

AnimationClip* Animation::GetClip(const std::string& name) const {
  for (auto& s : states_)
    if (s->name_ == name) return s->clip_.get();
  return nullptr;
}

void Animation::RemoveClip(const std::string& name) {
  std::erase_if(states_, [&](const auto& s) { return s->name_ == name; });
}

void Animation::RemoveClip(const AnimationClip* c) {
  std::erase_if(states_, [&](const auto& s) { return s->clip_.get() == c; });
  if (default_.get() == c) default_.reset();
}

bool Animation::Play(const std::string& name) {
  AnimationClipState* target = GetState(name);
  if (!target) {
    Log::Warning("Animation on '" + gameObject()->name() + "': no clip named '" + name + "' to play");
    return false;
  }
  for (auto& s : states_)
    if (s.get() != target && s->enabled) {
      s->enabled = false;
      s->time = 0;
    }
  // A state that is already enabled is left alone. Marking it fresh on each call would hold its
  // clock still for a caller that plays it every frame.
  if (!target->enabled) {
    target->enabled = true;
    target->fresh_ = true;
  }
  return true;
}

bool Animation::Play() {
  if (!default_) {
    Log::Warning("Animation on '" + gameObject()->name() + "': no default clip to play");
    return false;
  }
  return Play(default_->name());
}

void Animation::Stop() {
  for (auto& s : states_) {
    s->enabled = false;
    s->time = 0;
  }
}

void Animation::Stop(const std::string& name) {
  if (AnimationClipState* s = GetState(name)) {
    s->enabled = false;
    s->time = 0;
  }
}

bool Animation::IsPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled; });
}

bool Animation::IsPlaying(const std::string& name) const {
  for (auto& s : states_)
    if (s->name_ == name) return s->enabled;
  return false;
}

void Animation::SampleState(AnimationClipState& s, float clipTime) {
  std::vector<std::string> unbound;
  // The list is asked for only until the first warning, so a curve that finds nothing is logged
  // once per state and not every frame.
  s.clip_->SampleAnimation(gameObject(), clipTime, s.warned_ ? nullptr : &unbound);
  if (!unbound.empty()) {
    s.warned_ = true;
    std::string list;
    for (const auto& u : unbound) list += (list.empty() ? "" : ", ") + u;
    Log::Warning("Animation on '" + gameObject()->name() + "': clip '" + s.name_ + "' animates nothing at " + list);
  }
}

void Animation::Sample() {
  // A copy: sampling can deactivate objects, whose handlers may add or remove clips.
  auto states = states_;
  for (auto& s : states)
    if (s->enabled) SampleState(*s, WrapTime(s->time, s->length(), EffectiveWrapMode(*s, wrapMode)));
}

void Animation::Update() {
  float dt = Time::deltaTime();
  // The shared pointers keep a state alive while it is sampled, even when a handler removes it
  // from states_.
  auto states = states_;  // as in Sample
  for (auto& state : states) {
    AnimationClipState& s = *state;
    if (!s.enabled) continue;
    if (s.fresh_)
      s.fresh_ = false;
    else
      s.time += dt * s.speed;
    WrapMode mode = EffectiveWrapMode(s, wrapMode);
    float length = s.length();
    // Playing backwards ends below 0, not at 0. With length 1, time 0.98 and a step of 0.05 the
    // time is 1.03: the state ends, WrapTime clamps to 1 and the end pose is applied before the
    // rewind.
    bool ends = mode == WrapMode::Once && (s.time >= length || s.time < 0);
    SampleState(s, WrapTime(s.time, length, mode));
    if (ends) {
      s.enabled = false;
      s.time = 0;
    }
  }
}

}  // namespace engine::anim
