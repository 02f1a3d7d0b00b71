// FrameAnimation (the description) and FrameAnimPlayer.
#include <cmath>
#include <nlohmann/json.hpp>

#include "client/base/Logger.h"
#include "client/content/ResourceManager.h"
#include "client/ui/FrameAnimPlayer.h"
#include "client/ui/FrameAnimation.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Time.h"
#include "engine/ui/Atlas.h"

// ---------------------------------------------------------------- FrameAnimation

std::optional<FrameAnimation> FrameAnimation::Parse(const std::string& text, std::string* error) {
  auto fail = [error](const std::string& why) -> std::optional<FrameAnimation> {
    if (error) *error = why;
    return std::nullopt;
  };
  // The last argument turns exceptions off; malformed text then comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return fail("not JSON");
  if (!j.is_object()) return fail("not a JSON object");
  FrameAnimation a;
  // This helper and those for integers and flags count a missing or null key as success and leave
  // the default in place; false means a wrong type or range.
  auto str = [&j](const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  auto integer = [&j](const char* key, int& out, long long lo, long long hi) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_number_integer()) return false;
    // The range is checked in the wide type, before the cast to int could lose digits.
    long long v = it->get<long long>();
    if (v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
  };
  auto number = [](const nlohmann::json& v, float& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    if (!std::isfinite(d) || d < 0 || d > 1e6) return false;
    out = static_cast<float>(d);
    return true;
  };
  auto flag = [&j](const char* key, bool& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
  };
  if (!str("Name", a.Name)) return fail("Name is not a string");
  if (!integer("width", a.width, 0, 1 << 16)) return fail("width is not an integer in 0..65536");
  if (!integer("height", a.height, 0, 1 << 16)) return fail("height is not an integer in 0..65536");
  if (!integer("LoopTimes", a.LoopTimes, -(1LL << 31), (1LL << 31) - 1)) return fail("LoopTimes is not an integer");
  // number takes the value and not the key, so the missing and null cases are handled here, and
  // again for Delta.
  if (auto it = j.find("LoopInterval"); it != j.end() && !it->is_null() && !number(*it, a.LoopInterval))
    return fail("LoopInterval is not a number of seconds >= 0");
  if (!flag("IsLoop", a.IsLoop)) return fail("IsLoop is not a boolean");
  if (!flag("EndRemove", a.EndRemove)) return fail("EndRemove is not a boolean");
  if (auto it = j.find("Frames"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) return fail("Frames is not an array");
    if (it->size() > kMaxFrames) return fail("more than " + std::to_string(kMaxFrames) + " frames");
    for (const auto& f : *it) {
      AnimPerFrameData d;
      if (!f.is_object()) return fail("a frame is not an object");
      // Unlike the description's own Name, a frame's Name must be present; a missing Delta stays
      // 0.
      auto n = f.find("Name");
      if (n == f.end() || !n->is_string()) return fail("a frame's Name is not a string");
      d.Name = n->get<std::string>();
      auto dt = f.find("Delta");
      if (dt != f.end() && !dt->is_null() && !number(*dt, d.Delta)) return fail("a frame's Delta is not a number of seconds >= 0");
      a.Frames.push_back(std::move(d));
    }
  }
  return a;
}

// ---------------------------------------------------------------- FrameAnimPlayer

void FrameAnimPlayer::Awake() {
  if (AnimationName.empty()) {
    Logger::Error("FrameAnimPlayer.AnimationName must not be empty.");
    return;
  }
  Load();
}

std::string FrameAnimPlayer::ConfigTextString() const { return ConfigText ? ConfigText->text() : std::string(); }

void FrameAnimPlayer::SetConfigTextString(const std::string& text) {
  ConfigText = std::make_shared<engine::TextAsset>("ConfigText", text);
}

// Both callers set anim first, because the size and the first frame are read from it without a
// check.
bool FrameAnimPlayer::Prepare() {
  sprite = gameObject()->GetComponent<engine::ui::Sprite>();
  if (!sprite) {
    Logger::Error("FrameAnimPlayer.Awake UISprite is not found.");
    return false;
  }
  // An atlas already on the sprite is kept. After End has removed it, the next Prepare loads the
  // template again if AnimationName is set.
  if (!sprite->atlas && !AnimationName.empty()) {
    std::string path = "FrameEffect/" + AnimationName;
    engine::GameObject* go = Brennic::ResourceManager::LoadAndInstance(path, AnimationName, gameObject());
    engine::ui::Atlas* atlas = go ? go->GetComponentInChildren<engine::ui::Atlas>(true) : nullptr;
    if (!atlas) {
      Logger::Error("FrameAnimPlayer.Awake 没有打资源。" + path);
      // A missing atlas is logged but does not fail Prepare, so playback can still run through to
      // its finish handlers.
      if (go) engine::DestroyImmediate(go);
    } else {
      // The instance only carries the atlas, so it is hidden; an earlier one is destroyed before
      // its reference is replaced.
      go->SetActive(false);
      if (engine::GameObject* old = atlasObject_.get()) engine::Destroy(old);
      atlasObject_ = go;
      sprite->atlas = atlas;
    }
  }
  sprite->SetDimensions(anim->width, anim->height);
  if (anim->Frames.empty())
    Logger::Error("FrameAnimPlayer.Awake Frame is less then 1.");
  else
    Show(0);
  return true;
}

void FrameAnimPlayer::Load() {
  // A description text replaces anim, and a refused one leaves it empty; without a text, an anim
  // set earlier is used.
  if (ConfigText) {
    std::string why;
    anim = FrameAnimation::Parse(ConfigText->text(), &why);
    if (!anim) Logger::Warning("FrameAnimPlayer: the description is refused: " + why);
  }
  if (!anim) {
    Logger::Error("FrameAnimPlayer.Awake. Creating Animation Error.");
    return;
  }
  if (!Prepare()) return;
  isInited = true;
  if (IsAutoPlay) Play();
}

void FrameAnimPlayer::Play() {
  if (!isInited) {
    // Load ends by calling Play when IsAutoPlay is set. By then isInited is true, so that inner
    // call starts the playback instead of coming back here.
    IsAutoPlay = true;
    // Loading never began or failed (a name or description given after the player woke): try now.
    if (!AnimationName.empty()) Load();
    return;
  }
  frameIndex = 0;
  passTime = 0;
  runs_ = 0;
  IsLoopInterval = false;
  if (!anim || anim->Frames.empty()) {
    Logger::Error("FrameAnimPlayer.Awake Frame is less then 1.");
    return;  // nothing to play
  }
  Show(0);
  state = FrameAnimPlayState::Ready;
}

bool FrameAnimPlayer::Play(FrameAnimation description, std::function<void(engine::GameObject*)> finish) {
  anim = std::move(description);
  // Cleared until Prepare succeeds, so a player without a sprite counts as not loaded. An empty
  // finish keeps the handler set before.
  isInited = false;
  if (finish) onFinish = std::move(finish);
  if (!Prepare()) return false;
  isInited = true;
  Play();
  return true;
}

void FrameAnimPlayer::Show(int index) {
  engine::ui::Sprite* s = sprite.get();
  if (!s || !anim || index < 0 || static_cast<size_t>(index) >= anim->Frames.size()) return;
  s->set_spriteName(anim->Frames[static_cast<size_t>(index)].Name);
}

void FrameAnimPlayer::Update() {
  float dt = engine::Time::deltaTime();
  if (state == FrameAnimPlayState::Ready) {
    passTime += dt;
    // The time beyond the delay is kept for frame 0: with a delay of 0.5 and 0.6 passed, 0.1
    // remains, and Step first runs in the next update.
    if (passTime > StartDelay) {
      passTime -= StartDelay;
      state = FrameAnimPlayState::Playing;
    }
    return;
  }
  if (state != FrameAnimPlayState::Playing) return;
  passTime += dt;
  Step();
}

void FrameAnimPlayer::Step() {
  if (!anim || anim->Frames.empty()) return;
  const auto& frames = anim->Frames;
  if (IsLoopInterval) {
    if (passTime < anim->LoopInterval) return;
    IsLoopInterval = false;
    passTime -= anim->LoopInterval;
  }
  // At most one pass over the frames per update.
  for (size_t steps = 0; steps < frames.size(); ++steps) {
    // frameIndex is a public field, so it is brought back into range before it is used as an
    // index.
    if (frameIndex < 0 || static_cast<size_t>(frameIndex) >= frames.size()) frameIndex = 0;
    float delta = frames[static_cast<size_t>(frameIndex)].Delta;
    // With frames of 0.1 and 0.25 passed, two steps are taken and about 0.05 is left, so the third
    // frame is shown. A frame of zero length passes on any time above 0.
    if (!(passTime > delta)) break;
    passTime -= delta;
    ++frameIndex;
    if (static_cast<size_t>(frameIndex) >= frames.size()) {
      frameIndex = 0;
      ++runs_;
      // With LoopTimes 2 the first wrap gives 1 and goes on, the second gives 2 and ends. For 0 or
      // less the first wrap already ends.
      if (!anim->IsLoop && runs_ >= anim->LoopTimes) {
        End();
        return;
      }
      // The time left over from the last frame already counts towards the pause.
      if (anim->LoopInterval > 0) {
        IsLoopInterval = true;
        break;  // the last frame stays shown through the pause
      }
    }
    Show(frameIndex);
  }
}

void FrameAnimPlayer::End() {
  frameIndex = 0;
  // Set before the handlers run: a handler that calls Play puts the state to Ready, and this must
  // not overwrite it.
  state = FrameAnimPlayState::End;
  if (anim && anim->EndRemove) {
    if (engine::ui::Sprite* s = sprite.get()) s->atlas = {};
    // Only an instance loaded by Prepare is destroyed; an atlas that came with the sprite is
    // merely let go.
    if (engine::GameObject* go = atlasObject_.get()) engine::Destroy(go);
  }
  engine::GameObject* go = gameObject();
  // The handler may destroy the player, so self is tested before the member onFinished is touched.
  engine::Ref<FrameAnimPlayer> self(this);
  if (onFinish) {
    auto finish = onFinish;  // the handler may replace it
    finish(go);
  }
  if (self) onFinished.Invoke(go);
}

void FrameAnimPlayer::RegisterType() {
  engine::ComponentRegistry::Register<FrameAnimPlayer>("FrameAnimPlayer")
      .Field("AnimationName", &FrameAnimPlayer::AnimationName)
      .Field("StartDelay", &FrameAnimPlayer::StartDelay)
      .Field("IsAutoPlay", &FrameAnimPlayer::IsAutoPlay)
      // Files: the built-in store path of the description.
      .Property<std::string>(
          "ConfigText", [](const FrameAnimPlayer& p) { return p.ConfigText ? p.ConfigText->name() : std::string(); },
          [](FrameAnimPlayer& p, const std::string& path) {
            p.ConfigText = path.empty() ? nullptr : engine::Resources::LoadText(path);
            if (!path.empty() && !p.ConfigText) Logger::Error("FrameAnimPlayer: no text asset at " + path);
          })
      .TemplateOnly();
}
