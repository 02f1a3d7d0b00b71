// Plays a frame animation on the sprite of its object: a JSON description (FrameAnimation) names
// the frames, the atlas comes from the template "FrameEffect/" + AnimationName unless the sprite
// has one already.
//
// States: NoReady -> (loaded, Play) Ready -> (StartDelay passed) Playing -> End; Play goes back to
// Ready from any state once loaded. Each update consumes frame time frame by frame, at most one
// pass over the frames (frames of zero length cannot spin it). After the last frame it pauses for
// LoopInterval (the last frame stays shown; frame 0's time then runs before frame 1 shows), and
// ends after LoopTimes runs unless IsLoop; the runs are counted here, so a description shared by
// several players, or a replay, always runs LoopTimes times. At the end onFinish and onFinished
// get the player's object, once per play.
//
// Host code: Play(description[, onFinish]) plays a parsed description at once.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/ui/FrameAnimation.h"
#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Sprite.h"

namespace engine {
class TextAsset;
}

enum class FrameAnimPlayState { NoReady = 0, Ready = 1, Playing = 2, End = 3 };

class FrameAnimPlayer : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "FrameAnimPlayer"; }

  std::string AnimationName;
  float StartDelay = 0;
  std::shared_ptr<engine::TextAsset> ConfigText;
  std::function<void(engine::GameObject*)> onFinish;
  bool IsAutoPlay = true;

  FrameAnimPlayState state = FrameAnimPlayState::NoReady;
  bool IsLoopInterval = false;
  std::optional<FrameAnimation> anim;
  engine::Ref<engine::ui::Sprite> sprite;
  float passTime = 0;
  int frameIndex = 0;
  bool isInited = false;

  // Raised with onFinish (for event bindings, which leave the scripts' onFinish alone).
  engine::Delegate<engine::GameObject*> onFinished;

  void Awake() override;
  void Update() override;

  // Before loading has finished only asks to play once loaded, and tries the loading again (the
  // name or the description may have been given after the player woke). Afterwards: back to
  // frame 0, waiting StartDelay.
  void Play();
  // Plays this description at once (the sprite's atlas, or the one of AnimationName's template).
  // False (logged) without a sprite on the object.
  bool Play(FrameAnimation description, std::function<void(engine::GameObject*)> finish = nullptr);

  // The text of ConfigText ("" without one) and a setter taking the text itself.
  std::string ConfigTextString() const;
  void SetConfigTextString(const std::string& text);
  int runsDone() const { return runs_; }

  static void RegisterType();

 private:
  void Load();
  bool Prepare();  // sprite, atlas and size for anim; false (logged) when it cannot show it
  void Show(int index);
  void Step();
  void End();

  int runs_ = 0;
  // The instance of the atlas template when loaded here: a child, so it goes with the player.
  engine::Ref<engine::GameObject> atlasObject_;
};
