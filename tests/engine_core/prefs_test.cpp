/*
 * Exercises a store of typed values kept in one JSON file. The store is static, so the fixture
 * resets it around each test and gives each a folder of its own. Reset followed by Load of the
 * same path stands in for a restart: what comes back was read from disk. Damage is simulated by
 * writing the file by hand before Load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("prefs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a killed run with the same process id may have left, since an old store would
    // change what Load finds.
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = (dir / "prefs.json").string();
    Prefs::Reset();
  }
  void TearDown() override {
    Prefs::Reset();
    fs::remove_all(dir);
  }
  fs::path dir;
  std::string file;
};

TEST_F(PrefsTest, TypedValuesSurviveARestart) {
  // There is no file yet, and Load must still succeed: a first start is not a failure.
  ASSERT_TRUE(Prefs::Load(file));
  Prefs::SetInt("i", -7);
  Prefs::SetFloat("f", 2.5f);
  Prefs::SetString("s", "olá\n\"quoted\"");
  ASSERT_TRUE(Prefs::Save());
  Prefs::Reset();
  ASSERT_TRUE(Prefs::Load(file));
  EXPECT_EQ(Prefs::GetInt("i"), -7);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("f"), 2.5f);
  EXPECT_EQ(Prefs::GetString("s"), "olá\n\"quoted\"");
  EXPECT_EQ(Prefs::GetInt("s", 42), 42) << "a key of another type reads as the default";
  EXPECT_EQ(Prefs::GetString("missing", "d"), "d");
  Prefs::DeleteKey("i");
  EXPECT_FALSE(Prefs::HasKey("i"));
}

TEST_F(PrefsTest, ATornWriteKeepsThePreviousStore) {
  ASSERT_TRUE(Prefs::Load(file));
  Prefs::SetInt("coins", 100);
  ASSERT_TRUE(Prefs::Save());
  // A save that died between writing the temporary file and the rename leaves half a file beside it.
  std::ofstream(file + ".tmp") << "{\"format\":1,\"values\":{\"coins\":{\"int\":999";
  Prefs::Reset();
  ASSERT_TRUE(Prefs::Load(file));
  EXPECT_EQ(Prefs::GetInt("coins"), 100);
  Prefs::SetInt("coins", 5);
  // Saving goes through the same temporary name, so the half-written leftover is replaced and then
  // renamed away.
  ASSERT_TRUE(Prefs::Save());
  EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST_F(PrefsTest, ADamagedStoreIsSetAsideNotLost) {
  std::ofstream(file) << "not json at all";
  LogCapture log;
  // Load answers false but leaves an empty store behind, and the unreadable file now sits under
  // the ".bad" name.
  EXPECT_FALSE(Prefs::Load(file));
  EXPECT_TRUE(fs::exists(file + ".bad"));
  EXPECT_TRUE(log.Contains("damaged"));
  EXPECT_FALSE(Prefs::HasKey("anything"));
}

// A second damage must not overwrite the first one's copy: each is kept under its own name, the
// newest as ".bad", the older ones numbered, up to the kept number.
TEST_F(PrefsTest, EachDamagedStoreIsKeptUnderItsOwnName) {
  // Two more than are kept, so the oldest have to drop out. With N kept, ".bad" holds damage N +
  // 2, ".bad.1" holds N + 1, and the last, ".bad." with N - 1, holds 3; damages 1 and 2 are gone.
  const int damages = Prefs::kKeptDamaged + 2;
  for (int i = 1; i <= damages; ++i) {
    std::ofstream(file) << "damage " << i;
    EXPECT_FALSE(Prefs::Load(file));
    EXPECT_FALSE(fs::exists(file));
  }
  auto text = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(text(file + ".bad"), "damage " + std::to_string(damages));
  for (int n = 1; n < Prefs::kKeptDamaged; ++n)
    EXPECT_EQ(text(file + ".bad." + std::to_string(n)), "damage " + std::to_string(damages - n)) << n;
  EXPECT_FALSE(fs::exists(file + ".bad." + std::to_string(Prefs::kKeptDamaged))) << "only the newest are kept";
}

TEST_F(PrefsTest, SaveFailureIsReported) {
  ASSERT_TRUE(Prefs::Load((dir / "sub" / "prefs.json").string()));
  // Taking the folder away after Load and putting a plain file in its place makes the path
  // impossible to create, which holds even for a user whom file permissions would not stop.
  fs::remove_all(dir);
  std::ofstream(dir.string());  // a file where the folder should be
  LogCapture log;
  Prefs::SetInt("x", 1);
  EXPECT_FALSE(Prefs::Save());
  EXPECT_TRUE(log.Contains("couldn't save"));
  fs::remove(dir);
}

}  // namespace
