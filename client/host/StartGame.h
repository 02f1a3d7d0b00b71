// The first scene's splash: plays the splash animation and loads "Game" in the background,
// switching to it once loaded and at least 2 seconds after the splash began.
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

 private:
  bool running_ = false;
};
