/*
 * Plays skeleton animations: reads bones, regions, atlases and keyed timelines from JSON, runs
 * tracks with queues and cross-fades, and turns them into bone poses and region colours.
 * AnimationState::Update moves the clocks, raises Start and Complete and brings in queued entries.
 * Pose then looks up each entry's animation and layers the tracks over the setup pose, lowest
 * index first. BoneToLocal and RegionColor read what Pose left, so Pose has to run after Update
 * for them to show the current frame. Materials take a path of their own: Initialize builds one
 * per atlas page, and the material getters call it on first need.
 */
#include "engine/anim/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

// Ties a timeline's JSON name to its channel, the number of values that follow the time in a key,
// and the form quoted in error messages. Reading and writing both go by these tables. values may
// be at most 4, the room a key has.
struct SkeletonChannelForm {
  const char* name;
  anim::SkeletonChannel channel;
  size_t values;
  const char* form;
};
constexpr SkeletonChannelForm kBoneChannels[] = {
    {"rotate", anim::SkeletonChannel::Rotate, 1, "[time, degrees]"},
    {"translate", anim::SkeletonChannel::Translate, 2, "[time, x, y]"},
    {"scale", anim::SkeletonChannel::Scale, 2, "[time, x, y]"}};
constexpr SkeletonChannelForm kRegionChannels[] = {
    {"color", anim::SkeletonChannel::Color, 4, "[time, r, g, b, a]"}};

// A timeline's keys: each [time, values...] with "step" after the values for a stepped key;
// numbers a float holds, times >= 0, sorted by time (keys of one time keep their order).
std::vector<anim::SkeletonKey> ReadSkeletonKeys(const Json& j, const SkeletonChannelForm& form, const std::string& where) {
  const std::string what = where + " " + form.name;
  if (!j.is_array() || j.empty()) throw FieldError(what + " is not an array of keys");
  std::vector<anim::SkeletonKey> keys;
  keys.reserve(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& k = j[i];
    const std::string bad = what + " key " + std::to_string(i) + " is not " + form.form + " (\"step\" may follow)";
    if (!k.is_array()) throw FieldError(bad);
    anim::SkeletonKey key;
    size_t n = k.size();
    // Two more than the values means time, values and a trailing "step". For rotate, [0.5, 90,
    // "step"] has size 3 = 1 + 2; dropping the marker leaves 2, which passes the size check below.
    if (n == form.values + 2) {
      if (!k[n - 1].is_string() || k[n - 1].get<std::string>() != "step") throw FieldError(bad);
      key.stepped = true;
      --n;
    }
    if (n != form.values + 1) throw FieldError(bad);
    // Compared as double before narrowing, so a number too large for a float is refused and not
    // turned into infinity. The negated form refuses NaN as well.
    for (size_t v = 0; v < n; ++v)
      if (!k[v].is_number() || !(std::fabs(k[v].get<double>()) <= std::numeric_limits<float>::max())) throw FieldError(bad);
    key.time = k[0].get<float>();
    if (key.time < 0) throw FieldError(what + " key " + std::to_string(i) + " has a time < 0");
    for (size_t v = 0; v < form.values; ++v) key.v[v] = k[v + 1].get<float>();
    keys.push_back(key);
  }
  // Sample searches these keys by halves and takes the first and last as the ends, so they must be
  // sorted. Keeping the file order of equal times allows a jump: after an earlier key, 0 and then
  // 90 both at 1 s run towards 0 and show 90 from 1 s on.
  std::stable_sort(keys.begin(), keys.end(), [](const anim::SkeletonKey& a, const anim::SkeletonKey& b) { return a.time < b.time; });
  return keys;
}

// {"name": {"channel": keys, ...}, ...} for bones or regions.
template <size_t N>
void ReadSkeletonTimelines(const Json& j, const char* kind, const SkeletonChannelForm (&forms)[N],
                           std::vector<anim::SkeletonTimeline>& out) {
  if (!j.is_object()) throw FieldError(std::string(kind) + "s are not an object of name: timelines");
  for (auto& [target, channels] : j.items()) {
    const std::string where = std::string(kind) + " '" + target + "'";
    if (!channels.is_object()) throw FieldError(where + " is not an object of timelines");
    for (auto& [name, keys] : channels.items()) {
      const SkeletonChannelForm* form = nullptr;
      for (const SkeletonChannelForm& f : forms)
        if (name == f.name) form = &f;
      // An unknown name stops the reading with an error; it is not skipped.
      if (!form) throw FieldError(where + " has an unknown timeline '" + name + "'");
      out.push_back({target, form->channel, ReadSkeletonKeys(keys, *form, where)});
    }
  }
}

// The reverse of ReadSkeletonKeys: a stepped rotate key of 90 at 0.5 s becomes [0.5, 90, "step"].
// The caller passes the channel's value count, as a key has room for four whatever its channel
// uses.
Json WriteSkeletonKeys(const anim::SkeletonTimeline& tl, size_t values) {
  Json a = Json::array();
  for (const anim::SkeletonKey& k : tl.keys) {
    Json key = Json::array({k.time});
    for (size_t v = 0; v < values; ++v) key.push_back(k.v[v]);
    if (k.stepped) key.push_back("step");
    a.push_back(std::move(key));
  }
  return a;
}

}  // namespace

// An animation: seconds (keys nothing), or {"duration": s, "bones": {...}, "regions": {...}}
// (engine/anim/README.md); without a duration it ends at its last key.
template <>
struct FieldCodec<anim::SkeletonAnimationData> {
  static anim::SkeletonAnimationData Read(const Json& j, RefResolver&) {
    // The short form: a bare number is an animation that lasts that long and moves nothing.
    if (j.is_number()) {
      if (j.get<double>() < 0) throw FieldError("duration is not a number >= 0");
      if (j.get<double>() > std::numeric_limits<float>::max()) throw FieldError("duration is too long");
      return {j.get<float>()};
    }
    if (!j.is_object()) throw FieldError("is neither seconds nor an animation object");
    anim::SkeletonAnimationData a;
    if (auto it = j.find("bones"); it != j.end()) ReadSkeletonTimelines(*it, "bone", kBoneChannels, a.timelines);
    if (auto it = j.find("regions"); it != j.end())
      ReadSkeletonTimelines(*it, "region", kRegionChannels, a.timelines);
    // A given duration is taken as it stands, even when it is shorter or longer than the keys.
    if (auto it = j.find("duration"); it != j.end()) {
      if (!it->is_number() || it->get<double>() < 0) throw FieldError("\"duration\" is not a number >= 0");
      if (it->get<double>() > std::numeric_limits<float>::max()) throw FieldError("\"duration\" is too long");
      a.duration = it->get<float>();
    } else {
      // back() relies on ReadSkeletonKeys having refused empty lists and sorted the rest.
      // Timelines ending at 0.8 and 1.2 give 1.2.
      for (const anim::SkeletonTimeline& tl : a.timelines) a.duration = std::max(a.duration, tl.keys.back().time);
    }
    return a;
  }
  static Json Write(const anim::SkeletonAnimationData& a, RefWriter&) {
    // Without timelines the short form is written, which Read takes back as the same duration.
    if (a.timelines.empty()) return a.duration;
    Json o = Json::object(), bones = Json::object(), regions = Json::object();
    // Written even when Read derived it from the keys, so a saved animation has a fixed duration
    // from then on.
    o["duration"] = a.duration;
    for (const anim::SkeletonTimeline& tl : a.timelines) {
      // Generic because the two tables are arrays of different sizes and so of different types.
      auto write = [&](const auto& forms, Json& into) {
        // Indexing creates the target's object on first use, so all timelines of one bone gather
        // under its name.
        for (const SkeletonChannelForm& f : forms)
          if (f.channel == tl.channel) into[tl.target][f.name] = WriteSkeletonKeys(tl, f.values);
      };
      if (tl.channel == anim::SkeletonChannel::Color)
        write(kRegionChannels, regions);
      else
        write(kBoneChannels, bones);
    }
    // Empty groups are left out; Read treats a missing one as having no timelines.
    if (!bones.empty()) o["bones"] = std::move(bones);
    if (!regions.empty()) o["regions"] = std::move(regions);
    return o;
  }
};

template <>
struct FieldCodec<std::map<std::string, anim::SkeletonAnimationData>> {
  static std::map<std::string, anim::SkeletonAnimationData> Read(const Json& j, RefResolver& r) {
    if (!j.is_object()) throw FieldError("expected an object of name: seconds or animation");
    std::map<std::string, anim::SkeletonAnimationData> out;
    for (auto& [k, v] : j.items()) {
      // Tested here as well so that the message names the animation directly; the codec's own
      // check would only do so through the prefix added below.
      if (v.is_number() && v.get<double>() < 0) throw FieldError("duration of '" + k + "' is not a number >= 0");
      try {
        out[k] = FieldCodec<anim::SkeletonAnimationData>::Read(v, r);
      } catch (const FieldError& e) {
        // Puts the animation's name in front of the inner message, as in: animation 'walk':
        // duration is too long.
        throw FieldError("animation '" + k + "': " + e.what());
      }
    }
    return out;
  }
  static Json Write(const std::map<std::string, anim::SkeletonAnimationData>& m, RefWriter& w) {
    Json o = Json::object();
    for (auto& [k, v] : m) o[k] = FieldCodec<anim::SkeletonAnimationData>::Write(v, w);
    return o;
  }
};

template <>
struct FieldCodec<anim::SkeletonAtlas> {
  static anim::SkeletonAtlas Read(const Json& j, RefResolver&) {
    // Only the name is required. A missing shader or page list leaves the struct's defaults in
    // place.
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) throw FieldError("an atlas needs a name");
    anim::SkeletonAtlas a;
    a.name = j["name"].get<std::string>();
    if (auto it = j.find("shader"); it != j.end()) {
      if (!it->is_string()) throw FieldError("atlas shader is not a string");
      a.shader = it->get<std::string>();
    }
    if (auto it = j.find("pages"); it != j.end()) {
      if (!it->is_array()) throw FieldError("atlas pages are not an array");
      // The order matters: a region's page is an index into this list.
      for (auto& p : *it) {
        if (!p.is_string()) throw FieldError("an atlas page is not a string");
        a.pages.push_back(p.get<std::string>());
      }
    }
    return a;
  }
  static Json Write(const anim::SkeletonAtlas& a, RefWriter&) {
    return Json{{"name", a.name}, {"pages", a.pages}, {"shader", a.shader}};
  }
};

template <>
struct FieldCodec<anim::SkeletonBone> {
  static anim::SkeletonBone Read(const Json& j, RefResolver&) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) throw FieldError("a bone needs a name");
    anim::SkeletonBone b;
    b.name = j["name"].get<std::string>();
    if (auto it = j.find("parent"); it != j.end()) {
      if (!it->is_string()) throw FieldError("bone parent is not a string");
      // Stored as a name and not looked up here. A parent that does not exist shows only later,
      // when BoneToLocal returns false.
      b.parent = it->get<std::string>();
    }
    // Pairs each key with the field it fills, so an absent key keeps the field's default. The
    // first pair is spelled out because the list's element type is deduced from it.
    for (auto [key, field] : {std::pair{"x", &b.x}, {"y", &b.y}, {"rotation", &b.rotation}, {"scaleX", &b.scaleX},
                              {"scaleY", &b.scaleY}})
      if (auto it = j.find(key); it != j.end()) {
        if (!it->is_number()) throw FieldError(std::string("bone ") + key + " is not a number");
        *field = it->get<float>();
      }
    return b;
  }
  static Json Write(const anim::SkeletonBone& b, RefWriter&) {
    return Json{{"name", b.name},          {"parent", b.parent},     {"x", b.x},          {"y", b.y},
                {"rotation", b.rotation}, {"scaleX", b.scaleX}, {"scaleY", b.scaleY}};
  }
};

template <>
struct FieldCodec<anim::SkeletonRegion> {
  static anim::SkeletonRegion Read(const Json& j, RefResolver&) {
    if (!j.is_object() || !j.contains("bone") || !j["bone"].is_string()) throw FieldError("a region needs a bone");
    anim::SkeletonRegion r;
    r.bone = j["bone"].get<std::string>();
    // The name is optional, but ApplyTimeline skips unnamed regions, so only a named one can have
    // its colour animated.
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) throw FieldError("region name is not a string");
      r.name = it->get<std::string>();
    }
    for (auto [key, field] : {std::pair{"atlas", &r.atlas}, {"page", &r.page}})
      if (auto it = j.find(key); it != j.end()) {
        // Checked as a 64-bit value before the cast to int. Whether the atlas and page exist is
        // tested later, in RegionMaterial.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 1 << 20)
          throw FieldError(std::string("region ") + key + " is not an index");
        *field = static_cast<int>(it->get<std::int64_t>());
      }
    for (auto [key, field] : {std::pair{"u0", &r.u0}, {"v0", &r.v0}, {"u1", &r.u1}, {"v1", &r.v1}, {"x", &r.x},
                              {"y", &r.y}, {"width", &r.width}, {"height", &r.height}, {"rotation", &r.rotation}})
      if (auto it = j.find(key); it != j.end()) {
        if (!it->is_number()) throw FieldError(std::string("region ") + key + " is not a number");
        *field = it->get<float>();
      }
    if (auto it = j.find("color"); it != j.end()) {
      // A colour is given whole: all four numbers or an error, with no default for a missing
      // alpha.
      if (!it->is_array() || it->size() != 4) throw FieldError("region color is not [r, g, b, a]");
      float c[4];
      for (size_t i = 0; i < 4; ++i) {
        if (!(*it)[i].is_number()) throw FieldError("region color is not [r, g, b, a]");
        c[i] = (*it)[i].get<float>();
      }
      r.color = {c[0], c[1], c[2], c[3]};
    }
    return r;
  }
  // Writes every field, defaults included, with the keys that Read looks for.
  static Json Write(const anim::SkeletonRegion& r, RefWriter&) {
    return Json{{"name", r.name}, {"bone", r.bone}, {"atlas", r.atlas}, {"page", r.page},   {"u0", r.u0},
                {"v0", r.v0},     {"u1", r.u1},     {"v1", r.v1},       {"x", r.x},         {"y", r.y},
                {"width", r.width}, {"height", r.height}, {"rotation", r.rotation},
                {"color", {r.color.r, r.color.g, r.color.b, r.color.a}}};
  }
};

namespace anim {

// Scales first, then rotates, then moves. The first four numbers are the 2 by 2 matrix row by row:
// 90 degrees with scale 2, 1 gives about 0, -1, 2, 0, so the bone's point (1, 0) lands at (x, y +
// 2).
BoneAffine BoneAffine::Place(float x, float y, float degrees, float sx, float sy) {
  float rad = degrees * 3.14159265358979f / 180.0f, cs = std::cos(rad), sn = std::sin(rad);
  return {cs * sx, -sn * sy, sn * sx, cs * sy, x, y};
}

// Gathers the transforms from the bone up to its root, multiplying each parent in on the left, so
// a hand under an arm gives arm * hand. False for an unknown bone, an unknown parent or a cycle;
// out may then hold part of the chain and must not be used.
bool SkeletonAnimation::BoneToLocal(const std::string& bone, BoneAffine& out) const {
  out = {};
  // The pose is indexed like bones. If the number of bones has changed since Pose ran, the setup
  // values are used instead.
  const bool usePose = posed_ && pose_.size() == bones.size();
  const std::string* name = &bone;
  // Walks up at most once per bone: a parent chain longer than that has a cycle.
  for (size_t steps = 0; steps <= bones.size(); ++steps) {
    auto it = std::find_if(bones.begin(), bones.end(), [&](const SkeletonBone& b) { return b.name == *name; });
    if (it == bones.end()) return false;
    if (usePose) {
      const BonePose& p = pose_[static_cast<size_t>(it - bones.begin())];
      out = BoneAffine::Place(p.x, p.y, p.rotation, p.scaleX, p.scaleY) * out;
    } else {
      out = BoneAffine::Place(it->x, it->y, it->rotation, it->scaleX, it->scaleY) * out;
    }
    // An empty parent name marks a root, the only way to succeed.
    if (it->parent.empty()) return true;
    name = &it->parent;
  }
  return false;
}

Color SkeletonAnimation::RegionColor(size_t region) const {
  if (region >= regions.size()) return Color::white();
  // Falls back to the region's own colour when nothing is keyed or the regions have changed in
  // number since the last Pose.
  return posed_ && colors_.size() == regions.size() ? colors_[region] : regions[region].color;
}

// ---- sampling and posing

std::array<float, 4> SkeletonTimeline::Sample(float time) const {
  // An empty timeline gives zeros.
  if (keys.empty()) return {};
  // Times before the first key hold its value. Past this line time is greater than the first
  // key's, so next - 1 below is a real key.
  if (time <= keys.front().time) return keys.front().v;
  // The last key at or before `time`; the next one is strictly later.
  auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const SkeletonKey& k) { return t < k.time; });
  const SkeletonKey& a = *(next - 1);
  if (next == keys.end() || a.stepped) return a.v;
  // The divisor is above 0, since next lies strictly after time and a does not. Keys of 0 at 0 s
  // and 90 at 2 s give f = 0.25 and 22.5 at 0.5 s.
  const float f = (time - a.time) / (next->time - a.time);
  std::array<float, 4> out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = a.v[i] + (next->v[i] - a.v[i]) * f;
  return out;
}

float TrackEntry::AnimationTime() const {
  // Also keeps a zero length away from fmod.
  if (animationEnd <= 0) return 0;
  // With an end of 1.5, a track time of 3.5 gives 0.5 when looping and 1.5 when not. A loop
  // standing exactly at its end shows the start.
  if (loop) return std::fmod(trackTime, animationEnd);
  return std::min(trackTime, animationEnd);
}

// Flattens one channel of a bone into four numbers, unused ones 0, so that EntryValue can mix
// every channel with the same code. Set is its reverse. Colours belong to regions, not bones, and
// give zeros here.
SkeletonAnimation::Values SkeletonAnimation::Get(const BonePose& b, SkeletonChannel ch) {
  switch (ch) {
    case SkeletonChannel::Rotate: return {b.rotation, 0, 0, 0};
    case SkeletonChannel::Translate: return {b.x, b.y, 0, 0};
    case SkeletonChannel::Scale: return {b.scaleX, b.scaleY, 0, 0};
    case SkeletonChannel::Color: break;
  }
  return {};
}

void SkeletonAnimation::Set(BonePose& b, SkeletonChannel ch, const Values& v) {
  switch (ch) {
    case SkeletonChannel::Rotate: b.rotation = v[0]; break;
    case SkeletonChannel::Translate: b.x = v[0], b.y = v[1]; break;
    case SkeletonChannel::Scale: b.scaleX = v[0], b.scaleY = v[1]; break;
    case SkeletonChannel::Color: break;
  }
}

// The timeline of entry e for one channel, or null. target indexes regions for Color and bones for
// the rest, and must be in range. It relies on Pose having set e.data, which is null for an empty
// animation.
const SkeletonTimeline* SkeletonAnimation::Find(const TrackEntry& e, SkeletonChannel ch, size_t target) const {
  if (!e.data) return nullptr;
  const std::string& name = ch == SkeletonChannel::Color ? regions[target].name : bones[target].name;
  for (const SkeletonTimeline& tl : e.data->timelines)
    if (tl.channel == ch && tl.target == name) return &tl;
  return nullptr;
}

SkeletonAnimation::Values SkeletonAnimation::EntryValue(const TrackEntry& e, SkeletonChannel ch, size_t target,
                                                        const Values& below, const Values& setup) const {
  // An entry that does not key the channel lets the tracks below show through. An empty animation
  // keys nothing, so mixing to it fades the track out.
  Values to = below;
  if (const SkeletonTimeline* tl = Find(e, ch, target)) {
    const Values key = tl->Sample(e.AnimationTime());
    // Rotation and translation keys add to the setup pose, scale keys multiply it and colour keys
    // replace it. A setup rotation of 30 with a key of 15 gives 45; a setup scale of 2 with a key
    // of 0.5 gives 1.
    switch (ch) {
      case SkeletonChannel::Rotate: to[0] = setup[0] + key[0]; break;
      case SkeletonChannel::Translate: to = {setup[0] + key[0], setup[1] + key[1], 0, 0}; break;
      case SkeletonChannel::Scale: to = {setup[0] * key[0], setup[1] * key[1], 0, 0}; break;
      case SkeletonChannel::Color: to = key; break;
    }
  }
  if (!e.mixingFrom || e.mixTime >= e.mixDuration) return to;
  // The entry mixed from may itself still be mixing, so it is asked the same way; Replace limits
  // how deep this goes.
  const Values from = EntryValue(*e.mixingFrom, ch, target, below, setup);
  // 0.1 s into a 0.4 s mix f is 0.25, so a channel going from 10 to 20 stands at 12.5.
  const float f = e.mixDuration > 0 ? std::clamp(e.mixTime / e.mixDuration, 0.0f, 1.0f) : 1.0f;
  Values out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = from[i] + (to[i] - from[i]) * f;
  if (ch == SkeletonChannel::Rotate) {
    // The shorter way round: the difference brought into [-180, 180).
    float d = to[0] - from[0];
    // From 350 to 10 the plain difference is -340; floor gives -1, which makes d 20. Halfway the
    // bone is at 360 and not back at 180.
    d -= 360.0f * std::floor((d + 180.0f) / 360.0f);
    out[0] = from[0] + d * f;
  }
  return out;
}

// Sets every channel `tl` keys (on its bone, or on each region of its name) to what the track
// whose current entry is `head` gives it over the tracks below.
void SkeletonAnimation::ApplyTimeline(const TrackEntry& head, const SkeletonTimeline& tl) {
  if (tl.channel == SkeletonChannel::Color) {
    // Names may repeat among regions, so the loop goes on and colours every match.
    for (size_t i = 0; i < regions.size(); ++i) {
      if (regions[i].name.empty() || regions[i].name != tl.target) continue;
      const Color& s = regions[i].color, &b = colorsBelow_[i];
      // The head is evaluated, not the entry that owns tl, so the result is the whole mix
      // whichever member keys the channel.
      const Values v = EntryValue(head, tl.channel, i, {b.r, b.g, b.b, b.a}, {s.r, s.g, s.b, s.a});
      colors_[i] = {v[0], v[1], v[2], v[3]};
    }
    return;
  }
  for (size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].name != tl.target) continue;
    const SkeletonBone& s = bones[i];
    const BonePose setup{s.x, s.y, s.rotation, s.scaleX, s.scaleY};
    // Reads below_, the snapshot taken before this track, and not pose_. That is why setting a
    // channel twice gives the same value and does not add up.
    Set(pose_[i], tl.channel, EntryValue(head, tl.channel, i, Get(below_[i], tl.channel), Get(setup, tl.channel)));
    return;  // bone names are unique: the first of a name is the one drawn
  }
}

// Rebuilds the pose from nothing each time: setup values first, then each track in index order. A
// higher track replaces a lower one on the channels it keys and leaves the others as they were.
void SkeletonAnimation::Pose() {
  // Looks the entries' animations up and sees whether anything keys a channel.
  bool keys = false;
  for (AnimationState::Track& t : state_.tracks_)
    for (TrackEntry* e = t.current.get(); e; e = e->mixingFrom.get()) {
      auto it = e->animationName.empty() ? animations.end() : animations.find(e->animationName);
      // Points into the animations map and is looked up again on every call. Do not keep it past a
      // change to the map; null means an empty or unknown animation.
      e->data = it == animations.end() ? nullptr : &it->second;
      if (e->data && !e->data->timelines.empty()) keys = true;
    }
  // Without keys the buffers are left as they are, and the readers go to the setup values because
  // posed_ is false.
  posed_ = keys;
  if (!keys) return;
  // Sized once for the skeleton's shape: the same bones and regions reuse the buffers.
  pose_.resize(bones.size());
  below_.resize(bones.size());
  colors_.resize(regions.size());
  colorsBelow_.resize(regions.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    const SkeletonBone& b = bones[i];
    pose_[i] = {b.x, b.y, b.rotation, b.scaleX, b.scaleY};
  }
  for (size_t i = 0; i < regions.size(); ++i) colors_[i] = regions[i].color;
  for (AnimationState::Track& t : state_.tracks_) {
    const TrackEntry* head = t.current.get();
    if (!head) continue;
    // Freezes the result of the lower tracks before this one writes. An entry on track 1 that
    // fades out therefore moves towards track 0's pose, not towards the setup pose.
    std::copy(pose_.begin(), pose_.end(), below_.begin());
    std::copy(colors_.begin(), colors_.end(), colorsBelow_.begin());
    // Every channel a member of the mix keys; one keyed by several is set again to the same value.
    for (const TrackEntry* e = head; e; e = e->mixingFrom.get())
      if (e->data)
        for (const SkeletonTimeline& tl : e->data->timelines) ApplyTimeline(*head, tl);
  }
}

// Null when the region's atlas or page is out of range.
std::shared_ptr<Material> SkeletonAnimation::RegionMaterial(const SkeletonRegion& region) {
  if (!initialized_) Initialize(false);
  if (region.atlas < 0 || static_cast<size_t>(region.atlas) >= atlases.size()) return nullptr;
  const SkeletonAtlas& a = atlases[static_cast<size_t>(region.atlas)];
  if (region.page < 0 || static_cast<size_t>(region.page) >= a.materials.size()) return nullptr;
  std::shared_ptr<Material> m = a.materials[static_cast<size_t>(region.page)];
  // An override entry that holds null counts as no override.
  if (auto it = customMaterialOverride.find(m); it != customMaterialOverride.end() && it->second) return it->second;
  return m;
}

AnimationState::Track& AnimationState::TrackAt(int index) {
  // A negative index means track 0.
  if (index < 0) index = 0;
  // Adds the missing tracks in between, which stay empty. There is no upper limit here; Make
  // refuses a high index before the callers get this far.
  if (static_cast<size_t>(index) >= tracks_.size()) tracks_.resize(static_cast<size_t>(index) + 1);
  return tracks_[static_cast<size_t>(index)];
}

// Builds an entry without attaching it to a track. Callers stop on null before touching the track,
// so a bad index or name leaves what is playing undisturbed.
std::shared_ptr<TrackEntry> AnimationState::Make(int track, const std::string& name, bool loop) {
  if (track >= kMaxTracks) {  // a track is a slot of its own: a stray index must not grow the list
    Log::Error("Animation track out of range: " + std::to_string(track) + " (tracks 0.." +
               std::to_string(kMaxTracks - 1) + ")");
    return nullptr;
  }
  float end = 0;
  // An empty name is allowed and gives an entry with an end of 0, as SetEmptyAnimation needs.
  if (!name.empty()) {
    if (!animations_ || !animations_->count(name)) {
      Log::Error("Animation not found: " + name);
      return nullptr;
    }
    // Copied when the entry is made, so a later change of the animation's duration does not reach
    // entries already playing.
    end = animations_->at(name).duration;
  }
  auto e = std::make_shared<TrackEntry>();
  e->trackIndex = track;
  e->animationName = name;
  e->loop = loop;
  e->animationEnd = end;
  return e;
}

void AnimationState::Replace(Track& t, const std::shared_ptr<TrackEntry>& next) {
  // On an idle track there is nothing to mix from. The comparison keeps an entry from becoming its
  // own predecessor, which would make the chain endless.
  if (t.current && t.current != next) {
    // The old entry now lives on through the new one. With a mix duration of 0 the new entry shows
    // at once and the next Update drops the old one.
    next->mixingFrom = t.current;
    next->mixTime = 0;
    // A mix interrupted again and again keeps its last few entries: the older ones no longer show.
    TrackEntry* e = next.get();
    // Four steps from next reach the fourth older entry; cutting behind it leaves the new one and
    // at most four before it.
    for (int depth = 0; e && depth < 4; ++depth) e = e->mixingFrom.get();
    if (e) e->mixingFrom.reset();
  }
  t.current = next;
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, const std::string& name, bool loop) {
  auto e = Make(track, name, loop);
  if (!e) return nullptr;
  Track& t = TrackAt(track);
  // Setting an animation directly drops whatever was queued on the track.
  t.queue.clear();
  Replace(t, e);
  e->started = true;
  // Raised last, with the track already updated, because a handler may call back and change the
  // tracks; t is not used after it.
  Start.Invoke(e);
  return e;
}

std::shared_ptr<TrackEntry> AnimationState::AddAnimation(int track, const std::string& name, bool loop, float delay) {
  auto e = Make(track, name, loop);
  if (!e) return nullptr;
  e->delay = delay;
  Track& t = TrackAt(track);
  // Starts at once only on an idle track without a delay. Otherwise it waits in the queue, and
  // Update starts it.
  if (!t.current && t.queue.empty() && delay <= 0) {
    t.current = e;
    e->started = true;
    Start.Invoke(e);
  } else {
    t.queue.push_back(e);
  }
  return e;
}

// Fades the track out over mixDuration seconds by mixing to an entry that keys nothing. It drops
// the queue and, unlike SetAnimation, raises no Start.
std::shared_ptr<TrackEntry> AnimationState::SetEmptyAnimation(int track, float mixDuration) {
  auto e = Make(track, "", false);
  if (!e) return nullptr;
  e->mixDuration = mixDuration;
  Track& t = TrackAt(track);
  t.queue.clear();
  Replace(t, e);
  e->started = true;
  return e;
}

// Drops current and queued entries on every track, raising no events. A handler may call this in
// the middle of Update.
void AnimationState::ClearTracks() { tracks_.clear(); }

std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int track) const {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[static_cast<size_t>(track)].current;
}

// Moves each track by dt: mixes first, then the current entry with its Complete events, then the
// queue. Handlers may change the tracks while this runs, so entries are held by shared pointer and
// the track is fetched again after the events.
void AnimationState::Update(float dt) {
  for (size_t i = 0; i < tracks_.size(); ++i) {
    Track& t = tracks_[i];
    // The entries being mixed from go on playing (without events) until their mix is over.
    for (TrackEntry* e = t.current.get(); e && e->mixingFrom;) {
      e->mixTime += dt;
      if (e->mixTime >= e->mixDuration) {
        // The new entry has taken over fully. Letting go of its predecessor releases the older
        // chain behind it as well, so there is nothing left to walk.
        e->mixingFrom.reset();
        break;
      }
      e = e->mixingFrom.get();
      e->trackTime += dt;
    }
    if (t.current && !t.current->animationName.empty()) {
      // A copy, which keeps the entry alive if a Complete handler replaces it.
      auto e = t.current;
      float before = e->trackTime;
      e->trackTime += dt;
      if (e->animationEnd > 0) {
        if (e->loop) {
          // Laps counted in double (a tiny end and a long step make more than an int holds), and
          // at most kMaxCompletionsPerUpdate of them raised: a stall does not replay them all.
          const double laps = std::floor(static_cast<double>(e->trackTime) / e->animationEnd) -
                              std::floor(static_cast<double>(before) / e->animationEnd);
          // With an end of 0.5, going from 0.4 to 1.6 passes floor(3.2) - floor(0.8) = 3 laps, so
          // Complete is raised three times if the cap allows. Time running backwards gives a count
          // of 0 or less and raises nothing.
          const int raise = laps >= kMaxCompletionsPerUpdate ? kMaxCompletionsPerUpdate : static_cast<int>(laps);
          for (int k = 0; k < raise; ++k) Complete.Invoke(e);
        } else if (!e->completedOnce && e->trackTime >= e->animationEnd) {
          e->completedOnce = true;
          Complete.Invoke(e);
        }
      } else if (!e->completedOnce) {
        e->completedOnce = true;
        Complete.Invoke(e);
      }
    }
    if (i >= tracks_.size()) break;  // a handler cleared the tracks
    // Fetched again because a handler may have added tracks and t may no longer be valid.
    Track& tr = tracks_[i];
    if (tr.queue.empty()) continue;
    auto& next = tr.queue.front();
    // A loop has no end to wait for, so it counts as done and the queued entry only waits out its
    // delay.
    bool currentDone = !tr.current || tr.current->animationName.empty() || tr.current->loop ||
                       tr.current->trackTime >= tr.current->animationEnd;
    if (!currentDone) continue;
    // The delay runs only once the current entry is done, not from the call to AddAnimation. A
    // delay of 0.1 with steps of 0.04 goes to 0.06, 0.02 and -0.02, so the entry starts on the
    // third.
    next->delay -= dt;
    if (next->delay > 0) continue;
    // Copied before the pop, since next refers to the queue's own element.
    auto entry = next;
    tr.queue.pop_front();
    Replace(tr, entry);
    tr.current->started = true;
    // At most one queued entry starts per track in one update, and its own time begins to run in
    // the next.
    Start.Invoke(tr.current);
  }
}

// The state looks names up in this object's own map, so animations filled in after construction
// are found. The pointer holds only as long as this object stays where it is.
SkeletonAnimation::SkeletonAnimation() { state_.animations_ = &animations; }

void SkeletonAnimation::Awake() {
  // An unknown name is logged by Make and leaves the track empty.
  if (!animationName.empty()) state_.SetAnimation(0, animationName, loop);
}

// timeScale works on top of the game's own scale; 0 holds the animation and its mixes still.
void SkeletonAnimation::Update() { state_.Update(Time::deltaTime() * timeScale); }

// Builds the materials of each atlas. Further calls do nothing unless overwrite is set, which
// replaces the materials with new ones.
void SkeletonAnimation::Initialize(bool overwrite) {
  if (initialized_ && !overwrite) return;
  for (SkeletonAtlas& a : atlases) {
    a.materials.clear();
    for (const std::string& page : a.pages) {
      // A reference into the cache, so a texture loaded here is shared by every atlas that uses
      // the page and by later rebuilds. One already set for the page is kept.
      std::shared_ptr<Texture2D>& tex = pageTextures[page];
      if (!tex && !page.empty()) tex = Resources::LoadTexture(page);
      auto m = std::make_shared<Material>(Shader::Find(a.shader));
      m->set_name(page);
      if (tex) m->mainTexture = Held<Texture>(tex);
      // Added even when there is no texture: materials must line up with pages, because
      // RegionMaterial uses the page number as the index.
      a.materials.push_back(std::move(m));
    }
  }
  initialized_ = true;
  // Goes up with every build, so a changed count means the materials are new objects.
  ++initializeCount_;
}

std::vector<std::shared_ptr<Material>> SkeletonAnimation::AtlasMaterials() {
  if (!initialized_) Initialize(false);
  std::vector<std::shared_ptr<Material>> out;
  // Atlas by atlas and in page order, with overrides not applied.
  for (const SkeletonAtlas& a : atlases) out.insert(out.end(), a.materials.begin(), a.materials.end());
  return out;
}

std::vector<std::shared_ptr<Material>> SkeletonAnimation::DrawMaterials() {
  std::vector<std::shared_ptr<Material>> out = AtlasMaterials();
  // Works on a copy, so overrides never get into the atlases and taking one away brings the
  // original back.
  for (auto& m : out)
    if (auto it = customMaterialOverride.find(m); it != customMaterialOverride.end() && it->second) m = it->second;
  return out;
}

std::string SkeletonAnimation::AnimationName() const {
  auto e = state_.GetCurrent(0);
  // Looks at track 0 only. An empty result means either no entry or an empty animation.
  return e ? e->animationName : std::string();
}

void SkeletonAnimation::RegisterType() {
  // Files only: the skeleton data (name -> duration), which scripts do not change. The rest: the
  // field table (SkeletonAnimation.h).
  ComponentRegistry::Register<SkeletonAnimation>("SkeletonAnimation")
      .Field("animations", &SkeletonAnimation::animations)
      .TemplateOnly()
      .Field("atlases", &SkeletonAnimation::atlases)
      .TemplateOnly()
      .Field("bones", &SkeletonAnimation::bones)
      .TemplateOnly()
      .Field("regions", &SkeletonAnimation::regions)
      .TemplateOnly()
      .FieldsFrom<SkeletonAnimation>();
}

}  // namespace anim
}  // namespace engine
