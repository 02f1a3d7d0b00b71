// PanelManager: one panel per template path under the UI root; scene panels wait for the next one.
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "UiFixture.h"
#include "client/base/PokerConst.h"
#include "engine/core/Log.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Drives PanelManager with small templates written to disk and checks its two tables: the panels
// registered by path, and the scene panels waiting to be destroyed. An ordinary panel leaves the
// registry as soon as it is closed. A scene panel closed while no other scene panel is registered
// goes on the waiting list and stays visible until the next one is created. The last two tests
// turn to the UI root's cameras and to the shipped templates.
class Panels : public uitest::UiFixture {
 protected:
  // The base SetUp has to run first, because the templates are written below its root folder. They
  // carry an odd position and scale on purpose: a panel found at (0, 0, 0) with scale 1 proves
  // that CreatePanel resets both.
  void SetUp() override {
    UiFixture::SetUp();
    std::filesystem::create_directories(root / "app/Resources/UI/Screens");
    for (const char* name : {"Lobby", "Table", "Shop", "Help"})
      std::ofstream(root / "app/Resources/UI/Screens" / (std::string(name) + ".tpl.json"))
          << R"({"name": ")" << name << R"(", "position": [5, 6, 7], "scale": [2, 2, 2]})";
  }
  // Fetched per call: the fixture's release starts a new registry.
  static PanelManager& pm() { return PanelManager::getInstance(); }
};

TEST_F(Panels, OnePanelPerPathPlacedUnderTheUiRoot) {
  GameObject* lobby = pm().CreatePanel("UI/Screens/Lobby", "LobbyPanel", false);
  ASSERT_TRUE(lobby);
  EXPECT_EQ(lobby->name(), "LobbyPanel");
  ASSERT_TRUE(IMO::UIRoot());
  EXPECT_EQ(lobby->transform()->parent(), IMO::UIRoot()->transform());
  EXPECT_EQ(pm().Parent(), IMO::UIRoot());
  EXPECT_EQ(lobby->transform()->localPosition(), engine::Vector3(0, 0, 0));
  EXPECT_EQ(lobby->transform()->localScale(), engine::Vector3(1, 1, 1));
  EXPECT_TRUE(lobby->activeSelf());

  lobby->SetActive(false);
  // The path alone is the key. For a path already registered, the new name and scene flag are
  // ignored and the existing object is switched on again.
  EXPECT_EQ(pm().CreatePanel("UI/Screens/Lobby", "Other", true), lobby) << "the same object";
  EXPECT_TRUE(lobby->activeSelf()) << "re-activated";
  EXPECT_EQ(lobby->name(), "LobbyPanel");
  EXPECT_FALSE(pm().panelDic().at("UI/Screens/Lobby").isScene) << "the second call's flag has no effect";

  pm().OnDestroy("UI/Screens/Lobby");
  EXPECT_TRUE(lobby->destroyPending()) << "an ordinary panel closes at once";
  EXPECT_TRUE(pm().panelDic().empty());
  // Closing an unknown path must be harmless, both for one closed a moment ago and for one that
  // was never opened.
  pm().OnDestroy("UI/Screens/Lobby");  // unregistered: nothing
  pm().DestroyPanel("UI/Nothing");
}

TEST_F(Panels, TheLastScenePanelStaysUntilTheNextIsRegistered) {
  // Ref handles are held because the objects are asked about after they may have been destroyed.
  Ref<GameObject> lobby = pm().CreatePanel("UI/Screens/Lobby", "Lobby", true);
  Ref<GameObject> help = pm().CreatePanel("UI/Screens/Help", "Help", false);
  pm().OnDestroy("UI/Screens/Lobby");
  // The frame gives a deferred destruction the chance to happen, so that being alive afterwards
  // means none was requested.
  Frame();
  EXPECT_TRUE(Live(lobby)) << "the only scene panel stays on screen";
  EXPECT_TRUE(pm().panelDic().count("UI/Screens/Lobby")) << "and registered";
  EXPECT_EQ(pm().waitDestroyPanel().size(), 1u);

  // Opened again while waiting: returned as it is, still destroyed with the next scene panel.
  EXPECT_EQ(pm().CreatePanel("UI/Screens/Lobby", "Lobby", true), lobby.get());
  // The new panel is registered first and the waiting one is destroyed after it, so the screen is
  // not left without a scene panel in between.
  Ref<GameObject> table = pm().CreatePanel("UI/Screens/Table", "Table", true);
  EXPECT_TRUE(Live(table));
  EXPECT_FALSE(Live(lobby)) << "destroyed right after the next scene panel is registered";
  EXPECT_FALSE(pm().panelDic().count("UI/Screens/Lobby"));
  EXPECT_TRUE(pm().waitDestroyPanel().empty());
  EXPECT_TRUE(Live(help)) << "ordinary panels are not touched";

  // With another scene panel registered a scene panel closes at once.
  Ref<GameObject> shop = pm().CreatePanel("UI/Screens/Shop", "Shop", true);
  // Shop and Table are both registered as scene panels here, so Table need not wait: Shop remains
  // to cover the screen.
  pm().OnDestroy("UI/Screens/Table");
  EXPECT_FALSE(Live(table));
  EXPECT_TRUE(Live(shop));
  // An ordinary panel closes at once whatever scene panels exist.
  pm().OnDestroy("UI/Screens/Help");
  EXPECT_FALSE(Live(help));
}

// A load that throws must leave no entry behind, or a later call for that path would return a
// panel that does not exist.
TEST_F(Panels, FailedLoadThrowsAndReleaseForgetsTheRegistryOnly) {
  EXPECT_THROW(pm().CreatePanel("UI/Screens/Missing", "x", false), std::runtime_error);
  EXPECT_TRUE(pm().panelDic().empty());

  Ref<GameObject> lobby = pm().CreatePanel("UI/Screens/Lobby", "Lobby", true);
  // Release drops the registry object and leaves the panels in the world. The new registry does
  // not know them, so the same path yields a second object beside the first.
  PanelManager::OnRelease();
  PanelManager& fresh = PanelManager::getInstance();
  EXPECT_TRUE(fresh.panelDic().empty());
  EXPECT_TRUE(Live(lobby)) << "panels are not destroyed";
  EXPECT_NE(fresh.CreatePanel("UI/Screens/Lobby", "Lobby", true), lobby.get()) << "a new registry makes a new one";
  // The IMO shortcut must follow the replacement and not hold on to the released instance.
  EXPECT_EQ(&IMO::PanelManager(), &fresh);
}

TEST_F(Panels, TheUiRootCarriesItsCameras) {
  GameObject* uiRoot = IMO::UIRoot();
  ASSERT_TRUE(uiRoot);
  // Each camera is checked against its object name and its place directly under the root. The
  // pairs tie the accessor to the name, for example SceneCamera to "3DCamera".
  for (auto [camera, name] : {std::pair{IMO::guiCamera(), "UICamera"}, std::pair{IMO::ChildCamera(), "ChildCamera"},
                              std::pair{IMO::EFCamera(), "EFCamera"}, std::pair{IMO::SceneCamera(), "3DCamera"}}) {
    ASSERT_TRUE(camera) << name;
    EXPECT_EQ(camera->name(), name);
    EXPECT_EQ(camera->transform()->parent(), uiRoot->transform());
  }
  EXPECT_GT(IMO::pixelSize(), 0.0f);
}

// Loads the real templates and checks the child paths they are expected to have. Renaming a node
// in a template fails here with the screen and the path in the message.
TEST_F(Panels, ShippedScreensLoadCleanlyWithTheirChildPaths) {
  struct Screen {
    std::string path;
    std::vector<const char*> children;
  } screens[] = {
      {PokerConst::LoadingViewPath, {"ContentPanel/Label", "ContentPanel/Progress", "ContentPanel/Version"}},
      {PokerConst::TipsViewPath,
       {"TipsLabel", "Confirm", "Confirm/Label", "Cancel", "Cancel/Label", "MidPos", "Title"}},
      {PokerConst::NetDetectionViewPath,
       {"ContentLabel", "CloseBtn", "Btns", "Btns/Confirm", "Btns/Cancel", "Btns/Skip"}},
      {"UI/Reservation/Prefab/LogErrorWin", {"Scroll/ErrorText", "Btns/Copy", "Btns/Clear", "Btns/Close"}},
  };
  engine::Prefs::SetString("SelectLanguage", "en");  // no support list to read
  std::vector<std::string> complaints;
  // Collects everything above plain log level, so that a warning about an unknown type or field in
  // a template fails the test although the load itself succeeds.
  int token = engine::Log::AddListener([&](engine::LogType type, const std::string& line) {
    if (type != engine::LogType::Log) complaints.push_back(line);
  });
  ASSERT_TRUE(IMO::UIRoot());
  for (auto& screen : screens) {
    GameObject* go = Brennic::ResourceManager::LoadAndInstance(screen.path, "", IMO::UIRoot());
    ASSERT_TRUE(go) << screen.path;
    for (const char* child : screen.children) EXPECT_TRUE(Child(go, child)) << screen.path << " lacks " << child;
  }
  // One frame runs while the listener is still attached, so complaints from the components' first
  // frame are collected too. The listener is then removed, since it refers to the local list.
  Frame();
  engine::Log::RemoveListener(token);
  EXPECT_TRUE(complaints.empty()) << "unknown types or bad fields: " << testing::PrintToString(complaints);
}

}  // namespace
