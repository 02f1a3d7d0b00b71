// Asset bundles read from real zip files: written here with libzip and checked against `unzip`,
// or written by the `zip` program and read by the bundle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFile.h"

using namespace engine;
using testsupport::TempDir;
using testsupport::WriteZip;

namespace {

// Encodes a real image, so a test can follow one known pixel through the archive and the decoder
// and compare it at the far end.
std::string Png1x1(Color32 c) {
  Texture2D t(1, 1);
  t.SetPixel(0, 0, c);
  return t.EncodeToPNG();
}

// A mono clip at 8000 frames a second, so 80 frames last 0.01 seconds.
std::string Wav(int frames) { return AudioClip::Create("x", frames, 1, 8000)->EncodeWav(); }

// The root shares its name with art/Card.png, which lets one lookup by name find two assets of
// different kinds.
const char* kCardTemplate = R"({"name": "Card", "children": [{"name": "Face"}]})";

// The world is static state shared by all tests, so it is reset on both sides of each one. The
// manual clock keeps frames independent of real time.
class Bundles : public ::testing::Test {
 protected:
  void SetUp() override {
    Player::ResetWorld();
    Time::UseManualClock();
  }
  void TearDown() override { Player::ResetWorld(); }
  TempDir dir{"bundle-test"};
};

}  // namespace

TEST_F(Bundles, AssetsLoadByPathAsTheirKindAndByName) {
  std::string file = dir / "cards";
  // The entries cover one asset of each kind, plus a .png whose path is fine but whose content
  // cannot be decoded. That one is listed like the others and fails only when it is loaded.
  WriteZip(file, {{"art/Card.png", Png1x1({9, 8, 7, 255})},
                  {"prefabs/Card.tpl.json", kCardTemplate},
                  {"sound/deal.wav", Wav(80)},
                  {"text/rules.txt", "no limit"},
                  {"data/blob.bytes", std::string("\0\1\2", 3)},
                  {"art/broken.png", "not a png"}});
  // The independent reader sees the same entries in the same order.
  std::vector<std::string> listed = testsupport::UnzipList(file);

  auto bundle = AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->name(), "cards");
  EXPECT_EQ(bundle->GetAllAssetNames(), listed);
  EXPECT_EQ(listed.size(), 6u);

  auto tex = bundle->LoadTexture("art/Card.png");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->name(), "Card");
  EXPECT_EQ(tex->GetPixel(0, 0), (Color32{9, 8, 7, 255}));
  auto tpl = bundle->LoadTemplate("prefabs/Card.tpl.json");
  ASSERT_TRUE(tpl);
  EXPECT_EQ(tpl->name(), "Card");
  auto clip = bundle->LoadAudio("sound/deal.wav");
  ASSERT_TRUE(clip);
  EXPECT_FLOAT_EQ(clip->length(), 0.01f);
  ASSERT_TRUE(bundle->LoadText("text/rules.txt"));
  EXPECT_EQ(bundle->LoadText("text/rules.txt")->text(), "no limit");
  // The length is given explicitly because the data starts with a zero byte; built from the bare
  // literal, the expected string would be empty.
  EXPECT_EQ(bundle->LoadBytes("data/blob.bytes"), std::string("\0\1\2", 3));

  // Loading again gives the same object; a kind mismatch or a missing path gives none.
  EXPECT_EQ(bundle->LoadAsset("art/Card.png"), tex);
  EXPECT_FALSE(bundle->LoadTemplate("art/Card.png"));
  EXPECT_FALSE(bundle->LoadAsset("art/Nope.png"));
  {
    // Capturing in a block of its own ties the message to this one load.
    LogCapture log;
    EXPECT_FALSE(bundle->LoadAsset("art/broken.png"));
    EXPECT_TRUE(log.Contains("art/broken.png"));
  }

  // By name: every asset called "Card", in archive order.
  auto named = bundle->LoadAssetWithSubAssets("Card");
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0], tex);
  EXPECT_EQ(named[1], tpl);
  EXPECT_TRUE(bundle->LoadAssetWithSubAssets("Missing").empty());

  // Unloaded: nothing more loads; what was handed out stays usable.
  bundle->Unload(true);
  EXPECT_FALSE(bundle->isLoaded());
  EXPECT_FALSE(bundle->LoadAsset("text/rules.txt"));
  EXPECT_EQ(tex->GetPixel(0, 0), (Color32{9, 8, 7, 255}));
}

TEST_F(Bundles, ArchiveMadeByTheZipProgramReads) {
  dir.Write("src/ui/Hello.txt", "hello from zip");
  dir.Write("src/ui/Panel.tpl.json", kCardTemplate);
  // Changing into src first makes the entry names start at ui/ instead of carrying the temporary
  // directory's path. The && makes the exit status non-zero if either command fails.
  std::string cmd = "cd '" + (dir / "src") + "' && zip -q -r '" + (dir / "made.zip") + "' ui";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto bundle = AssetBundle::LoadFromFile(dir / "made.zip");
  ASSERT_TRUE(bundle);
  auto names = bundle->GetAllAssetNames();  // folder entries ("ui/") are not assets
  // zip adds files in the order the file system lists them, which is not fixed, so the names are
  // sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ui/Hello.txt", "ui/Panel.tpl.json"}));
  ASSERT_TRUE(bundle->LoadText("ui/Hello.txt"));
  EXPECT_EQ(bundle->LoadText("ui/Hello.txt")->text(), "hello from zip");
  EXPECT_TRUE(bundle->LoadTemplate("ui/Panel.tpl.json"));
}

TEST_F(Bundles, EntriesThatWouldLeaveTheBundleAreRefused) {
  std::string file = dir / "evil";
  // Four shapes of escape: a leading step up, an absolute path, a path that enters a folder and
  // then climbs two levels, ending above the root, and one that uses backslashes as separators.
  const std::vector<std::string> bad = {"../escape.txt", "/etc/abs.txt", "a/../../up.txt", "win\\style.txt"};
  testsupport::ZipEntries entries = {{"ok.txt", "fine"}};
  for (const auto& b : bad) entries.emplace_back(b, "bad");
  WriteZip(file, entries);
  ASSERT_EQ(testsupport::UnzipList(file).size(), 1 + bad.size());  // really in the archive

  // Capture begins before the bundle is opened, because each refusal must already be in the log
  // when the loop first asks for that entry.
  LogCapture log;
  auto bundle = AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->GetAllAssetNames(), std::vector<std::string>{"ok.txt"});
  for (const auto& b : bad) {
    SCOPED_TRACE(b);
    EXPECT_TRUE(log.Contains("entry \"" + b + "\" would leave the bundle; refused"));
    // Being left out of the list is not enough: asking for the exact entry name must fail too.
    EXPECT_FALSE(bundle->LoadBytes(b));
  }
  EXPECT_EQ(bundle->LoadText("ok.txt")->text(), "fine");
}

TEST_F(Bundles, MissingNotZipAndDamagedEntriesFailWithoutCrashing) {
  std::string error;
  EXPECT_FALSE(AssetBundle::LoadFromFile(dir / "none", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(AssetBundle::LoadFromFile(dir.Write("plain", "just text"), &error));
  EXPECT_FALSE(AssetBundle::LoadFromFile(dir.path(), &error));  // a folder

  // A stored entry with one byte changed: its checksum no longer matches.
  std::string file = dir / "damaged";
  // Stored entries are not compressed, so the text appears byte for byte in the file and can be
  // searched for. The marker is in the content only, not in an entry name, so the match lies in
  // the data of a.txt.
  WriteZip(file, {{"a.txt", "MARKER-0123456789"}, {"b.txt", "intact"}}, /*store=*/true);
  std::string bytes = testsupport::ReadFile(file);
  size_t at = bytes.find("MARKER-");
  ASSERT_NE(at, std::string::npos);
  // Replacing a byte keeps the file's length and all offsets, so the archive still opens and b.txt
  // is untouched.
  bytes[at] = 'X';
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the bundle opens it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  auto bundle = AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(bundle);
  LogCapture log;
  EXPECT_FALSE(bundle->LoadBytes("a.txt"));
  EXPECT_TRUE(log.Contains("a.txt is damaged"));
  EXPECT_EQ(bundle->LoadBytes("b.txt"), "intact");
}

TEST_F(Bundles, AsyncLoadsCompleteThroughTheFrameLoop) {
  std::string file = dir / "async";
  WriteZip(file, {{"t.txt", "later"}});
  auto open = AssetBundle::LoadFromFileAsync(file);
  auto missing = AssetBundle::LoadFromFileAsync(dir / "nope");
  // Nothing completes inside the call that starts a request. That leaves time to attach a handler
  // to completed before the next frame raises it.
  EXPECT_FALSE(open->isDone());
  int completions = 0;
  open->completed.Add([&](AssetBundleCreateRequest*) { ++completions; });
  Player::RunFrame();
  ASSERT_TRUE(open->isDone());
  EXPECT_EQ(completions, 1);
  ASSERT_TRUE(open->assetBundle());
  // A failed request also finishes, so code waiting on isDone does not hang; the null bundle and
  // the error text tell failure from success.
  EXPECT_TRUE(missing->isDone());
  EXPECT_FALSE(missing->assetBundle());
  EXPECT_FALSE(missing->error().empty());

  auto bundle = open->assetBundle();
  auto req = bundle->LoadAssetAsync("t.txt");
  // The path is not checked when the request is made: a missing asset still yields a request,
  // which finishes with a null asset.
  auto gone = bundle->LoadAssetAsync("absent.txt");
  EXPECT_FALSE(req->isDone());
  EXPECT_FALSE(req->asset());
  Player::RunFrame();
  ASSERT_TRUE(req->isDone());
  ASSERT_TRUE(std::dynamic_pointer_cast<TextAsset>(req->asset()));
  EXPECT_EQ(std::dynamic_pointer_cast<TextAsset>(req->asset())->text(), "later");
  EXPECT_TRUE(gone->isDone());
  EXPECT_FALSE(gone->asset());
}

TEST(BundleManifest, FullDependencyListsPutDependenciesFirst) {
  auto m = AssetBundleManifest::Parse(R"({"bundles": {
      "game": ["ui", "sound"], "ui": ["fonts", "common"], "sound": ["common"], "fonts": ["common"],
      "common": [], "loopA": ["loopB"], "loopB": ["loopA"]}})");
  ASSERT_TRUE(m);
  // For game, the walk goes through ui to fonts to common before listing anything, giving common,
  // fonts, ui; sound follows, and its own need for common is already met. Each bundle appears
  // once, the one asked about is left out, and the loop between loopA and loopB ends after the
  // other member.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"game", {"common", "fonts", "ui", "sound"}},
      {"ui", {"common", "fonts"}},
      {"common", {}},
      {"unknown", {}},
      {"loopA", {"loopB"}},
  };
  for (const auto& [bundle, want] : cases) EXPECT_EQ(m->GetAllDependencies(bundle), want) << bundle;
  EXPECT_EQ(m->GetDirectDependencies("game"), (std::vector<std::string>{"ui", "sound"}));

  // In turn: a root that is not an object, no bundles key, a dependency list that is a string, a
  // dependency that is a number, and JSON that breaks off.
  for (const char* bad : {"[]", "{}", R"({"bundles": {"a": "b"}})", R"({"bundles": {"a": [1]}})", "{"}) {
    std::string error;
    EXPECT_FALSE(AssetBundleManifest::Parse(bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(BuiltInStore, TexturesAndClipsLoadByPath) {
  TempDir dir("res-store");
  {
    // Each stream is a temporary that closes at its semicolon, so the files are complete before
    // anything is loaded.
    std::ofstream(dir / "pic.png", std::ios::binary) << Png1x1({1, 2, 3, 4});
    std::ofstream(dir / "beep.wav", std::ios::binary) << Wav(8);
    std::ofstream(dir / "bad.jpg", std::ios::binary) << "no";
  }
  Resources::SetRoot(dir.path());
  // Paths leave out the extension; the store finds the file that carries one.
  ASSERT_TRUE(Resources::LoadTexture("pic"));
  EXPECT_EQ(Resources::LoadTexture("pic")->GetPixel(0, 0), (Color32{1, 2, 3, 4}));
  EXPECT_EQ(Resources::LoadAudio("beep")->samples(), 8);
  EXPECT_TRUE(std::dynamic_pointer_cast<AudioClip>(Resources::Load("beep")));
  EXPECT_TRUE(Resources::Exists("pic"));
  EXPECT_FALSE(Resources::LoadTexture("bad"));
  EXPECT_FALSE(Resources::Load("../pic"));
  // The root is set through a static call and outlives this test, so it is moved off the directory
  // before the test ends.
  Resources::SetRoot("");
}
