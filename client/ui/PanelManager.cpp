/*
 * Keeps one registered instance per template path and decides when closed ones are destroyed.
 * CreatePanel reuses a live instance or makes one and registers it through AddPanel. OnDestroy
 * removes a panel at once or queues the last scene panel, and AddPanel empties that queue when it
 * registers a new scene panel.
 */
#include "client/ui/PanelManager.h"

#include <stdexcept>

#include "client/ui/IMO.h"
#include "client/content/ResourceManager.h"
#include "engine/assets/Template.h"
#include "engine/core/Transform.h"

PanelManager& PanelManager::getInstance() {
  if (!instance_) instance_ = std::make_unique<PanelManager>();
  return *instance_;
}

void PanelManager::OnRelease() { instance_.reset(); }

engine::GameObject* PanelManager::Parent() {
  if (!parent_) parent_ = IMO::UIRoot();
  return parent_.get();
}

engine::GameObject* PanelManager::CreatePanel(const std::string& path, const std::string& name, bool isScene) {
  if (auto it = panelDic_.find(path); it != panelDic_.end()) {
    if (engine::GameObject* go = it->second.panelGo.get()) {
      go->SetActive(true);
      return go;
    }
    panelDic_.erase(it);  // destroyed behind the registry's back: make it anew
  }
  auto tpl = Brennic::ResourceManager::getInstance().Load(path);
  if (!tpl) throw std::runtime_error("PanelManager.CreatePanel: no template at " + path);
  engine::GameObject* parent = Parent();
  engine::GameObject* go = engine::Instantiate(*tpl, parent ? parent->transform() : nullptr);
  if (!go) throw std::runtime_error("PanelManager.CreatePanel: the template at " + path + " could not be made");
  go->set_name(name);
  go->transform()->set_localPosition({0, 0, 0});
  go->transform()->set_localScale({1, 1, 1});
  go->SetActive(false);
  go->SetActive(true);
  // Registration comes last, after the checks that throw. For a scene panel it also destroys the
  // waiting one, so the old screen goes only once the new one is active.
  AddPanel(path, go, isScene);
  return go;
}

void PanelManager::AddPanel(const std::string& path, engine::GameObject* go, bool isScene) {
  if (panelDic_.count(path)) return;
  PanelVo vo;
  vo.id = path;
  vo.panelGo = go;
  vo.isScene = isScene;
  panelDic_.emplace(path, std::move(vo));
  if (isScene) DestroywaitPanel();
}

void PanelManager::OnDestroy(const std::string& path) {
  auto it = panelDic_.find(path);
  if (it == panelDic_.end()) return;
  if (!it->second.isScene) {
    DestroyPanel(path);
    return;
  }
  // With scene panels A and B registered, closing A finds B and destroys A at once. The return
  // must follow directly, because DestroyPanel erases from the map being walked. With A alone, A
  // is queued and stays registered.
  for (auto& [key, vo] : panelDic_) {
    if (vo.isScene && key != path) {
      DestroyPanel(path);
      return;
    }
  }
  for (auto& waiting : waitDestroyPanel_)
    if (waiting.id == path) return;  // already waiting
  waitDestroyPanel_.push_back(it->second);
}

void PanelManager::DestroywaitPanel() {
  // Moving the list out first keeps the loop independent of the member, which may be filled again
  // meanwhile.
  auto waiting = std::move(waitDestroyPanel_);
  waitDestroyPanel_.clear();
  for (auto& vo : waiting) DestroyPanel(vo.id);
}

void PanelManager::DestroyPanel(const std::string& path) {
  auto it = panelDic_.find(path);
  if (it == panelDic_.end()) return;
  if (engine::GameObject* go = it->second.panelGo.get()) engine::Destroy(go);
  panelDic_.erase(it);
}
