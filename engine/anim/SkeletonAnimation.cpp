#include "engine/anim/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

template <>
struct FieldCodec<std::map<std::string, float>> {
  static std::map<std::string, float> Read(const Json& j, RefResolver&) {
    if (!j.is_object()) throw FieldError("expected an object of name: seconds");
    std::map<std::string, float> out;
    for (auto& [k, v] : j.items()) {
      if (!v.is_number() || v.get<double>() < 0) throw FieldError("duration of '" + k + "' is not a number >= 0");
      out[k] = v.get<float>();
    }
    return out;
  }
  static Json Write(const std::map<std::string, float>& m, RefWriter&) {
    Json o = Json::object();
    for (auto& [k, v] : m) o[k] = v;
    return o;
  }
};

template <>
struct FieldCodec<anim::SkeletonAtlas> {
  static anim::SkeletonAtlas Read(const Json& j, RefResolver&) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) throw FieldError("an atlas needs a name");
    anim::SkeletonAtlas a;
    a.name = j["name"].get<std::string>();
    if (auto it = j.find("shader"); it != j.end()) {
      if (!it->is_string()) throw FieldError("atlas shader is not a string");
      a.shader = it->get<std::string>();
    }
    if (auto it = j.find("pages"); it != j.end()) {
      if (!it->is_array()) throw FieldError("atlas pages are not an array");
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
      b.parent = it->get<std::string>();
    }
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
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) throw FieldError("region name is not a string");
      r.name = it->get<std::string>();
    }
    for (auto [key, field] : {std::pair{"atlas", &r.atlas}, {"page", &r.page}})
      if (auto it = j.find(key); it != j.end()) {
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
  static Json Write(const anim::SkeletonRegion& r, RefWriter&) {
    return Json{{"name", r.name}, {"bone", r.bone}, {"atlas", r.atlas}, {"page", r.page},   {"u0", r.u0},
                {"v0", r.v0},     {"u1", r.u1},     {"v1", r.v1},       {"x", r.x},         {"y", r.y},
                {"width", r.width}, {"height", r.height}, {"rotation", r.rotation},
                {"color", {r.color.r, r.color.g, r.color.b, r.color.a}}};
  }
};

namespace anim {

BoneAffine BoneAffine::Place(float x, float y, float degrees, float sx, float sy) {
  float rad = degrees * 3.14159265358979f / 180.0f, cs = std::cos(rad), sn = std::sin(rad);
  return {cs * sx, -sn * sy, sn * sx, cs * sy, x, y};
}

bool SkeletonAnimation::BoneToLocal(const std::string& bone, BoneAffine& out) const {
  out = {};
  std::string name = bone;
  // Walks up at most once per bone: a parent chain longer than that has a cycle.
  for (size_t steps = 0; steps <= bones.size(); ++steps) {
    auto it = std::find_if(bones.begin(), bones.end(), [&](const SkeletonBone& b) { return b.name == name; });
    if (it == bones.end()) return false;
    out = BoneAffine::Place(it->x, it->y, it->rotation, it->scaleX, it->scaleY) * out;
    if (it->parent.empty()) return true;
    name = it->parent;
  }
  return false;
}

std::shared_ptr<Material> SkeletonAnimation::RegionMaterial(const SkeletonRegion& region) {
  if (!initialized_) Initialize(false);
  if (region.atlas < 0 || static_cast<size_t>(region.atlas) >= atlases.size()) return nullptr;
  const SkeletonAtlas& a = atlases[static_cast<size_t>(region.atlas)];
  if (region.page < 0 || static_cast<size_t>(region.page) >= a.materials.size()) return nullptr;
  std::shared_ptr<Material> m = a.materials[static_cast<size_t>(region.page)];
  if (auto it = customMaterialOverride.find(m); it != customMaterialOverride.end() && it->second) return it->second;
  return m;
}

AnimationState::Track& AnimationState::TrackAt(int index) {
  if (index < 0) index = 0;
  if (static_cast<size_t>(index) >= tracks_.size()) tracks_.resize(static_cast<size_t>(index) + 1);
  return tracks_[static_cast<size_t>(index)];
}

std::shared_ptr<TrackEntry> AnimationState::Make(int track, const std::string& name, bool loop) {
  float end = 0;
  if (!name.empty()) {
    if (!animations_ || !animations_->count(name)) {
      Log::Error("Animation not found: " + name);
      return nullptr;
    }
    end = animations_->at(name);
  }
  auto e = std::make_shared<TrackEntry>();
  e->trackIndex = track;
  e->animationName = name;
  e->loop = loop;
  e->animationEnd = end;
  return e;
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, const std::string& name, bool loop) {
  auto e = Make(track, name, loop);
  if (!e) return nullptr;
  Track& t = TrackAt(track);
  t.queue.clear();
  t.current = e;
  e->started = true;
  Start.Invoke(e);
  return e;
}

std::shared_ptr<TrackEntry> AnimationState::AddAnimation(int track, const std::string& name, bool loop, float delay) {
  auto e = Make(track, name, loop);
  if (!e) return nullptr;
  e->delay = delay;
  Track& t = TrackAt(track);
  if (!t.current && t.queue.empty() && delay <= 0) {
    t.current = e;
    e->started = true;
    Start.Invoke(e);
  } else {
    t.queue.push_back(e);
  }
  return e;
}

std::shared_ptr<TrackEntry> AnimationState::SetEmptyAnimation(int track, float mixDuration) {
  auto e = Make(track, "", false);
  e->mixDuration = mixDuration;
  Track& t = TrackAt(track);
  t.queue.clear();
  t.current = e;
  e->started = true;
  return e;
}

void AnimationState::ClearTracks() { tracks_.clear(); }

std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int track) const {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[static_cast<size_t>(track)].current;
}

void AnimationState::Update(float dt) {
  for (size_t i = 0; i < tracks_.size(); ++i) {
    Track& t = tracks_[i];
    if (t.current && !t.current->animationName.empty()) {
      auto e = t.current;
      float before = e->trackTime;
      e->trackTime += dt;
      if (e->animationEnd > 0) {
        if (e->loop) {
          int laps = static_cast<int>(e->trackTime / e->animationEnd) - static_cast<int>(before / e->animationEnd);
          for (int k = 0; k < laps; ++k) Complete.Invoke(e);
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
    Track& tr = tracks_[i];
    if (tr.queue.empty()) continue;
    auto& next = tr.queue.front();
    bool currentDone = !tr.current || tr.current->animationName.empty() || tr.current->loop ||
                       tr.current->trackTime >= tr.current->animationEnd;
    if (!currentDone) continue;
    next->delay -= dt;
    if (next->delay > 0) continue;
    tr.current = next;
    tr.queue.pop_front();
    tr.current->started = true;
    Start.Invoke(tr.current);
  }
}

SkeletonAnimation::SkeletonAnimation() { state_.animations_ = &animations; }

void SkeletonAnimation::Awake() {
  if (!animationName.empty()) state_.SetAnimation(0, animationName, loop);
}

void SkeletonAnimation::Update() { state_.Update(Time::deltaTime() * timeScale); }

void SkeletonAnimation::Initialize(bool overwrite) {
  if (initialized_ && !overwrite) return;
  for (SkeletonAtlas& a : atlases) {
    a.materials.clear();
    for (const std::string& page : a.pages) {
      std::shared_ptr<Texture2D>& tex = pageTextures[page];
      if (!tex && !page.empty()) tex = Resources::LoadTexture(page);
      auto m = std::make_shared<Material>(Shader::Find(a.shader));
      m->set_name(page);
      if (tex) m->mainTexture = Held<Texture>(tex);
      a.materials.push_back(std::move(m));
    }
  }
  initialized_ = true;
  ++initializeCount_;
}

std::vector<std::shared_ptr<Material>> SkeletonAnimation::AtlasMaterials() {
  if (!initialized_) Initialize(false);
  std::vector<std::shared_ptr<Material>> out;
  for (const SkeletonAtlas& a : atlases) out.insert(out.end(), a.materials.begin(), a.materials.end());
  return out;
}

std::vector<std::shared_ptr<Material>> SkeletonAnimation::DrawMaterials() {
  std::vector<std::shared_ptr<Material>> out = AtlasMaterials();
  for (auto& m : out)
    if (auto it = customMaterialOverride.find(m); it != customMaterialOverride.end() && it->second) m = it->second;
  return out;
}

std::string SkeletonAnimation::AnimationName() const {
  auto e = state_.GetCurrent(0);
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
