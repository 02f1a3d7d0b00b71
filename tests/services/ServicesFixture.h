// Fixture of the outside-services tests: one app layout per test program (the cache folder is
// fixed for the process), a fresh world on a manual clock for each case, and a frame pump bounded
// in real time for the work that runs on the web I/O thread.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "client/base/AppData.h"
#include "client/base/Util.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "client/services/ADLocalLog.h"
#include "client/services/GameLogUtil.h"
#include "client/services/SolwenDataTool.h"
#include "client/services/WWWFileUtil.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/assets/Resources.h"
#include "tests/support/TempDir.h"

namespace servicestest {

namespace fs = std::filesystem;

// The process's app folders: data, persistent and cache areas below one temporary folder.
inline const testsupport::TempDir& AppRoot() {
  static testsupport::TempDir* root = [] {
    auto* dir = new testsupport::TempDir("pc-services");
    engine::ApplicationConfig cfg;
    cfg.dataPath = *dir / "app";
    cfg.persistentDataPath = *dir / "data";
    cfg.temporaryCachePath = *dir / "cache";
    cfg.streamingAssetsPath = *dir / "app/StreamingAssets";
    cfg.systemLanguage = "en";
    engine::Application::Configure(cfg);
    fs::create_directories(cfg.persistentDataPath);
    fs::create_directories(cfg.temporaryCachePath);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    return dir;
  }();
  return *root;
}

// gzip -dc as an independent peer: what a collector would read out of a posted body.
inline std::string Gunzip(const std::string& body) {
  testsupport::TempDir dir("pc-gunzip");
  std::string in = dir.Write("body.gz", body);
  std::string cmd = "gzip -dc '" + in + "' > '" + dir / "body" + "'";
  if (std::system(cmd.c_str()) != 0) return "<gzip -d failed>";
  return testsupport::ReadFile(dir / "body");
}

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppRoot();
    engine::Player::ResetWorld();
    clock_ = engine::Time::UseManualClock();
    SolwenDataTool::Release();
    SolwenDataTool::clock = [] { return std::int64_t{1766650000}; };
    WWWFileUtil::Release();
    WWWFileUtil::timeoutSeconds = 30;
    Brennic::Net::KelvoraHttpClient::m_pInstance.reset();
    auto channel = std::make_unique<LocalChannelData>();
    channel->ChannelID = "2001";
    AppData::SetChannelData(std::move(channel));
  }
  void TearDown() override {
    GameLogUtil::CloseLogFile();
    WWWFileUtil::onTextDownload = nullptr;
    WWWFileUtil::onTextureDownload = nullptr;
    Brennic::Net::KelvoraHttpClient::m_pInstance.reset();
    engine::Player::ResetWorld();
  }

  void Frame() {
    clock_->Advance(1.0 / 30);
    engine::Player::RunFrame();
  }
  // Frames until done holds or ten seconds of real time pass.
  bool PumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::shared_ptr<engine::ManualClock> clock_;
  engine::LogCapture log;
};

}  // namespace servicestest
