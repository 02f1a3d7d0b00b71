// The download groups' manager through scripts, against published content served by nginx on
// loopback: group queries, the download data file, sizes and progress told to script handlers,
// the preload size record.
#include <gtest/gtest.h>

#include <string>

#include "bundlekit/Library.h"
#include "client/content/VersionManager.h"
#include "client/host/HostSetup.h"
#include "client/scripthost/LuaGameObjectBridge.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "tests/binding/ScriptRig.h"
#include "tests/content/DownloadFixture.h"

namespace {

using VM = VersionManager;

class Versions : public contenttest::DownloadFixture {
 protected:
  void SetUp() override {
    DownloadFixture::SetUp();
    engine::ui::RegisterComponents();
    RegisterHostComponents();
    content.Write(VM::GroupConfigPath, contenttest::kGroupConfig);
    content.Write("Assets/Slots/Gems/reel.txt", std::string(4000, 'g'));
    ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "2"}));
    ASSERT_TRUE(StartNginx()) << nginx.lastError();
    // The host brings the manager up and its lists current, as at boot.
    bundlekit::Library::Get().Configure(Settings());
    vm = engine::GameObject::Create("VersionManager")->AddComponent<VM>();
    ASSERT_TRUE(RunTask(vm->Init()));
    ASSERT_TRUE(RunTask(vm->CheckUpdateVersion()));
    ASSERT_TRUE(RunTask(vm->CheckUpdateGroupConfig()));
    VM::InitDownloadStatus();
    ASSERT_TRUE(rig.Start());
  }
  void TearDown() override {
    rig.Stop();
    DownloadFixture::TearDown();
  }
  bool RunTask(engine::Task task) {
    auto h = vm->StartTask(std::move(task));
    return PumpUntil([&] { return h.done(); });
  }

  VM* vm = nullptr;
  bindingtest::ScriptRig rig;
};

TEST_F(Versions, ScriptsQueryGroupsAndHearSizesAndProgress) {
  EXPECT_EQ(rig.Run("Paths.VersionQueries"), "");
  ASSERT_TRUE(PumpUntil([&] { return !rig.Run("Paths.VersionSizes").empty(); }));
  // Gems is not downloaded yet (progress -1); the preload set is Base's bundles and the reel's.
  EXPECT_EQ(rig.Run("Paths.VersionSizes"), "gems true progress -1 preload true of true in 3 files");
}

}  // namespace
