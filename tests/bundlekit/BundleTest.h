// Shared pieces of the bundle tests: a content folder published by the real publish tool, the
// library configured on a fresh data folder, and a bounded frame pump on a manual clock.
#pragma once
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bundlekit/Library.h"
#include "bundlekit/Md5.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/media/Texture2D.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace bundletest {

inline const char* kGroupConfigPath = "Assets/Arts/Config/Runtime/GroupInfoConfig.asset";

// Runs a program and waits for it; its exit status (-1 when it could not run).
inline int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string PublishTool() { return std::string(PC_BINARY_DIR) + "/tools/publish/publish"; }

// Publishes `contentDir` into `outDir`; extra options after the two folders.
inline bool Publish(const std::string& contentDir, const std::string& outDir, std::vector<std::string> extra = {}) {
  std::vector<std::string> argv{PublishTool(), contentDir, outDir};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return RunProgram(argv) == 0;
}

// A mono 16-bit WAV file of `frames` silent frames at 8 kHz.
inline std::string SilentWav(std::uint32_t frames) {
  auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::uint32_t bytes = frames * 2;
  return "RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16) +
         "data" + u32(bytes) + std::string(bytes, '\0');
}

// A small game: scripts (group Base), lobby art (Base), two slot themes (Fruit auto, Gems).
inline void WriteSampleContent(const testsupport::TempDir& dir, const std::string& flavour = "v1") {
  dir.Write("Assets/Scripts_lua/Main.lua", "function Main() return '" + flavour + "' end\n");
  dir.Write("Assets/Scripts_lua/UI/Login.lua", "return {}\n");
  dir.Write("Assets/Arts/Lobby/Lobby.tpl.json", R"({"name": "Lobby", "children": [{"name": "Title"}]})");
  dir.Write("Assets/Arts/Lobby/bg.bytes", std::string(40000, 'b') + flavour);
  dir.Write("Assets/Arts/Lobby/icon.png", engine::Texture2D(3, 2).EncodeToPNG());
  dir.Write("Assets/Arts/Lobby/click.wav", SilentWav(800));
  dir.Write(kGroupConfigPath, R"({"allGroup": [
      {"GroupName": "Base", "IsAutoDownload": false, "Paths": ["Assets/Scripts_lua/", "Assets/Arts/"]},
      {"GroupName": "Fruit", "IsAutoDownload": true, "Paths": ["Assets/Slots/Fruit/"]},
      {"GroupName": "Gems", "IsAutoDownload": false, "Paths": ["Assets/Slots/Gems/"]}],
    "preloadGroup": ["Base"], "preloadAsset": [], "isCompletePkg": false})");
  std::string reel;
  for (int i = 0; i < 30000; ++i) reel += static_cast<char>('a' + (i * 7) % 26);
  dir.Write("Assets/Slots/Fruit/reel.txt", reel);
  dir.Write("Assets/Slots/Fruit/paytable.json", R"({"cherry": 5})");
  dir.Write("Assets/Slots/Gems/reel.txt", "gems " + reel);
}

// Every file installed under the data folder matches the MD5 its name carries.
inline void ExpectInstalledFilesVerify(const std::string& platformRoot) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(platformRoot + "/files", ec)) return;
  for (auto& e : fs::recursive_directory_iterator(platformRoot + "/files")) {
    if (!e.is_regular_file()) continue;
    std::string name = e.path().filename().string();
    auto at = name.rfind('@');
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_EQ(bundlekit::Md5::OfFile(e.path().string()).value_or(""), name.substr(at + 1)) << e.path();
  }
}


class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
  }
  void TearDown() override {
    bundlekit::Downloader::Get().Reset();
    bundlekit::Library::Get().Configure({});
    engine::Player::ResetWorld();
  }

  bundlekit::Settings SettingsFor(const std::string& url) const {
    bundlekit::Settings s;
    s.downloadUrl = url;
    s.dataPath = data / "Bundles";
    s.platform = "Android";
    s.logging = false;
    return s;
  }

  void Frame(double dt = 1.0 / 30) {
    clock->Advance(dt);
    engine::Player::RunFrame();
  }
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(15)) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }
  // Runs a check to its end, and its transfer (if it has bytes to fetch).
  bool Update(std::shared_ptr<bundlekit::VersionCheck> check, std::string* error = nullptr) {
    if (!PumpUntil([&] { return check->isDone(); })) return false;
    if (!check->ok()) {
      if (error) *error = check->error();
      return false;
    }
    if (check->bytesToDownload() == 0) return true;
    auto t = check->StartTransfer();
    if (!PumpUntil([&] { return t->isDone(); })) return false;
    if (error) *error = t->error();
    return t->status() == bundlekit::TransferStatus::Success;
  }
  // Downloads groups to the end; the transfer.
  std::shared_ptr<bundlekit::Transfer> DownloadGroups(const std::vector<std::string>& groups) {
    auto& lib = bundlekit::Library::Get();
    auto t = lib.Download(lib.MeasureGroups(groups));
    EXPECT_TRUE(PumpUntil([&] { return t->isDone(); }));
    return t;
  }

  static void ExpectInstalledFilesVerify(const std::string& root) { bundletest::ExpectInstalledFilesVerify(root); }

  testsupport::TempDir data{"pc-bundle-data"};
  std::shared_ptr<engine::ManualClock> clock;
};

}  // namespace bundletest
