/*
 * Passes a scene name to the engine's scene manager and logs a refusal.
 */
#include "client/content/SceneUtils.h"

#include "client/base/Logger.h"
#include "engine/core/Scene.h"

void SceneUtils::LoadScene(const std::string& scneneName) {
  if (!engine::SceneManager::LoadScene(scneneName)) Logger::Error("SceneUtils.LoadScene: no scene named " + scneneName);
}
