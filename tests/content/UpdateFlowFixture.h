// The hot-update flow's test set-up: nginx serving the published sample and the hot-update record
// that says where the content is, the library configured without a download URL (the record gives
// it), the flow's statics reset around each test.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "client/base/AppConst.h"
#include "client/base/AppData.h"
#include "client/base/PokerConst.h"
#include "client/base/TaskRunner.h"
#include "client/content/UpdateManager.h"
#include "client/content/VersionManager.h"
#include "tests/content/DownloadFixture.h"

namespace contenttest {

class UpdateFlowFixture : public DownloadFixture {
 protected:
  static constexpr const char* kUpdateRecordPath = "version/upgrade/client_update_config";

  void SetUp() override {
    DownloadFixture::SetUp();
    ASSERT_TRUE(StartNginx()) << nginx.lastError();
    LocalHotfix::isLocalHotfix = false;
    PokerConst::HotUpdateURLProtocol = "http";
    PokerConst::HotUpdateURLHost = "127.0.0.1:" + std::to_string(nginx.port());
    auto s = Settings();
    s.downloadUrl.clear();  // the record says where the content is
    bundlekit::Library::Get().Configure(s);
    VersionManager::callBackToLua = [](const auto&) {};
    UpdateManager::Reset();
    UpdateManager::openNetworkDetection = [](bool) {};
  }
  void TearDown() override {
    UpdateManager::Reset();
    AppData::HotUpdateData.reset();
    DownloadFixture::TearDown();
  }
  // The record the endpoint answers with; the channel data holds app 1.2.3 and revision 7.
  // An empty vdic: the content is on this nginx.
  void Serve(const std::string& version, const std::string& minVersion, int svn, int minSvn,
             const std::string& downloadUrl, const std::string& vdic = {}) {
    nlohmann::json j{{"MinVersion", minVersion}, {"Version", version},         {"MinSvnVersion", minSvn},
                     {"SvnVersion", svn},        {"DownLoadURL", downloadUrl}, {"ServerURL", nginx.Url("/")},
                     {"BDicPath", "cdn"},        {"VDic", vdic.empty() ? nginx.Url("/cdn") : vdic}};
    nginx.root().Write(kUpdateRecordPath, j.dump());
  }
  engine::TaskHandle StartFlow() {
    return Brennic::TaskRunner::AddTask(UpdateManager::getInstance().HotUpdateHandle([this] { ++finished; }));
  }

  int finished = 0;
};

}  // namespace contenttest
