/*
 * Checks when a scene load takes effect. A load call only asks for the switch; a later Frame()
 * carries it out and drops the old scene's objects, except those moved to the scene named
 * DontDestroyOnLoad. The fixture registers two scenes whose builders each create one named root,
 * so looking up that root by name shows which scene is live.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

class Scenes : public coretest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SceneManager::Register("One", [](Scene&) { GameObject::Create("one-root"); });
    SceneManager::Register("Two", [](Scene&) { GameObject::Create("two-root"); });
  }
};

TEST_F(Scenes, LoadingReplacesTheSceneAndSurvivorsStay) {
  ASSERT_TRUE(SceneManager::LoadScene("One"));
  Frame();
  ASSERT_NE(GameObject::Find("one-root"), nullptr);
  GameObject* keep = GameObject::Create("keeper");
  DontDestroyOnLoad(keep);
  EXPECT_EQ(keep->scene()->name(), "DontDestroyOnLoad");

  ASSERT_TRUE(SceneManager::LoadScene("Two"));
  EXPECT_NE(GameObject::Find("one-root"), nullptr) << "the switch happens at the next frame";
  Frame();
  EXPECT_EQ(GameObject::Find("one-root"), nullptr);
  EXPECT_NE(GameObject::Find("two-root"), nullptr);
  EXPECT_EQ(GameObject::Find("keeper"), keep);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Two");
}

TEST_F(Scenes, UnknownSceneIsRefused) {
  LogCapture log;
  EXPECT_FALSE(SceneManager::LoadScene("Nope"));
  // The async form still hands back an operation for an unknown name. It ends with an error text,
  // so a caller polling isDone() is not left waiting.
  auto op = SceneManager::LoadSceneAsync("Nope");
  Frame();
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->error().empty());
  EXPECT_TRUE(log.Contains("Scene 'Nope' couldn't be loaded"));
}

TEST_F(Scenes, BackgroundLoadWaitsForActivation) {
  SceneManager::LoadScene("One");
  Frame();
  auto op = SceneManager::LoadSceneAsync("Two");
  op->allowSceneActivation = false;
  // However many frames pass, the load holds at 0.9 and the old scene stays live until activation
  // is allowed.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_NE(GameObject::Find("one-root"), nullptr);
  op->allowSceneActivation = true;
  Frame();
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_NE(GameObject::Find("two-root"), nullptr);
  EXPECT_EQ(GameObject::Find("one-root"), nullptr);
}

}  // namespace
