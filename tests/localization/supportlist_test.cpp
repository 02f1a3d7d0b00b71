// The language support list when there is no app key to pick a member with: no channel record at
// all, or an app name of blanks only. The "common" list answers then, never a member of another
// app or one keyed by the empty text; without a "common" member the list is empty, with a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../host/HostFixture.h"
#include "client/base/Util.h"
#include "client/localization/MultiLanguageUtil.h"
#include "engine/core/Log.h"

namespace {

class SupportListTest : public hosttest::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    MultiLanguageUtil::ClearCaches();
    MultiLanguageUtil::deviceLanguage = [] { return std::string("pt"); };
    std::filesystem::create_directories(Orrinet::Util::LanguageDirectory());
  }
  void TearDown() override {
    MultiLanguageUtil::ClearCaches();
    MultiLanguageUtil::deviceLanguage = nullptr;
    HostFixture::TearDown();
  }
  void WriteSupport(const std::string& text) {
    std::ofstream(Orrinet::Util::LanguageDirectory() + "SupportLanguage.txt", std::ios::binary) << text;
  }
  // The channel record as shipped: absent, or one with this app name.
  void Channel(const char* appName) {
    auto path = root / "app/Resources/Data/Channel.txt";
    if (appName) {
      std::ofstream(path) << R"({"ChannelID":"2001","Version":"1.2.3","Svn":7,"AppName":")" << appName << R"("})";
    } else {
      std::filesystem::remove(path);
    }
    AppData::SetChannelData(nullptr);
  }
};

TEST_F(SupportListTest, WithoutAnAppKeyTheCommonListAnswers) {
  const char* file = R"({"common":"en,pt","mygame":"es","":"fr"})";
  struct Case {
    const char* name;
    const char* appName;  // nullptr: no channel record
  } cases[] = {{"no channel record", nullptr}, {"app name of blanks", " \\t "}};  // a blank, a tab, a blank
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Channel(c.appName);
    WriteSupport(file);
    ASSERT_EQ(AppData::ChannelData() == nullptr, c.appName == nullptr);
    EXPECT_EQ(MultiLanguageUtil::GetSupportLanguage(), (std::vector<std::string>{"en", "pt"}));
    // The player's language comes from that list: the device's pt is supported.
    engine::Prefs::DeleteAll();
    EXPECT_EQ(MultiLanguageUtil::GetPlayerLanguageShort(), "pt");
    EXPECT_EQ(engine::Prefs::GetString(MultiLanguageUtil::SELECT_LANGUAGE_KEY, ""), "pt");

    // Only other apps' members: no list, a warning, and English for the player.
    WriteSupport(R"({"mygame":"es","":"fr"})");
    engine::LogCapture log;
    EXPECT_TRUE(MultiLanguageUtil::GetSupportLanguage().empty());
    EXPECT_TRUE(log.Has(engine::LogType::Warning, "the support list has no member \"common\"")) << log.All();
    engine::Prefs::DeleteAll();
    EXPECT_EQ(MultiLanguageUtil::GetPlayerLanguageShort(), "en");
  }
}

}  // namespace
