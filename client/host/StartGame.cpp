/*
 * Keeps the splash up until the next scene is loaded and the hold time has passed. A background
 * task publishes the loading progress and lets the scene open once Update has raised timeCountEnd.
 */
#include "client/host/StartGame.h"

#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace {

engine::Task LoadNext(StartGame* self, std::string scene) {
  // Tested after each frame's wait, this reference ends the task if the component has gone
  // meanwhile.
  engine::Ref<StartGame> me(self);
  auto op = engine::SceneManager::LoadSceneAsync(scene);
  op->allowSceneActivation = false;
  while (!op->isDone()) {
    if (!me) co_return;
    // From 0.9 on the scene counts as loaded and the value jumps to 1.
    if (op->progress() < 0.9f) {
      me->progressValue = op->progress();
    } else {
      me->progressValue = 1;
      if (me->timeCountEnd) op->allowSceneActivation = true;
    }
    co_await engine::NextFrame{};
  }
}

}  // namespace

void StartGame::Start() {
  auto* skeleton = gameObject()->GetComponent<engine::anim::SkeletonAnimation>();
  if (!skeleton) return;  // without its animation the splash stays
  running_ = true;
  beginTime = engine::Time::time();
  skeleton->state()->SetAnimation(0, animationName, false);
  StartTask(LoadNext(this, nextScene));
}

void StartGame::Update() {
  // Without running_, time would be measured from a beginTime that Start never set.
  if (running_ && !timeCountEnd && engine::Time::time() - beginTime >= holdSeconds) timeCountEnd = true;
}

void StartGame::RegisterType() {
  // Files only: the start scene's splash is set up in its scene file; scripts never see it.
  engine::ComponentRegistry::Register<StartGame>("StartGame")
      .Field("animationName", &StartGame::animationName)
      .TemplateOnly()
      .Field("nextScene", &StartGame::nextScene)
      .TemplateOnly();
}
