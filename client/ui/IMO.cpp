/*
 * Hands out the UI root and the cameras found by name. Each is kept in a static Ref and fetched
 * again when that Ref is empty, so a failed lookup is retried at the next call.
 */
#include "client/ui/IMO.h"

#include "client/base/HostServices.h"
#include "engine/assets/Template.h"
#include "engine/ui/Root.h"

engine::GameObject* IMO::UIRoot() {
  if (engine::GameObject* root = _uiRoot.get()) return root;
  if (auto tpl = Brennic::ResourceManager::getInstance().Load("UI/UIRoot")) _uiRoot = engine::Instantiate(*tpl);
  return _uiRoot.get();
}

engine::GameObject* IMO::Camera(engine::Ref<engine::GameObject>& held, const char* name) {
  if (engine::GameObject* camera = held.get()) return camera;
  // Called for its effect: it makes the UI root if there is none, before the scene is searched by
  // name.
  UIRoot();
  held = engine::GameObject::Find(name);
  return held.get();
}

float IMO::pixelSize() {
  engine::GameObject* root = UIRoot();
  auto* uiRoot = root ? root->GetComponent<engine::ui::Root>() : nullptr;
  return uiRoot ? uiRoot->pixelSizeAdjustment() : 1.0f;
}

engine::GameObject* IMO::GlobalGenerateGameObject() {
  return Brennic::HostServices::HostObject();
}

void IMO::OnRelease() {
  _uiRoot.reset();
  _guiCamera.reset();
  PanelManager::OnRelease();
  Brennic::ResourceManager::OnRelease();
  LoadManager::getInstance().OnRelease();
}
