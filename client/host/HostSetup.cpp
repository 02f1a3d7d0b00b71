#include "client/host/HostSetup.h"

#include <optional>

#include "bundlekit/Library.h"
#include "client/content/GameObjectPool.h"
#include "client/content/VersionManager.h"
#include "client/host/AppRunState.h"
#include "client/host/PokerClient.h"
#include "client/host/Util.h"
#include "client/scripthost/ScriptAssets.h"
#include "engine/core/Application.h"
#include "client/host/StartGame.h"
#include "client/localization/MultiLanguageChildUtil.h"
#include "client/localization/MultiLanguageUtil.h"
#include "client/net/http/NetWorkDetectionView.h"
#include "client/ui/LoadingView.h"
#include "client/ui/TipsManager.h"
#include "engine/anim/RealTimeAnimation.h"
#include "engine/assets/MediaComponents.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Render.h"

void RegisterHostComponents() {
  engine::anim::RegisterComponents();
  engine::RegisterMediaComponents();
  engine::render::RegisterComponents();
  engine::RegisterPhysicsComponents();
  PokerClient::RegisterType();
  StartGame::RegisterType();
  GameObjectPool::RegisterType();
  VersionManager::RegisterType();
  TipsView::RegisterType();
  LoadingView::RegisterType();
  Brennic::Net::NetWorkDetectionView::RegisterType();
  MultiLanguageChildUtil::RegisterType();
}

bool HostHitFatalError() { return PokerClient::fatalErrorShown; }

void ConfigureContentLibrary(const std::string& developmentDir) {
  bundlekit::Settings s = bundlekit::Library::Get().settings();
  s.dataPath = engine::Application::persistentDataPath() + "/Bundles";
  s.shippedPath = Orrinet::Util::StreamingBundleDirectory();
  s.simulationDir = developmentDir;
  bundlekit::Library::Get().Configure(s);
  // Label files are content: read through the library (installed bundles, or the development folder).
  MultiLanguageUtil::readContentText = [](const std::string& path) -> std::optional<std::string> {
    bundlekit::AssetHandle h = bundlekit::Library::Get().Load(path, bundlekit::AssetType::Text);
    if (!h) return std::nullopt;
    return h->text();
  };
  if (developmentDir.empty()) {
    Brennic::AppRunState::scriptAssets = nullptr;
  } else {
    Brennic::AppRunState::scriptAssets = [dir = developmentDir] {
      return std::make_shared<const ContentFolderScripts>(dir);
    };
  }
}
