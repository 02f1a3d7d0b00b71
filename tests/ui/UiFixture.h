// The host's test folders with the shell's screen templates, plus small helpers to look into them.
#pragma once
#include <string>

#include "../host/HostFixture.h"
#include "client/ui/IMO.h"
#include "client/content/ResourceManager.h"
#include "client/ui/PanelManager.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

namespace uitest {

// Clears ResourceManager and IMO around each test, as both are reset through static calls and not
// owned by the fixture. The helpers find objects by a path relative to go.
class UiFixture : public hosttest::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    Brennic::ResourceManager::Reset();
    IMO::OnRelease();
  }
  // Undoes SetUp in reverse: IMO is released before the resources are reset, and the host goes
  // last.
  void TearDown() override {
    IMO::OnRelease();
    Brennic::ResourceManager::Reset();
    HostFixture::TearDown();
  }
  // Null for a null go or an unknown path, so the other helpers need one check.
  static engine::GameObject* Child(engine::GameObject* go, const char* path) {
    engine::Transform* t = go ? go->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
  }
  // A missing label gives a text naming the path, which then shows in the failed comparison.
  static std::string Text(engine::GameObject* go, const char* path) {
    engine::GameObject* c = Child(go, path);
    auto* label = c ? c->GetComponent<engine::ui::Label>() : nullptr;
    return label ? label->text() : "<no label at " + std::string(path) + ">";
  }
  // Also false when the object is missing or an ancestor is inactive.
  static bool Shown(engine::GameObject* go, const char* path) {
    engine::GameObject* c = Child(go, path);
    return c && c->activeInHierarchy();
  }
  // Calls OnClick directly, without pointer input. A failed ASSERT leaves only this helper; the
  // calling test runs on.
  static void Press(engine::GameObject* go, const char* path) {
    engine::GameObject* c = Child(go, path);
    ASSERT_TRUE(c) << path;
    auto* button = c->GetComponent<engine::ui::Button>();
    ASSERT_TRUE(button) << path;
    button->OnClick();
  }
  // Still alive and not about to be destroyed.
  static bool Live(const engine::Ref<engine::GameObject>& go) { return go && !go->destroyPending(); }
};

}  // namespace uitest
