/*
 * Creates the UI root on first use and finds cameras by name, keeping each in a reference that is
 * filled again when found empty.
 */
#include "client/content/IMO.h"

#include "client/host/PokerClient.h"
#include "engine/assets/Template.h"

engine::GameObject* IMO::UIRoot() {
  if (engine::GameObject* root = _uiRoot.get()) return root;
  // A failed load leaves the reference empty, so the next call tries again.
  if (auto tpl = Brennic::ResourceManager::getInstance().Load("UI/UIRoot")) _uiRoot = engine::Instantiate(*tpl);
  return _uiRoot.get();
}

engine::GameObject* IMO::Camera(engine::Ref<engine::GameObject>& held, const char* name) {
  if (engine::GameObject* camera = held.get()) return camera;
  // The root must exist before the search, so that a camera it brings along can be found.
  UIRoot();
  held = engine::GameObject::Find(name);
  return held.get();
}

engine::GameObject* IMO::GlobalGenerateGameObject() {
  PokerClient* host = PokerClient::Instance();
  return host ? host->gameObject() : nullptr;
}

void IMO::OnRelease() {
  _uiRoot.reset();
  _guiCamera.reset();
  // The panel manager and the download manager release here too once they exist.
  Brennic::ResourceManager::OnRelease();
}
