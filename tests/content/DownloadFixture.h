// The host's test folders, a sample published by the publish tool and served by nginx on
// loopback, the bundle library configured on the app's download folder, a forced online network,
// and a recorder of the host's progress lines.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bundlekit/Library.h"
#include "client/content/LoadManager.h"
#include "client/content/VersionManager.h"
#include "client/base/Util.h"
#include "client/localization/MultiLanguageUtil.h"
#include "engine/net/Reachability.h"
#include "tests/bundlekit/BundleTest.h"
#include "tests/host/HostFixture.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"

namespace contenttest {

// A group configuration over the sample content: two groups downloaded on demand, one at once, one
// that holds nothing; Base and one asset preloaded.
inline constexpr const char* kGroupConfig = R"({"allGroup": [
    {"GroupName": "Base", "IsAutoDownload": false, "Paths": ["Assets/Scripts_lua/", "Assets/Arts/"]},
    {"GroupName": "Fruit", "IsAutoDownload": true, "Paths": ["Assets/Slots/Fruit/"]},
    {"GroupName": "Gems", "IsAutoDownload": false, "Paths": ["Assets/Slots/Gems/"]},
    {"GroupName": "Empty", "IsAutoDownload": true, "Paths": ["Assets/Nothing/"]}],
  "preloadGroup": ["Base"], "preloadAsset": ["Assets/Slots/Gems/reel.txt"], "isCompletePkg": false})";

struct ProgressLine {
  std::string info;
  float progress;
  bool isDownload;
  std::string sizeStr, speedStr;
};

class DownloadFixture : public hosttest::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    engine::net::Reachability::Install();
    engine::net::Reachability::Force(engine::net::ReachabilitySetting::LocalNetwork);
    WriteTexts();
    bundletest::WriteSampleContent(content);
    ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "1"}));
    PokerClient::updateProgress.Add([this](const std::string& info, float p, bool d, const std::string& size,
                                           const std::string& speed) { lines.push_back({info, p, d, size, speed}); });
  }
  void TearDown() override {
    bundlekit::Downloader::Get().Reset();
    bundlekit::Library::Get().Configure({});
    LoadManager::getInstance().OnRelease();
    VersionManager::ResetStatics();
    engine::net::Reachability::Force(engine::net::ReachabilitySetting::Automatic);
    HostFixture::TearDown();
  }

  // The host texts in English, so dialogs and status lines carry real words.
  void WriteTexts() {
    std::string dir = Orrinet::Util::LanguageDirectory();
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "SupportLanguage.txt") << R"({"common": "en"})";
    std::ofstream out(dir + "CSLocalizable_EN.txt");
    const std::pair<const char*, const char*> texts[] = {
        {"CheckingVersion", "Checking version"}, {"Updating", "Updating"},   {"Retry", "Retry"},
        {"NetWorkError", "Network error"},       {"UpgradeError", "Update failed"},
        {"UpgradeTips", "Download {0}MB?"},      {"Update", "Update"},       {"ExitGame", "Exit"},
        {"Skip", "Skip"},                        {"NewVersionApp", "A new version"},
        {"GoDownLoad", "Download"},              {"DownLoadTips", "Use mobile data?"},
        {"UseFlow", "Use data"}};
    for (auto& [k, v] : texts) out << k << " = \"" << v << "\"\n";
    MultiLanguageUtil::ClearCaches();
  }
  std::string cdn() const { return nginx.root() / "cdn"; }
  bool StartNginx(const std::string& extra = {}) {
    accessLog = (root / "access.log").string();
    return nginx.Start("access_log " + accessLog + ";\n" + extra);
  }
  bundlekit::Settings Settings() const {
    bundlekit::Settings s;
    s.downloadUrl = nginx.Url("/cdn");
    s.dataPath = (root / "data/Bundles").string();
    s.platform = "Android";
    s.logging = false;
    return s;
  }
  // Configures the library and brings its lists to the published version.
  void ConfigureAndUpdate() {
    auto& lib = bundlekit::Library::Get();
    lib.Configure(Settings());
    auto check = lib.CheckVersion();
    ASSERT_TRUE(PumpUntil([&] { return check->isDone(); }));
    ASSERT_TRUE(check->ok()) << check->error();
    if (check->bytesToDownload() == 0) return;
    auto t = check->StartTransfer();
    ASSERT_TRUE(PumpUntil([&] { return t->isDone(); }));
    ASSERT_EQ(t->status(), bundlekit::TransferStatus::Success) << t->error();
  }
  // Path on the server of a published bundle ("slots/fruit.zip").
  std::string BundleOnServer(const std::string& bundle) const {
    namespace fs = std::filesystem;
    for (auto& e : fs::recursive_directory_iterator(cdn() + "/Android/bundles")) {
      std::string rel = fs::relative(e.path(), cdn() + "/Android/bundles").string();
      if (rel.rfind(bundle + "@", 0) == 0) return e.path().string();
    }
    return {};
  }
  // Frames until done() holds, bounded by count and wall time.
  bool PumpUntil(const std::function<bool()>& done, int maxFrames = 20000,
                 std::chrono::milliseconds bound = std::chrono::seconds(15)) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (int i = 0; !done(); ++i) {
      if (i >= maxFrames || std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }
  std::shared_ptr<TipsData> Dialog() const { return TipsManager::Instance()->Current(); }

  testsupport::TempDir content{"pc-content"};
  testsupport::NginxServer nginx;
  std::string accessLog;
  std::vector<ProgressLine> lines;
};

}  // namespace contenttest
