// The registry of screen panels: instances of templates from the built-in store, keyed by the
// template's path, placed under the UI root. A scene panel stands for a whole screen: closing the
// last one leaves it on screen until the next scene panel is registered, which then destroys it.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace engine {
class AssetBundle;
}

class PanelVo {
 public:
  std::string id;  // the template path (also the registry key)
  engine::Ref<engine::GameObject> panelGo;
  bool isScene = false;
};

class PanelManager {
 public:
  static PanelManager& getInstance();
  // Forgets the single instance; the panels stay as they are and the next getInstance starts empty.
  static void OnRelease();

  // The UI root; fetched again once the held one is destroyed.
  engine::GameObject* Parent();

  // The registered panel of path, re-activated; else a new instance of the template at path, named
  // name, under Parent at position 0 and scale 1, registered. Throws std::runtime_error when the
  // template cannot be loaded; nothing is registered then.
  engine::GameObject* CreatePanel(const std::string& path, const std::string& name, bool isScene);
  // Closes the panel of path: ordinary panels at once; a scene panel at once when another scene
  // panel is registered, else when the next scene panel is registered.
  void OnDestroy(const std::string& path);
  void OnRequestResource(const std::string&, engine::AssetBundle*, const std::string&) {}

  void AddPanel(const std::string& path, engine::GameObject* go, bool isScene);
  void DestroywaitPanel();
  void DestroyPanel(const std::string& path);

  const std::map<std::string, PanelVo>& panelDic() const { return panelDic_; }
  const std::vector<PanelVo>& waitDestroyPanel() const { return waitDestroyPanel_; }

 private:
  engine::Ref<engine::GameObject> parent_;
  std::map<std::string, PanelVo> panelDic_;
  std::vector<PanelVo> waitDestroyPanel_;
  static inline std::unique_ptr<PanelManager> instance_;
};
