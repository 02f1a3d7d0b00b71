// The global access point for the managers, the scene's UI root and its cameras. Held objects are
// looked up again once they are destroyed.
#pragma once
#include "client/content/LoadManager.h"
#include "client/content/ResourceManager.h"
#include "client/ui/PanelManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

class IMO {
 public:
  static Brennic::ResourceManager& ResourcesManager() { return Brennic::ResourceManager::getInstance(); }
  static ::PanelManager& PanelManager() { return ::PanelManager::getInstance(); }
  static ::LoadManager& LoadsManager() { return ::LoadManager::getInstance(); }
  // The live UI root; made from the built-in template "UI/UIRoot" when none is held.
  static engine::GameObject* UIRoot();
  static engine::GameObject* guiCamera() { return Camera(_guiCamera, "UICamera"); }
  static engine::GameObject* ChildCamera() { return Camera(_childCamera, "ChildCamera"); }
  static engine::GameObject* EFCamera() { return Camera(_efCamera, "EFCamera"); }
  static engine::GameObject* SceneCamera() { return Camera(_3dCamera, "3DCamera"); }
  static void set_SceneCamera(engine::GameObject* camera) { _3dCamera = camera; }
  // The UI root's pixel size adjustment (1 when the root carries no toolkit root component).
  static float pixelSize();
  // The host's own scene object; none without a host.
  static engine::GameObject* GlobalGenerateGameObject();
  static void OnRelease();

  static inline engine::Ref<engine::GameObject> _uiRoot;
  static inline engine::Ref<engine::GameObject> _guiCamera;
  static inline engine::Ref<engine::GameObject> _childCamera;
  static inline engine::Ref<engine::GameObject> _efCamera;
  static inline engine::Ref<engine::GameObject> _3dCamera;

 private:
  static engine::GameObject* Camera(engine::Ref<engine::GameObject>& held, const char* name);
};
