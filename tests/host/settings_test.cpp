/*
 * Checks the client's settings and helper layer against real files under a temporary root: server
 * region, version and speed texts, the hot-update address, JSON key files, hashes, the sealed
 * password, the channel record and dates. Much of that code keeps static state, such as the
 * preference store, the cached channel record and the local-hotfix flag. Tests therefore set up
 * the channel and preferences first, clear a cache before expecting a fresh read, and put switched
 * flags back. Failures are observed through captured log lines, the tips dialog and the service
 * journal as well as through return values.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "HostFixture.h"
#include "client/base/AppConst.h"
#include "client/base/CommonUtils.h"
#include "client/base/DateUtils.h"
#include "client/base/Util.h"
#include "client/content/ResourceManager.h"
#include "engine/core/Log.h"

using namespace engine;
using hosttest::HostFixture;
namespace fs = std::filesystem;

namespace {

class Settings : public HostFixture {};

// Three sources compete for the code. Channels 2001, 2003 and 1003 have a fixed answer; otherwise
// a stored code wins; only then does the system language decide. The fallback differs by channel:
// 2005 gives "es" for "en", while 9999 gives "pt" for "fr".
TEST_F(Settings, ServerCodeByChannelAndLanguage) {
  struct Case {
    const char* channel;
    const char* stored;
    const char* lang;
    const char* expected;
  } cases[] = {
      {"2001", "es", "es", "pt"},  // fixed channel beats the stored code
      {"2003", "", "pt", "es"}, {"1003", "pt", "pt", "es"},
      {"2005", "", "pt", "pt"}, {"2005", "", "en", "es"}, {"1004", "", "pt", "pt"},
      {"9999", "", "es", "es"}, {"9999", "", "fr", "pt"}, {"9999", "es", "pt", "es"},
  };
  for (auto& c : cases) {
    WriteChannel(c.channel, "");
    // Clears the code left by the previous row, so it has to run before this row's own code is
    // stored.
    engine::Prefs::DeleteAll();
    if (*c.stored) PersistentDataMgr::SetString("ServerCode", c.stored);
    Application::set_systemLanguage(c.lang);
    EXPECT_EQ(PokerConst::GetServerCode(), c.expected) << c.channel << "/" << c.stored << "/" << c.lang;
  }
}

TEST_F(Settings, TheFirstRegionOfAnInstallSticks) {
  WriteChannel("2005", "");
  Application::set_systemLanguage("pt");
  // Stores the region derived from the current language. Channel 2005 with "en" and nothing stored
  // would give "es", so the "pt" read after the language change can only come from the store.
  PokerConst::EnsureConfigured();
  EXPECT_EQ(PersistentDataMgr::GetString("ServerCode"), "pt");
  Application::set_systemLanguage("en");
  EXPECT_EQ(PokerConst::GetServerCode(), "pt");
}

TEST_F(Settings, CompareVersionAndSpeedTexts) {
  // Parts compare as numbers, so 1.10 is above 1.9, and absent trailing parts count as zero, so
  // 3.0.0 equals 3. An empty text or a part that is not a number throws instead of counting as
  // zero.
  struct V {
    const char* a;
    const char* b;
    int r;
  } versions[] = {{"1.2", "1.2.0", 0}, {"1.10", "1.9", 1}, {"2", "10", -1}, {"1.0.1", "1", 1}, {"3.0.0", "3", 0}};
  for (auto& v : versions) EXPECT_EQ(CommonUtils::CompareVersion(v.a, v.b), v.r) << v.a << " vs " << v.b;
  EXPECT_THROW(CommonUtils::CompareVersion("1.x", "1.0"), std::invalid_argument);
  EXPECT_THROW(CommonUtils::CompareVersion("", "0"), std::invalid_argument);

  // The first value is megabytes and the second seconds. Below 1 the unit steps down by 1024: 1/2
  // = 0.5 MB becomes 512KB, and 0.0005 MB is 0.512 KB, then 524.288 B, shown as 524B. Decimals are
  // cut, not rounded (2.37 gives 2.3), and a whole number has no ".0".
  struct S {
    double d, t;
    const char* text;
  } speeds[] = {{3, 2, "1.5MB/s"}, {1, 2, "512KB/s"}, {0.0005, 1, "524B/s"}, {2.37, 1, "2.3MB/s"}, {10, 1, "10MB/s"}};
  for (auto& s : speeds) EXPECT_EQ(CommonUtils::TransformNetSpeedStr(s.d, s.t), s.text);
}

TEST_F(Settings, HotUpdateAddressUsesTheOverrideForItsCountThenTheDefault) {
  WriteChannel("2001", "b1");
  // The override is good for two calls. Each HotUpdateInfoUrl call uses one up, so an extra call
  // added before the third expectation would shift the results.
  PersistentDataMgr::SetInt(PokerConst::HotUpdateURLValidCount, 2);
  PersistentDataMgr::SetString(PokerConst::HotUpdateURLProtocolKey, "http");
  PersistentDataMgr::SetString(PokerConst::HotUpdateURLHostKey, "127.0.0.1:9000");
  LogCapture log;
  std::string expectOverride = "http://127.0.0.1:9000/version/upgrade/client_update_config?channel=2001_b1";
  EXPECT_EQ(Orrinet::Util::HotUpdateInfoUrl(), expectOverride);
  EXPECT_EQ(Orrinet::Util::HotUpdateInfoUrl(), expectOverride);
  EXPECT_EQ(Orrinet::Util::HotUpdateInfoUrl(),
            "https://" + PokerConst::HotUpdateURLHost + "/version/upgrade/client_update_config?channel=2001_b1");
  EXPECT_TRUE(log.Has(LogType::Log, "hotUpdateInfoUrl = " + expectOverride));
  // With an empty branch the underscore goes too: "2001", not "2001_".
  WriteChannel("2001", "");
  EXPECT_TRUE(Orrinet::Util::HotUpdateInfoUrl().ends_with("?channel=2001"));
  // The local flag outranks both the override and the default address and leaves out the channel
  // query. It is static, so it is switched off again below for the tests that follow.
  LocalHotfix::isLocalHotfix = true;
  EXPECT_EQ(Orrinet::Util::HotUpdateInfoUrl(), "http://127.0.0.1:8080/hotupdate/HotUpdate.txt");
  LocalHotfix::isLocalHotfix = false;
}

TEST_F(Settings, FileHelpersCreateMissingFilesAndStayInTheDataFolder) {
  // Reading a key from an absent file returns the default and also creates the file along with its
  // folder.
  EXPECT_EQ(CommonUtils::GetByFile("kv/a.json", "k", "def"), "def");
  EXPECT_TRUE(fs::exists(Orrinet::Util::DataPath() + "kv/a.json"));
  CommonUtils::SaveToFile("kv/a.json", "k", "v1");
  CommonUtils::SaveToFile("kv/a.json", "j", "v2");
  EXPECT_EQ(CommonUtils::GetByFile("kv/a.json", "k", "def"), "v1");
  CommonUtils::DelByFile("kv/a.json", "k");
  EXPECT_EQ(CommonUtils::GetByFile("kv/a.json", "k", "def"), "def");
  // Replaces the whole file with this single pair, unlike SaveToFile, which adds to it. That is
  // why "j", which survived the removal of "k", is gone afterwards.
  CommonUtils::SaveKeyFile("kv/a.json", "only", "x");
  EXPECT_EQ(CommonUtils::GetByFile("kv/a.json", "j", "gone"), "gone");
  CommonUtils::SavePlayerInfo("players.json", "42", "nick", "Ana");
  EXPECT_EQ(CommonUtils::GetPlayerInfo("players.json", "42", "nick", "?"), "Ana");
  EXPECT_EQ(CommonUtils::GetPlayerInfo("players.json", "7", "nick", "?"), "?");
  // Valid JSON, but an array has no keys to look up, so the read throws instead of returning the
  // default.
  CommonUtils::SaveFileContent("bad.json", "[1,2]");
  EXPECT_THROW(CommonUtils::GetByFile("bad.json", "k", ""), std::runtime_error);
  // Both ways out of the data folder are refused, a parent step and an absolute path, for reading
  // and for writing.
  EXPECT_THROW(CommonUtils::GetFileContent("../escape.txt"), std::invalid_argument);
  EXPECT_THROW(CommonUtils::SaveFileContent("/tmp/abs.txt", "x"), std::invalid_argument);
}

TEST_F(Settings, HashesAndPaths) {
  // The two functions return the same digest in different letter case, so their results cannot be
  // compared with each other as plain strings.
  EXPECT_EQ(Orrinet::Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(CommonUtils::CreateMD5Hash(""), "D41D8CD98F00B204E9800998ECF8427E");
  std::string file = (root / "data/blob.bin").string();
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the file is hashed.
  std::ofstream(file) << "abc";
  EXPECT_EQ(Orrinet::Util::md5file(file), "900150983cd24fb0d6963f7d28e17f72");
  try {
    Orrinet::Util::md5file(file + ".missing");
    FAIL() << "no error for a missing file";
  } catch (const std::runtime_error& e) {
    // rfind with position 0 tests for a prefix; the rest of the message may vary.
    EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u);
  }
  EXPECT_EQ(Orrinet::Util::DataPath(), (root / "data").string() + "/orrinet/");
  EXPECT_EQ(Orrinet::Util::BundleDirectory(), (root / "data").string() + "/Bundles/");
  EXPECT_EQ(Orrinet::Util::StreamingBundleDirectory(), (root / "app/StreamingAssets").string() + "/android/zip/ab/");
  EXPECT_EQ(Orrinet::Util::GetBundleLocalPathByName("x"), Orrinet::Util::BundleDirectory() + "x.assetbundle");
  // The letter "A" maps to 97, the code of lower-case "a". An unknown name gives -1.
  EXPECT_EQ(CommonUtils::GetKeyCodeNum("A"), 97);
  EXPECT_EQ(CommonUtils::GetKeyCodeNum("Escape"), 27);
  EXPECT_EQ(CommonUtils::GetKeyCodeNum("Nope"), -1);
  // Form-style escaping: a space becomes "+", and the other characters are escaped byte by byte,
  // so the two UTF-8 bytes of "é" give %C3%A9.
  EXPECT_EQ(CommonUtils::EscapeURL("a b&c=d/é"), "a+b%26c%3Dd%2F%C3%A9");
}

TEST_F(Settings, TheRememberedPasswordIsSealedAtRest) {
  // Set before anything is stored, because the prefix becomes part of the key written to the file.
  PersistentDataMgr::Version = "v2_";
  PersistentDataMgr::SetString(PersistentDataMgr::accountKey, "ana@example.com");
  PersistentDataMgr::SetString(PersistentDataMgr::passwordKey, "s3cret pässword");
  PersistentDataMgr::Save();
  std::stringstream stored;
  stored << std::ifstream(root / "data/prefs.json").rdbuf();
  EXPECT_EQ(stored.str().find("s3cret"), std::string::npos) << "the password is never in the store in clear";
  EXPECT_NE(stored.str().find("ana@example.com"), std::string::npos);
  EXPECT_NE(stored.str().find("v2_Password"), std::string::npos) << "the key carries the prefix";

  struct stat st {};
  ASSERT_EQ(::stat(PersistentDataMgr::KeyFile().c_str(), &st), 0);
  // The mask drops the file-type bits from st_mode, leaving the permissions: read and write for
  // the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Loads the store again from disk, so the password read next has gone through the file and been
  // unsealed with the key file.
  engine::Prefs::Reset();
  engine::Prefs::Load((root / "data/prefs.json").string());
  EXPECT_EQ(PersistentDataMgr::GetString(PersistentDataMgr::passwordKey), "s3cret pässword");

  // Without its key the sealed text is useless. The read then falls back to the caller's default
  // and logs the reason instead of throwing.
  fs::remove(PersistentDataMgr::KeyFile());
  LogCapture log;
  EXPECT_EQ(PersistentDataMgr::GetString(PersistentDataMgr::passwordKey, "none"), "none");
  EXPECT_TRUE(log.Contains("cannot be read back"));
}

// A damaged key file must not stop the password from being remembered ever again: it is replaced
// (at start, or at the next seal) and what was sealed under it is dropped, said once.
TEST_F(Settings, ADamagedKeyFileIsReplacedAndTheUnreadablePasswordDropped) {
  // A sound key is 32 bytes long, so the damage covers 3, 33 and 0 bytes.
  struct Case {
    const char* name;
    bool startCheck;  // found at start (SecureKeyFile) or only when the next password is sealed
    std::string damage;
  } cases[] = {{"short at start", true, "abc"},
               {"too long at start", true, std::string(33, 'k')},
               {"short, found when sealing", false, "abc"},
               {"empty, found when sealing", false, ""}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Prefs::DeleteAll();
    // Removes the previous row's key, so that sealing "old secret" creates a new one, which is
    // then overwritten with the damage.
    fs::remove_all(root / "data/keys");
    PersistentDataMgr::SetString(PersistentDataMgr::passwordKey, "old secret");
    ASSERT_EQ(PersistentDataMgr::GetString(PersistentDataMgr::passwordKey), "old secret");
    std::ofstream(PersistentDataMgr::KeyFile(), std::ios::trunc | std::ios::binary) << c.damage;
    // Created inside the loop so that each row counts its own messages.
    LogCapture log;
    if (c.startCheck) {
      PersistentDataMgr::SecureKeyFile();
      EXPECT_EQ(fs::file_size(PersistentDataMgr::KeyFile()), 32u) << "a new key at once";
      EXPECT_FALSE(PersistentDataMgr::HasKey(PersistentDataMgr::passwordKey)) << "unreadable now: dropped";
    }
    EXPECT_EQ(PersistentDataMgr::GetString(PersistentDataMgr::passwordKey, "none"), "none");
    EXPECT_EQ(PersistentDataMgr::GetString(PersistentDataMgr::passwordKey, "none"), "none");
    PersistentDataMgr::SetString(PersistentDataMgr::passwordKey, "new secret");
    EXPECT_EQ(PersistentDataMgr::GetString(PersistentDataMgr::passwordKey), "new secret");
    EXPECT_FALSE(log.Contains("could not be sealed"));
    // Two reads and one seal all met the damage or its aftermath, yet the message may appear once
    // only.
    EXPECT_EQ(log.Count("damaged"), 1) << log.All();
    EXPECT_EQ(fs::file_size(PersistentDataMgr::KeyFile()), 32u);
    struct stat st {};
    ASSERT_EQ(::stat(PersistentDataMgr::KeyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    PersistentDataMgr::SecureKeyFile();  // a sound key stays as it is
    EXPECT_EQ(PersistentDataMgr::GetString(PersistentDataMgr::passwordKey), "new secret");
  }
}

TEST_F(Settings, ALoosenedKeyFileAndFolderAreClosedAgainAtStart) {
  PersistentDataMgr::SetString(PersistentDataMgr::passwordKey, "s3cret");
  const std::string dir = fs::path(PersistentDataMgr::KeyFile()).parent_path().string();
  // Opens the file to group and others for reading, and below the folder for listing.
  // SecureKeyFile has to tighten both without making a new key, or the stored password would be
  // lost.
  ASSERT_EQ(::chmod(PersistentDataMgr::KeyFile().c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  LogCapture log;
  PersistentDataMgr::SecureKeyFile();
  struct stat st {};
  ASSERT_EQ(::stat(PersistentDataMgr::KeyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(PersistentDataMgr::GetString(PersistentDataMgr::passwordKey), "s3cret") << "the key itself is kept";
  EXPECT_TRUE(log.Contains("open to others"));
}

TEST_F(Settings, ChannelRecordParsesAndAMissingOneIsFatal) {
  LocalChannelData* ch = AppData::ChannelData();
  ASSERT_TRUE(ch);
  EXPECT_EQ(ch->ChannelID, "2001");
  EXPECT_EQ(ch->Svn, 7);
  EXPECT_FLOAT_EQ(ch->LuaVersion, 1.5f);
  EXPECT_EQ(AppData::ChannelData(), ch) << "read once";

  fs::remove(root / "app/Resources/Data/Channel.txt");
  // Drops the cached record. Without this the next call would return the one already read, and the
  // missing file would go unnoticed.
  AppData::SetChannelData(nullptr);
  LogCapture log;
  EXPECT_EQ(AppData::ChannelData(), nullptr);
  auto dialog = TipsManager::Instance()->Current();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->id, "AError");
  EXPECT_EQ(dialog->content, "Failed initialization! Code:1");
  auto reports = services::ServiceJournal::CallsOf("crash");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().args["name"], "InitFaild");
  EXPECT_EQ(reports.back().args["message"].rfind("AppData:", 0), 0u);
  EXPECT_TRUE(log.Contains("AppData: text asset Data/Channel is missing"));
}

// A debug build reads the app's own variant of the channel record, as every built-in text of the
// resource manager; the engine's store alone (nothing installed) reads the record as it is.
TEST_F(Settings, DebugBuildsReadTheAppsChannelVariant) {
  std::ofstream(root / "app/Resources/Data/Channel@@poker.txt")
      << R"({"ChannelID":"2005","Version":"9.9.9","Branch":"","Svn":8,"AppName":"Poker"})";
  // Both the resource manager and AppData are reset so that neither answers from what it read
  // earlier. The two files carry different channel ids, 2005 and 2001, which shows which one was
  // used.
  Brennic::ResourceManager::Reset();
  AppData::SetChannelData(nullptr);
  ASSERT_TRUE(AppData::ChannelData());
  EXPECT_EQ(AppData::ChannelData()->ChannelID, "2005");
  EXPECT_EQ(AppData::ChannelData()->Version, "9.9.9");
  EXPECT_TRUE(TipsManager::Instance()->tipsList().empty()) << "no error on the way";

  // With no reader hook AppData falls back to the engine's own store, which knows nothing of the
  // "@@poker" variant.
  AppData::readTextAsset = nullptr;
  Brennic::ResourceManager::Reset();
  AppData::SetChannelData(nullptr);
  ASSERT_TRUE(AppData::ChannelData());
  EXPECT_EQ(AppData::ChannelData()->ChannelID, "2001");
  // The hook is static, so the host services are installed again before other tests run.
  InstallHostServices();
}

TEST_F(Settings, DatesFollowTheCulture) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  long long ts = 1612224000;  // 2021-02-02 00:00 UTC
  // A two-letter year is widened to four; a pattern that already has four, or is empty, comes back
  // unchanged.
  EXPECT_EQ(DateUtils::ConvertYearPattern("M/d/yy"), "M/d/yyyy");
  EXPECT_EQ(DateUtils::ConvertYearPattern("dd/MM/yyyy"), "dd/MM/yyyy");
  EXPECT_EQ(DateUtils::ConvertYearPattern(""), "");
  EXPECT_EQ(DateUtils::TimeStamp2ShortDate(ts, "en-US"), "2/2/2021");
  // The flag chooses between a full numeric date and a month with its day and no year, both laid
  // out by the culture.
  EXPECT_EQ(DateUtils::TimeStamp2YMD(ts, true, "pt-BR"), "02/02/2021");
  EXPECT_EQ(DateUtils::TimeStamp2YMD(ts, false, "en-US"), "February 2");
  EXPECT_EQ(DateUtils::TimeStamp2YMD(ts, false, "pt-BR"), "2 de fevereiro");
  std::string months = DateUtils::GetMonthNames("es-ES");
  EXPECT_EQ(months.substr(0, 14), "enero,febrero,");
  // Twelve names have eleven separators, so there is no trailing comma.
  EXPECT_EQ(std::count(months.begin(), months.end(), ','), 11);
  // tm_mon counts from 0, so February is 1.
  EXPECT_EQ(DateUtils::GetDateTime(ts).tm_mon, 1);
}

}  // namespace
