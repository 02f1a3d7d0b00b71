// Signed content through the real player: the operator makes a key and signs with the publish
// tool, nginx serves the result, the app package holds the public key. With its key the player
// installs the content and the scripts run; a package holding another key refuses the version
// list, logs the file and the reason, shows the failed start's dialog and runs no script; a
// package without keys runs it as before, with a warning in a release build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/NginxServer.h"
#include "tests/support/PlayerRun.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kPublish = PC_BINARY_DIR "/tools/publish/publish";
const std::string kPlayer = PC_BINARY_DIR "/app/pokerclient";

class SignedPlayerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    content_.Write("Assets/Scripts_lua/Main.lua", R"(LuaAPI = LuaAPI or {}
function Main()
  Logger.Log("[signed] Main: " .. VersionManager.LoadTextAsset("Assets/Scripts_lua/Note.txt"))
  engine.Application.Quit()
end
function LuaAPI.GameUpdate() end
)");
    content_.Write("Assets/Scripts_lua/Note.txt", "published by the operator");
    content_.Write("Assets/Arts/Config/Runtime/GroupInfoConfig.asset",
                   R"({"allGroup": [{"GroupName": "Main", "IsAutoDownload": true,
                        "Paths": ["Assets/Scripts_lua/", "Assets/Arts/Config/"]}],
                      "preloadGroup": ["Main"], "preloadAsset": [], "isCompletePkg": false})");
    operatorKey_ = KeyGen(keys_ / "operator");
    otherKey_ = KeyGen(keys_ / "other");
    ASSERT_EQ(operatorKey_.size(), 64u);
    ASSERT_EQ(otherKey_.size(), 64u);
    const std::string www = nginx_.root().path();
    ASSERT_TRUE(nginx_.Start("    location ~ ^/hotupdate/[^/]+/Bundles/(?:[^/]+/)?(Android/.+)$ {\n"
                             "      alias " + www + "/hotupdate/$1;\n    }\n"))
        << nginx_.lastError();
    player_ = nlohmann::json::parse(testsupport::ReadFile(PC_SOURCE_DIR "/package/player.json"));
    const std::string app = player_.value("version", std::string("1.0.0")), base = nginx_.Url("");
    auto r = testsupport::RunPlayer("/bin/sh", {"-c", "'" + kPublish + "' '" + content_.path() + "' '" + www +
                                                          "/hotupdate' --version 3 --app-version " + app +
                                                          " --base-url " + base + "/hotupdate/ --server-url " + base +
                                                          "/ --bundle-path hotupdate --sign '" +
                                                          (keys_ / "operator/content-signing.key") + "'"});
    ASSERT_EQ(r.exit, 0) << r.output;
    ASSERT_TRUE(fs::exists(www + "/hotupdate/Android/versions.json.sig"));
  }
  std::string KeyGen(const std::string& dir) {
    auto r = testsupport::RunPlayer(kPublish, {"keygen", dir});
    EXPECT_EQ(r.exit, 0) << r.output;
    return r.output.substr(0, r.output.find('\n'));
  }
  // The built-in package with the local hot-fix switch at nginx and these keys.
  std::string Package(const std::string& name, const std::vector<std::string>& keys, bool debugMode = true) {
    fs::path dir = fs::path(apps_.path()) / name;
    fs::copy(PC_SOURCE_DIR "/package", dir, fs::copy_options::recursive);
    auto player = player_;
    player["localHotfix"]["enabled"] = true;
    player["localHotfix"]["host"] = "127.0.0.1:" + std::to_string(nginx_.port());
    player["localHotfix"]["path"] = "hotupdate";
    player["contentPublicKeys"] = keys;
    player["debugMode"] = debugMode;
    std::ofstream((dir / "player.json").string(), std::ios::trunc) << player.dump(2);
    return dir.string();
  }
  testsupport::PlayerOutcome Run(const std::string& app, const std::string& data) {
    return testsupport::RunPlayer(kPlayer, {"--app", app, "--data", apps_ / data, "--auto-dialog", "confirm",
                                            "--seconds", "20"});
  }

  testsupport::TempDir content_{"pc-signed-content"}, keys_{"pc-signed-keys"}, apps_{"pc-signed-apps"};
  testsupport::NginxServer nginx_;
  nlohmann::json player_;
  std::string operatorKey_, otherKey_;
};

TEST_F(SignedPlayerRun, ThePlayerRunsContentSignedByItsKeyAndRefusesAnotherKeysContent) {
  auto good = Run(Package("good", {otherKey_, operatorKey_}), "good-data");
  EXPECT_EQ(good.exit, 0) << good.output;
  EXPECT_TRUE(good.Has("[signed] Main: published by the operator")) << good.output;

  auto refused = Run(Package("refused", {otherKey_}), "refused-data");
  EXPECT_EQ(refused.exit, 3) << refused.output;
  EXPECT_FALSE(refused.Has("[signed] Main:")) << refused.output;
  EXPECT_TRUE(refused.Has("versions.json: refused: signed by key ")) << refused.output;
  EXPECT_TRUE(refused.Has("which is not one of the player's keys")) << refused.output;
  EXPECT_TRUE(refused.Has("Failed initialization! Code:9")) << refused.output;
  EXPECT_FALSE(fs::exists(apps_ / "refused-data/Bundles/Android/files")) << "nothing of that version is installed";

  // No key: as before (the signature is not asked for), with a warning at start in a release build.
  auto unchecked = Run(Package("unchecked", {}, false), "unchecked-data");
  EXPECT_EQ(unchecked.exit, 0) << unchecked.output;
  EXPECT_TRUE(unchecked.Has("[signed] Main: published by the operator")) << unchecked.output;
  EXPECT_TRUE(unchecked.Has("player.json sets no contentPublicKeys")) << unchecked.output;
  EXPECT_FALSE(good.Has("player.json sets no contentPublicKeys")) << good.output;
}

}  // namespace
