// The first scene's splash: plays the splash animation and loads "Game" in the background,
// switching to it once loaded and at least `holdSeconds` (2) after the splash began. Development
// runs of the player may set the hold to 0 (--quick-start): the next scene then opens as soon as
// it is loaded.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"

class StartGame final : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "StartGame"; }
  void Start() override;
  void Update() override;

  std::string animationName = "animation";  // the splash animation to play on track 0
  std::string nextScene = "Game";
  float progressValue = 0;
  bool timeCountEnd = false;
  float beginTime = 0;

  static void RegisterType();
  // How long the splash shows at least, for every splash that starts after it is set.
  static inline float holdSeconds = 2.0f;

 private:
  bool running_ = false;
};
