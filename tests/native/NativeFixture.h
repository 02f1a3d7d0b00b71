// A small world for the native bridge: the manual clock, an app on "Android" with its data folder
// in a temporary directory, the desktop's plugin classes, every stand-in fresh, and the script
// host's real NativeModule in the host's registry with the script ids a test registers. What the
// scripts would hear is recorded: (script id, the one argument as text or the image).
#pragma once
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/base/HostServices.h"
#include "client/native/FBToolKit.h"
#include "client/native/SDKBase.h"
#include "client/native/SDKMgr.h"
#include "client/scripthost/NativeModule.h"
#include "engine/core/Application.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/native/DesktopPlugins.h"
#include "engine/native/Device.h"
#include "engine/native/Java.h"
#include "engine/services/Services.h"
#include "engine/services/SocialSdk.h"

namespace nativetest {

namespace fs = std::filesystem;

// The host's module registry with at most the native module in it.
class Registry final : public Brennic::IGameModuleManager {
 public:
  bool AddModule(std::unique_ptr<Brennic::IGameModule> m) override {
    if (module) return false;
    module = std::move(m);
    return true;
  }
  void RemoveModule(const std::string&) override { module.reset(); }
  void RemoveAllModules() override { module.reset(); }
  Brennic::IGameModule* FindModule(const std::string& name) const override {
    return module && module->Name() == name ? module.get() : nullptr;
  }
  bool HasModule(const std::string& name) const override { return FindModule(name) != nullptr; }
  int ModuleCount() const override { return module ? 1 : 0; }
  std::unique_ptr<Brennic::IGameModule> module;
};

struct Heard {
  std::string id;
  std::string text;               // the message text ("" for an image)
  engine::Texture* image = nullptr;
};

class NativeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    engine::Time::UseManualClock(1.0 / 30);
    root = fs::temp_directory_path() /
           ("native-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "data");
    engine::ApplicationConfig cfg;
    cfg.dataPath = (root / "app").string();
    cfg.persistentDataPath = (root / "data").string();
    cfg.temporaryCachePath = (root / "cache").string();
    cfg.platform = engine::RuntimePlatform::Android;
    cfg.identifier = "local.test.game";
    engine::Application::Configure(cfg);
    engine::native::Java::Reset();
    engine::native::DesktopPlugins::Reset();
    engine::native::DesktopPlugins::Install();
    engine::native::UrlOpener::Reset();
    engine::services::ServiceJournal::Clear();
    engine::services::SocialSdk::Reset();
    engine::services::AdNetwork::Reset();
    engine::services::PlatformSignIn::Reset();
    FBToolKit::Reset();
    SDKUtils::Reset();
    SDKMgr::ClearEarlyMessages();
    Brennic::HostServices::Reset();
    Brennic::HostServices::modules = &registry;
    handle = NativeModule::CallBackNotify.Add([this](const std::string& id, const std::vector<std::any>& args) {
      Heard h{id, "", nullptr};
      if (args.size() == 1) {
        if (auto* s = std::any_cast<std::string>(&args[0])) h.text = *s;
        if (auto* t = std::any_cast<engine::Texture*>(&args[0])) h.image = *t;
      } else {
        h.text = "<" + std::to_string(args.size()) + " arguments>";
      }
      heard.push_back(h);
    });
  }
  void TearDown() override {
    NativeModule::CallBackNotify.RemoveHandle(handle);
    Brennic::HostServices::Reset();
    registry.module.reset();
    SDKMgr::ClearEarlyMessages();
    FBToolKit::Reset();
    SDKUtils::Reset();
    engine::Player::ResetWorld();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Adds the native module and registers script id "s:<name>" for each event name.
  NativeModule* AddModule(const std::vector<std::string>& events) {
    if (!registry.module) registry.AddModule(std::make_unique<NativeModule>());
    auto* m = static_cast<NativeModule*>(registry.module.get());
    for (const auto& e : events) m->RegisterOperationType(e, "s:" + e);
    return m;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& h : heard) out.push_back(h.text);
    return out;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Player::RunFrame();
  }
  // Runs frames until `done` holds (bounded by frames and real time: web answers come from
  // the I/O thread).
  template <class F>
  bool FramesUntil(F done, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (int i = 0; i < 100000 && !done() && std::chrono::steady_clock::now() < end; ++i) {
      engine::Player::RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  fs::path root;
  Registry registry;
  std::vector<Heard> heard;
  std::uint64_t handle = 0;
};

}  // namespace nativetest
