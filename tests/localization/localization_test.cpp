/*
 * Checks how a player's language is chosen and how texts, sprites and child objects follow it,
 * against small files that each test writes itself. The choice comes from the device code matched
 * against a support list and is then kept in the preferences; the host's text tables and the
 * per-template label files are read for that language. Preferences, static caches and two
 * replaceable hooks (device code, content reader) are shared state, so the fixture resets the
 * caches and hooks around each test. A test that changes a source after it was read has to clear
 * the caches, ask for a fresh read, or count on a failed load not being kept. The derived fixture
 * adds a card template and a content reader backed by a map, to follow label files through to
 * instantiated objects.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../host/HostFixture.h"
#include "client/ui/IMO.h"
#include "client/content/ResourceManager.h"
#include "client/base/Util.h"
#include "client/localization/MultiLanguageChildUtil.h"
#include "client/localization/Localizable.h"
#include "client/localization/MultiLanguageUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"

using hosttest::HostFixture;
namespace fs = std::filesystem;

namespace {

// Base for the language tests. The caches and hooks it resets are static members of
// MultiLanguageUtil, so without the reset what one test loaded or installed would still answer in
// the next one.
class Languages : public HostFixture {
 protected:
  // The language folder is created here because WriteLang opens its stream without checking it: an
  // output stream does not create missing folders, and the text would be lost without a word.
  void SetUp() override {
    HostFixture::SetUp();
    MultiLanguageUtil::ClearCaches();
    MultiLanguageUtil::deviceLanguage = nullptr;
    MultiLanguageUtil::readContentText = nullptr;
    fs::create_directories(Orrinet::Util::LanguageDirectory());
  }
  // The hooks must go before the fixture object does: some tests install readers that capture
  // locals or the fixture itself, and a later call would reach into dead objects.
  void TearDown() override {
    MultiLanguageUtil::ClearCaches();
    MultiLanguageUtil::deviceLanguage = nullptr;
    MultiLanguageUtil::readContentText = nullptr;
    HostFixture::TearDown();
  }
  // Binary mode keeps CRLF and LF exactly as the test wrote them, which the line-splitting cases
  // depend on. The temporary stream closes at the end of the statement, so the text is on disk
  // before the next line reads it.
  void WriteLang(const std::string& name, const std::string& text) {
    std::ofstream(Orrinet::Util::LanguageDirectory() + name, std::ios::binary) << text;
  }
  // The code is captured by value because the hook is called long after this argument is gone.
  void Device(const std::string& code) {
    MultiLanguageUtil::deviceLanguage = [code] { return code; };
  }
};

// Each row gives the device code, the support list and the expected choice. Device codes "in" and
// "fil" are matched as "id" and "ph"; a code that is not listed, such as "pt" against "en,es",
// gives "en". The match is case-sensitive: "ES" does not find "es" and also ends at "en".
TEST_F(Languages, PlayerLanguageFromDeviceAndSupportListAndItSticks) {
  struct Case {
    const char* device;
    const char* list;
    const char* expected;
  } cases[] = {{"in", "en,id", "id"}, {"fil", "en,ph", "ph"}, {"pt", "en,es", "en"}, {"es", "en,es", "es"},
               {"ES", "en,es", "en"}};
  for (auto& c : cases) {
    // The choice is stored on first use, so without this the "id" of the first row would answer
    // for all the later ones.
    engine::Prefs::DeleteAll();
    WriteLang("SupportLanguage.txt", std::string(R"({"common":")") + c.list + "\"}");
    Device(c.device);
    EXPECT_EQ(MultiLanguageUtil::GetPlayerLanguageShort(), c.expected) << c.device << " with " << c.list;
  }
  // The choice is stored: adding the device's language later changes nothing.
  engine::Prefs::DeleteAll();
  WriteLang("SupportLanguage.txt", R"({"common":"en,es"})");
  Device("pt");
  EXPECT_EQ(MultiLanguageUtil::GetPlayerLanguageShort(), "en");
  WriteLang("SupportLanguage.txt", R"({"common":"en,es,pt"})");
  EXPECT_EQ(MultiLanguageUtil::GetPlayerLanguageShort(), "en");
}

// The list is looked up first under the app's name in lower case without spaces ("My Game" finds
// "mygame") and then under "common": "Other" has no key of its own and gets en and pt.
// GetCommonLanguage skips the app key even when it is present.
TEST_F(Languages, SupportListByAppKeyAndItsFailures) {
  WriteLang("SupportLanguage.txt", R"({"common":"en,pt","mygame":"es"})");
  WriteChannel("2001", "");
  std::ofstream(root / "app/Resources/Data/Channel.txt") << R"({"ChannelID":"2001","AppName":"My Game"})";
  // Drops the channel data held in memory, so that the next lookup reads the Channel.txt just
  // written. Without it the second half would still see "My Game".
  AppData::SetChannelData(nullptr);
  EXPECT_EQ(MultiLanguageUtil::GetSupportLanguage(), (std::vector<std::string>{"es"}));
  EXPECT_EQ(MultiLanguageUtil::GetCommonLanguage(), (std::vector<std::string>{"en", "pt"}));
  std::ofstream(root / "app/Resources/Data/Channel.txt") << R"({"ChannelID":"2001","AppName":"Other"})";
  AppData::SetChannelData(nullptr);
  EXPECT_EQ(MultiLanguageUtil::GetSupportLanguage(), (std::vector<std::string>{"en", "pt"}));

  engine::LogCapture log;
  // Three ways to have no usable list: text that does not parse, an object with neither the app's
  // key nor "common", and an array where an object is expected. Each gives an empty list and a log
  // entry instead of an exception.
  for (const char* bad : {"not json", R"({"mygamez":"es"})", R"(["en"])"}) {
    WriteLang("SupportLanguage.txt", bad);
    EXPECT_TRUE(MultiLanguageUtil::GetSupportLanguage().empty()) << bad;
  }
  EXPECT_GE(log.Count(""), 3);
  WriteLang("SupportLanguage.txt", R"({"common":null})");
  EXPECT_TRUE(MultiLanguageUtil::GetCommonLanguage().empty());
  fs::remove(Orrinet::Util::LanguageDirectory() + "SupportLanguage.txt");
  engine::Prefs::DeleteAll();
  Device("pt");
  EXPECT_EQ(MultiLanguageUtil::GetPlayerLanguageShort(), "en") << "no list: English, stored";
}

// The last argument of GetCSLocalizableText allows a cached table to answer. A line is split at
// its first " = ", so the Greet line yields the key Greet and the value "a = b" with its inner
// separator intact; an unknown key reads as an empty string.
TEST_F(Languages, HostTextTablesKeepSeparatorsInValuesAndRejectBadLines) {
  WriteLang("CSLocalizable_EN.txt", "Greet = \"a = b\"\nCheckingVersion = \"Checking\"\nUpgradeTips = \"Get {0} now\"\n");
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("en", "Greet", true), "a = b");
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("en", "Nope", true), "");
  // The cache answers while usedCash holds; a fresh read sees the file.
  WriteLang("CSLocalizable_EN.txt", "Greet = \"changed\"\n");
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("en", "Greet", true), "a = b");
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("en", "Greet", false), "changed");

  // A table that breaks the form fails the lookup itself (with the file and line), also through
  // the cache flag; the host's own texts read "" then, and say why.
  struct Bad {
    const char* text;
    const char* why;
  } bads[] = {{"A = \"1\"\nNoSeparator\n", "CSLocalizable_ES.txt:2: no \" = \" separator"},
              {"K = \"\n", "CSLocalizable_ES.txt:1: no quoted value"},
              {"K = unquoted\n", "CSLocalizable_ES.txt:1: no quoted value"},
              {"A = \"1\"\r\nA = \"2\"\r\n", "CSLocalizable_ES.txt:2: key A repeated"}};
  for (auto& bad : bads) {
    WriteLang("CSLocalizable_ES.txt", bad.text);
    for (bool usedCash : {false, true}) {
      try {
        MultiLanguageUtil::GetCSLocalizableText("es", "A", usedCash);
        ADD_FAILURE() << "no error for " << bad.text;
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(bad.why), std::string::npos) << e.what();
      }
    }
  }
  // Localizable takes the language from this preference, which leads it to the broken ES table
  // from the last row. Unlike the direct lookup above, it catches the error, logs it and returns
  // an empty text, so a bad table cannot stop the host's own screens.
  engine::Prefs::SetString(MultiLanguageUtil::SELECT_LANGUAGE_KEY, "es");
  engine::LogCapture log;
  EXPECT_EQ(Localizable::Text("A"), "");
  EXPECT_TRUE(log.Contains("key A repeated"));
  WriteLang("CSLocalizable_ES.txt", "A = \"uno\"\r\n\r\nB = \"dos\"\r\n");
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("es", "A", true), "uno") << "a failed load is not cached";
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("es", "B", true), "dos") << "an empty line is no entry";
  EXPECT_EQ(MultiLanguageUtil::GetCSLocalizableText("fr", "A", true), "") << "no table: every text is empty";
}

// The language is chosen here through the device hook and the list, with no preference set
// beforehand. Progress texts append the step and a fixed total, so step 3 of the version check
// gives "(3/11)", and the size replaces {0} in the upgrade tip. Retry is empty because this table
// has no such key, while Confirm is a constant that stays English whatever the language.
TEST_F(Languages, LocalizableTextsFollowThePlayersLanguage) {
  WriteLang("SupportLanguage.txt", R"({"common":"en,pt"})");
  WriteLang("CSLocalizable_PT.txt", "CheckingVersion = \"Verificando\"\nUpdating = \"Atualizando\"\nUpgradeTips = \"Baixar {0}?\"\n");
  Device("pt");
  EXPECT_EQ(Localizable::GetVersionCheckStr(3), "Verificando (3/11)");
  EXPECT_EQ(Localizable::GetUpdateCheckStr(1), "Atualizando (1/1)");
  EXPECT_EQ(Localizable::GetHotUpgradeTips("2.50MB"), "Baixar 2.50MB?");
  EXPECT_EQ(Localizable::GetGameStateStr(7), "");
  EXPECT_EQ(Localizable::Retry(), "");
  EXPECT_EQ(Localizable::Confirm, "Confirm");
}

TEST_F(Languages, ShippedTablesCarryEveryKeyForEachLanguage) {
  fs::path dir = fs::path(PC_SOURCE_DIR) / "package/StreamingAssets/CSLanguage";
  const char* keys[] = {"GoDownLoad", "ExitGame", "Update", "Retry", "AppOutDate", "NewVersionApp", "Skip",
                        "InitError", "NetWorkError", "UpgradeError", "ZipError", "DownLoadTips", "UseFlow", "Tips",
                        "PCConnectAdministrator", "CheckingVersion", "Updating", "Loading", "UpgradeTips"};
  // The shipped tables are copied into the language folder because the loader reads from there,
  // not from the package. File names carry the code in upper case, while lookups take it in lower
  // case, hence the conversion below.
  for (const char* code : {"EN", "PT", "ES"}) {
    fs::copy_file(dir / ("CSLocalizable_" + std::string(code) + ".txt"),
                  Orrinet::Util::LanguageDirectory() + "CSLocalizable_" + code + ".txt",
                  fs::copy_options::overwrite_existing);
    std::string lang = code;
    for (auto& ch : lang) ch = static_cast<char>(std::tolower(ch));
    auto table = MultiLanguageUtil::GetCSLocalizableData(lang);
    // Indexing the copied table inserts an empty string for an absent key, so a missing entry and
    // an empty one both fail here.
    for (const char* k : keys) EXPECT_FALSE(table[k].empty()) << code << " lacks " << k;
  }
}

const char* kLabels =
    "-------- Prefab:UI/Reservation/Prefab/Loading.prefab\r\n"
    "Loading/ContentPanel/Label = \"Two\\nlines \\\"quoted\\\" \\u00e9\"\r\n"
    "Loading/Title = \"A = B\"\r\n"
    "Loading/Broken = no quotes\r\n"
    "Loading/After = \"still read\"\r\n"
    "\r\n"
    "Loading/Outside = \"ignored\"\r\n"
    "-------- Prefab:UI/Other\r\n"
    "Other/X = \"x\"\r\n"
    "\r\n"
    "-------- Prefab:Assets/Arts/Lobby/Lobby.tpl.json\r\n"
    "Lobby/Title = \"lobby\"";

// Templates are looked up by path without their ending: ".prefab" and ".tpl.json" are both dropped
// when the header is read, and a header without an ending works as well.
TEST_F(Languages, LabelFilesParseSectionsEntriesAndEscapes) {
  KelvoraLabelLanguageData data("en", KelvoraLabelLanguageData::SplitLines(kLabels));
  auto loading = data.FindAllLabelDataByPath("UI/Reservation/Prefab/Loading");
  EXPECT_EQ(loading["Loading/ContentPanel/Label"], "Two\nlines \"quoted\" \xC3\xA9");
  EXPECT_EQ(loading["Loading/Title"], "A = B");
  EXPECT_EQ(loading.count("Loading/Broken"), 0u) << "an entry that breaks the form is skipped";
  EXPECT_EQ(loading["Loading/After"], "still read");
  EXPECT_EQ(loading.count("Loading/Outside"), 0u) << "an empty line ends the section";
  EXPECT_EQ(data.FindAllLabelDataByPath("UI/Other")["Other/X"], "x");
  EXPECT_EQ(data.FindAllLabelDataByPath("Assets/Arts/Lobby/Lobby")["Lobby/Title"], "lobby") << "our templates' ending";
  EXPECT_TRUE(data.FindAllLabelDataByPath("UI/None").empty());

  struct E {
    const char* in;
    const char* out;
  } escapes[] = {{"\\t", "\t"}, {"\\\\", "\\"}, {"\\x41", "A"}, {"\\101", "A"}, {"\\u12", "\\u12"}, {"\\q", "q"},
                 // a surrogate pair is one code point (4 bytes); half of one is U+FFFD
                 {"\\uD83D\\uDE00!", "\xF0\x9F\x98\x80!"}, {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
                 {"\\uD83Dx", "\xEF\xBF\xBDx"}, {"\\uDE00", "\xEF\xBF\xBD"}, {"\\uD83D\\uD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                 {"\\uD83D\\n", "\xEF\xBF\xBD\n"}, {"\\u00e9\\u20AC", "\xC3\xA9\xE2\x82\xAC"}};
  for (auto& e : escapes) EXPECT_EQ(KelvoraLabelLanguageData::Unescape(e.in), e.out) << e.in;

  EXPECT_EQ(KelvoraLabelLanguageData::SplitLines("a\nb").size(), 2u) << "no CRLF: cut at LF";
  // Repeats are treated more strictly than malformed entries: a template or label path given twice
  // makes the constructor throw, even when the first section is empty, since neither text could be
  // preferred over the other.
  EXPECT_THROW(KelvoraLabelLanguageData("en", {"-------- Prefab:A", "", "-------- Prefab:A"}), std::runtime_error);
  EXPECT_THROW(KelvoraLabelLanguageData("en", {"-------- Prefab:A", "A/x = \"1\"", "A/x = \"2\""}), std::runtime_error);
}

TEST_F(Languages, ThemeLabelsMergeOnceAndAMissingThemeIsLookedForAgain) {
  std::map<std::string, std::string> files = {
      {"Assets/Arts/Config/Runtime/Language/PrefabLabelIn_EN.txt", "-------- Prefab:UI/Main\nMain/L = \"main\""},
      {"Assets/Slots/Themes/7/Language/PrefabLabelIn_EN.txt", "-------- Prefab:UI/Theme7\nTheme7/L = \"seven\""}};
  int reads = 0;
  // Counts every request, including those for absent files, so the test can tell a cached answer
  // from a new read.
  MultiLanguageUtil::readContentText = [&](const std::string& path) -> std::optional<std::string> {
    ++reads;
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_EQ(MultiLanguageUtil::FindLableInfoByPath("UI/Main", "en")["Main/L"], "main");
  // The lookup above has already loaded the common labels for "en". Starting again from zero
  // leaves just the theme reads to count: one for theme 7 asked twice, then two more for the
  // absent theme 9, which makes 3.
  reads = 0;
  MultiLanguageUtil::ReadLanguageLabelInfo_Theme("en", 7);
  MultiLanguageUtil::ReadLanguageLabelInfo_Theme("en", 7);
  EXPECT_EQ(reads, 1) << "merged once";
  EXPECT_EQ(MultiLanguageUtil::FindLableInfoByPath("UI/Theme7", "en")["Theme7/L"], "seven");
  MultiLanguageUtil::ReadLanguageLabelInfo_Theme("en", 9);
  MultiLanguageUtil::ReadLanguageLabelInfo_Theme("en", 9);
  EXPECT_EQ(reads, 3) << "a missing theme is looked for again";
  // False bypasses the cache: the common file is loaded again and replaces the merged data, so a
  // theme must be merged again after such a read.
  MultiLanguageUtil::ReadLanguageLabelInfo("en", false);
  EXPECT_TRUE(MultiLanguageUtil::FindLableInfoByPath("UI/Theme7", "en").empty()) << "a fresh read forgets themes";
}

// A card with labels at several depths (one under an inactive object), a label left out of the
// file, and a flag sprite with one image per language.
const char* kCard = R"({"name": "Card",
  "components": [{"type": "UILabel", "fields": {"text": "root"}},
                 {"type": "UIAtlas", "fields": {"spriteList": [{"name": "flag_en", "width": 40, "height": 20},
                                                               {"name": "flag_pt", "width": 64, "height": 32}]}}],
  "children": [
    {"name": "Title", "components": [{"type": "UILabel", "fields": {"text": "title"}}]},
    {"name": "Hidden", "active": false, "children": [
      {"name": "Text", "components": [{"type": "UILabel", "fields": {"text": "hidden"}}]}]},
    {"name": "Untouched", "components": [{"type": "UILabel", "fields": {"text": "mine"}}]},
    {"name": "Flag", "components": [{"type": "UISprite", "fields": {
        "width": 10, "height": 10, "spriteName": "flag_en", "atlas": {"ref": "", "component": "UIAtlas"},
        "mIsMulitLanguage": true, "mIsMulitLanguageSnap": true,
        "mMulitLanguageList": ["flag_en", "flag_pt"], "mCommonSupLang": ["en", "pt"]}}]}
  ]})";

// Adds the card template on disk, "pt" as the stored language and an in-memory content reader, so
// that loading the card runs the whole relabelling path.
class Relabel : public Languages {
 protected:
  void SetUp() override {
    Languages::SetUp();
    fs::create_directories(root / "app/Resources/UI/Cards");
    std::ofstream(root / "app/Resources/UI/Cards/Card.tpl.json") << kCard;
    // The reader looks into the map at each call, so a test can fill or change its files after
    // SetUp. A path without an entry reads as missing, not as an empty file.
    MultiLanguageUtil::readContentText = [this](const std::string& path) -> std::optional<std::string> {
      auto it = files.find(path);
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
    engine::Prefs::SetString("SelectLanguage", "pt");
  }
  // An empty path means the object itself. The object and its label must exist, as neither result
  // is checked; objects under an inactive parent are found too.
  static std::string Text(engine::GameObject* go, const char* path) {
    engine::Transform* t = *path ? go->transform()->Find(path) : go->transform();
    return t->gameObject()->GetComponent<engine::ui::Label>()->text();
  }
  std::map<std::string, std::string> files;
  // The path under which the common labels for "pt" are requested, with the code in upper case; an
  // entry under any other key would leave the card's texts untouched.
  const std::string ptFile = "Assets/Arts/Config/Runtime/Language/PrefabLabelIn_PT.txt";
};

TEST_F(Relabel, LabelsFollowTheirPathsBelowTheUiRootWhateverTheInstanceIsCalled) {
  // The first section has the same label path under another template, so picking "wrong screen"
  // would show that the template was ignored. Untouched/Extra names an object the card does not
  // have and must do no harm. In Hidden/Text the file holds two backslashes and an n: unescaping
  // leaves a written \n, which relabelling then turns into a line break.
  files[ptFile] =
      "-------- Prefab:UI/Other.prefab\r\nCard/Title = \"wrong screen\"\r\n\r\n"
      "-------- Prefab:UI/Cards/Card.prefab\r\n"
      "Card = \"raiz\"\r\n"
      "Card/Title = \"Linha um\\nLinha dois\"\r\n"
      "Card/Hidden/Text = \"escondido \\\\n fim\"\r\n"
      "Card/Untouched/Extra = \"nobody\"\r\n";
  engine::GameObject* uiRoot = IMO::UIRoot();
  ASSERT_TRUE(uiRoot);
  engine::GameObject* top = Brennic::ResourceManager::LoadAndInstance("UI/Cards/Card");
  // The instance is called Mesa, so its object paths start with "Mesa/" while the file's entries
  // start with "Card". The entries must still match, which means that the root's part of the path
  // comes from the template and not from the instance's name.
  engine::GameObject* renamed = Brennic::ResourceManager::LoadAndInstance("UI/Cards/Card", "Mesa", uiRoot);
  ASSERT_TRUE(top && renamed);
  for (engine::GameObject* card : {top, renamed}) {
    SCOPED_TRACE(card->name());
    EXPECT_EQ(Text(card, ""), "raiz") << "the root's own label";
    EXPECT_EQ(Text(card, "Title"), "Linha um\nLinha dois");
    EXPECT_EQ(Text(card, "Hidden/Text"), "escondido \n fim") << "inactive labels too; a written \\n breaks the line";
    EXPECT_EQ(Text(card, "Untouched"), "mine") << "no entry: unchanged";
    auto* flag = card->transform()->Find("Flag")->gameObject()->GetComponent<engine::ui::Sprite>();
    EXPECT_EQ(flag->spriteName(), "flag_pt");
    // The flag starts at 10 x 10 and asks for snapping, so it takes the 64 x 32 of flag_pt along
    // with the name.
    EXPECT_EQ(flag->width(), 64) << "snapped to the image";
    EXPECT_EQ(flag->height(), 32);
  }
  EXPECT_EQ(MultiLanguageUtil::GetGameObjectPath(renamed->transform()->Find("Hidden/Text")->gameObject()),
            "Mesa/Hidden/Text")
      << "the path stops below the UI root";
}

TEST_F(Relabel, BrokenOrMissingLabelFilesLeaveTheTemplateTexts) {
  const char* broken[] = {
      "-------- Prefab:UI/Cards/Card\nCard/Title = \"a\"\nCard/Title = \"b\"",      // a label path twice
      "-------- Prefab:UI/Cards/Card\n\n-------- Prefab:UI/Cards/Card\nCard/Title = \"a\"",  // a template twice
  };
  for (const char* text : broken) {
    files[ptFile] = text;
    // Makes each row read its own text instead of labels kept from an earlier load.
    MultiLanguageUtil::ClearCaches();
    engine::LogCapture log;
    engine::GameObject* card = Brennic::ResourceManager::LoadAndInstance("UI/Cards/Card");
    // The parse error is caught during the load and logged, so a broken label file costs the
    // translations but not the object.
    ASSERT_TRUE(card) << text;
    EXPECT_EQ(Text(card, "Title"), "title") << text;
    EXPECT_TRUE(log.Contains("ChangeGameObjectLanuage: label file:")) << text;
  }
  files.clear();
  MultiLanguageUtil::ClearCaches();
  engine::GameObject* card = Brennic::ResourceManager::LoadAndInstance("UI/Cards/Card");
  EXPECT_EQ(Text(card, "Title"), "title");
  EXPECT_EQ(card->transform()->Find("Flag")->gameObject()->GetComponent<engine::ui::Sprite>()->spriteName(), "flag_pt")
      << "sprites switch without a label file";
}

// Image and language lists run in parallel: "pt" is at index 1, so image 1 is used. The sprite is
// left alone when the language is not listed, when image 1 is empty, or when the image list ends
// before it. Without snapping the name changes but the width stays 10; with no stored choice "en"
// applies, and snapping gives flag_en's width of 40.
TEST_F(Relabel, SpriteSwitchNeedsAListedLanguageWithAnImage) {
  struct Case {
    const char* selected;
    std::vector<std::string> images, languages;
    bool snap;
    const char* sprite;
    int width;
  } cases[] = {
      {"pt", {"flag_en", "flag_pt"}, {"en", "pt"}, false, "flag_pt", 10},
      {"es", {"flag_en", "flag_pt"}, {"en", "pt"}, true, "start", 10},     // language not listed
      {"pt", {"flag_en", ""}, {"en", "pt"}, true, "start", 10},            // no image for it
      {"pt", {"flag_en"}, {"en", "pt"}, true, "start", 10},                // image list too short
      {"", {"flag_en", "flag_pt"}, {"en", "pt"}, true, "flag_en", 40},      // nothing chosen yet: "en"
  };
  engine::GameObject* go = engine::InstantiateJson(engine::Json::parse(kCard));
  auto* flag = go->transform()->Find("Flag")->gameObject()->GetComponent<engine::ui::Sprite>();
  for (auto& c : cases) {
    // An empty selection removes the key, to test a player who has not chosen yet rather than one
    // with an empty code stored.
    if (*c.selected)
      engine::Prefs::SetString("SelectLanguage", c.selected);
    else
      engine::Prefs::DeleteKey("SelectLanguage");
    // All rows share one sprite, so its name and size are reset first. "start" is not an image of
    // the atlas: finding it afterwards proves that the switch did nothing.
    flag->set_spriteName("start");
    flag->SetDimensions(10, 10);
    flag->mMulitLanguageList = c.images;
    flag->mCommonSupLang = c.languages;
    flag->mIsMulitLanguageSnap = c.snap;
    MultiLanguageUtil::ChangeSpriteLanguage(*flag);
    EXPECT_EQ(flag->spriteName(), c.sprite) << c.selected;
    EXPECT_EQ(flag->width(), c.width) << c.selected;
  }
}

TEST_F(Languages, PerLanguageChildrenShowTheSelectedLanguageOnly) {
  // The starting states are the reverse of the result wanted for "pt": En and Pt2 are active and
  // Pt is not, so the component has to both show and hide. Pt and Pt2 share a language to test
  // which one wins, and Banner has no "pt" item at all.
  const char* tpl = R"({"name": "Shop",
    "components": [{"type": "MultiLanguageChildUtil", "fields": {"listData": [
      {"name": "Logo", "langObjectData": [{"lang": "en", "targetObject": {"ref": "Logo/En"}},
                                          {"lang": "pt", "targetObject": {"ref": "Logo/Pt"}},
                                          {"lang": "pt", "targetObject": {"ref": "Logo/Pt2"}}]},
      {"name": "Banner", "langObjectData": [{"lang": "en", "targetObject": {"ref": "Banner/En"}}]}]}}],
    "children": [
      {"name": "Logo", "children": [{"name": "En"}, {"name": "Pt", "active": false}, {"name": "Pt2"}]},
      {"name": "Banner", "children": [{"name": "En"}]}]})";
  engine::Prefs::SetString("SelectLanguage", "pt");
  engine::GameObject* shop = engine::InstantiateJson(engine::Json::parse(tpl));
  ASSERT_TRUE(shop);
  Frame();  // the component starts
  // Reads the object's own flag, the one the component switches, independently of its parents'
  // state.
  auto active = [&](const char* path) { return shop->transform()->Find(path)->gameObject()->activeSelf(); };
  EXPECT_FALSE(active("Logo/En"));
  EXPECT_TRUE(active("Logo/Pt")) << "the first item of the language";
  EXPECT_FALSE(active("Logo/Pt2"));
  EXPECT_FALSE(active("Banner/En")) << "no item of the language: all hidden";

  auto* util = shop->GetComponent<MultiLanguageChildUtil>();
  ASSERT_TRUE(util);
  EXPECT_FALSE(util->CheckDuplicated());
  // A second group called "Logo" counts as a duplicate even with no items in it, since it is the
  // group's name that is compared. The two "pt" items within the first Logo group did not count as
  // one.
  util->listData.push_back({"Logo", {}});
  EXPECT_TRUE(util->CheckDuplicated());
}

}  // namespace
