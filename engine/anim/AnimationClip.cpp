/*
 * Builds clips from JSON text and applies their curves to an object tree. Parse checks the text
 * piece by piece and hands each curve to SetCurve, which keeps one curve per path and property;
 * Load asks the resource layer for a finished clip. SampleAnimation works in two passes, first
 * evaluating the curves into one buffer per object and group, then writing each group once. It
 * changes nothing in the clip, so the same clip can drive several objects.
 */
#include "engine/anim/AnimationClip.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimatedProperty.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine::anim {

float AnimationClip::length() const {
  // A negative length_ means none was set; the end is then worked out from the curves on each
  // call.
  if (length_ >= 0) return length_;
  float end = 0;
  // Takes a curve's last key as its latest, so this relies on keys in time order. Curves ending at
  // 0.75 and 1.5 give 1.5; a clip without curves gives 0.
  for (const auto& c : curves_)
    if (!c.curve.keys().empty()) end = std::max(end, c.curve.keys().back().time);
  return end;
}

void AnimationClip::SetCurve(const std::string& path, const std::string& property, AnimationCurve curve) {
  for (auto it = curves_.begin(); it != curves_.end(); ++it)
    if (it->path == path && it->property == property) {
      if (curve.length() == 0)
        curves_.erase(it);
      else
        it->curve = std::move(curve);
      return;
    }
  if (curve.length() > 0) curves_.push_back({path, property, std::move(curve)});
}

void AnimationClip::SampleAnimation(GameObject* root, float time, std::vector<std::string>* unbound) const {
  if (!root) return;
  // The animated values of one group on one object. Bit n of mask is set when a curve drives
  // channel n: curves on x and z give 5, and y is later kept as the object has it.
  struct Pending {
    GameObject* object;
    const PropertyGroup* group;
    bool readable;
    unsigned mask;
    float values[PropertyGroup::kMaxChannels];
  };
  std::vector<Pending> pending;
  for (const auto& c : curves_) {
    Transform* target = c.path.empty() ? root->transform() : root->transform()->Find(c.path);
    const PropertyGroup* group = nullptr;
    int channel = 0;
    if (!target || !AnimatedProperties::Resolve(c.property, &group, &channel)) {
      if (unbound) unbound->push_back(c.path + ":" + c.property);
      continue;
    }
    GameObject* go = target->gameObject();
    Pending* p = nullptr;
    // Searched afresh for each curve, because push_back may move the entries and leave an older
    // pointer dangling.
    for (auto& e : pending)
      if (e.object == go && e.group == group) p = &e;
    if (!p) {
      // This read only tells whether the object has the group; its values are dropped and read
      // again before the write.
      float probe[PropertyGroup::kMaxChannels] = {0, 0, 0, 0};
      pending.push_back({go, group, group->get(*go, probe), 0u, {0, 0, 0, 0}});
      p = &pending.back();
    }
    // An unreadable group stays in the list, so the object is asked once while each of its curves
    // is still reported.
    if (!p->readable) {
      if (unbound) unbound->push_back(c.path + ":" + c.property);
      continue;
    }
    p->values[channel] = c.curve.Evaluate(time);
    p->mask |= 1u << channel;
  }
  // Each group is read again right before it is written, so groups that share a value (a widget's
  // alpha and its colour's a) see each other's writes; curve order decides between them.
  for (auto& p : pending) {
    if (!p.readable) continue;
    float now[PropertyGroup::kMaxChannels] = {0, 0, 0, 0};
    // An earlier write may have changed the object, so a group that was readable in the first pass
    // can fail here and is skipped.
    if (!p.group->get(*p.object, now)) continue;
    for (int ch = 0; ch < PropertyGroup::kMaxChannels; ++ch)
      if (p.mask & (1u << ch)) now[ch] = p.values[ch];
    p.group->set(*p.object, now);
  }
}

bool ParseWrapMode(const std::string& text, WrapMode* out) {
  static const std::pair<const char*, WrapMode> names[] = {{"default", WrapMode::Default},
                                                           {"once", WrapMode::Once},
                                                           {"loop", WrapMode::Loop},
                                                           {"pingpong", WrapMode::PingPong},
                                                           {"clampforever", WrapMode::ClampForever}};
  // The match is exact, including case, and out keeps its value when nothing matches.
  for (auto& [n, m] : names)
    if (text == n) {
      *out = m;
      return true;
    }
  return false;
}

namespace {

bool FiniteFloat(const nlohmann::json& j, float* out) {
  if (!j.is_number()) return false;
  double d = j.get<double>();
  // The bound lies below the largest float (about 3.4e38), so the cast that follows cannot
  // overflow.
  if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return false;
  *out = static_cast<float>(d);
  return true;
}

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::Parse(const std::string& text, const std::string& name,
                                                    std::string* error) {
  auto fail = [error](std::string why) -> std::shared_ptr<AnimationClip> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  // With exceptions turned off, a syntax error comes back as a discarded value, tested on the next
  // line.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_object()) return fail("a clip is a JSON object");
  auto clip = std::make_shared<AnimationClip>();
  clip->set_name(name);
  if (auto it = doc.find("wrapMode"); it != doc.end())
    if (!it->is_string() || !ParseWrapMode(it->get<std::string>(), &clip->wrapMode))
      return fail("\"wrapMode\" is not one of default, once, loop, pingpong, clampforever");
  // Without a "length" the field stays negative and length() goes by the keys.
  if (auto it = doc.find("length"); it != doc.end()) {
    float length = 0;
    if (!FiniteFloat(*it, &length) || length < 0) return fail("\"length\" is not a number >= 0");
    clip->length_ = length;
  }
  auto curves = doc.find("curves");
  if (curves == doc.end() || !curves->is_array()) return fail("\"curves\" is not an array");
  for (size_t i = 0; i < curves->size(); ++i) {
    const auto& c = (*curves)[i];
    std::string where = "curve " + std::to_string(i);
    if (!c.is_object()) return fail(where + " is not an object");
    std::string path;
    if (auto it = c.find("path"); it != c.end()) {
      if (!it->is_string()) return fail(where + ": \"path\" is not a string");
      path = it->get<std::string>();
    }
    auto prop = c.find("property");
    if (prop == c.end() || !prop->is_string() || prop->get<std::string>().empty())
      return fail(where + ": \"property\" is not a name");
    auto keys = c.find("keys");
    if (keys == c.end() || !keys->is_array() || keys->empty()) return fail(where + ": \"keys\" is not a list of keys");
    std::vector<Keyframe> frames;
    for (const auto& k : *keys) {
      if (!k.is_array() || k.size() < 2 || k.size() > 4)
        return fail(where + ": a key is not [time, value] or [time, value, inTangent, outTangent]");
      // Tangents left out count as 0: [0.75, 1.2] is stored as 0.75, 1.2, 0, 0.
      float f[4] = {0, 0, 0, 0};
      for (size_t n = 0; n < k.size(); ++n)
        if (!FiniteFloat(k[n], &f[n])) return fail(where + ": a key holds something other than a finite number");
      frames.push_back({f[0], f[1], f[2], f[3]});
    }
    // When two entries name the same path and property, the later one replaces the earlier.
    clip->SetCurve(path, prop->get<std::string>(), AnimationCurve(std::move(frames)));
  }
  return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::Load(const std::string& path) {
  // The cast gives null when the resource found is of some other type.
  return std::dynamic_pointer_cast<AnimationClip>(Resources::LoadOfKind(path, kFileEnding));
}

}  // namespace engine::anim
