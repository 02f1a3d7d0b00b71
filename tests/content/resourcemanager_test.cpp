// The resource manager on real zip bundles (written with libzip, checked with unzip), its built-in
// store, its clean-up tasks, the global access point and scene loading.
#include <any>
#include <tuple>

#include "ContentFixture.h"
#include "client/ui/IMO.h"
#include "client/content/SceneUtils.h"
#include "client/base/Util.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/media/Texture2D.h"
#include "engine/ui/UI.h"

using namespace engine;
using Brennic::KelvoraAssetbundleConfig;
using Brennic::ResourceManager;
using contenttest::ContentFixture;
using testsupport::WriteZip;

namespace {

// The child Seat lets a test check that an instance brings its hierarchy along, not just its root.
const char* kTable = R"({"name": "Table", "children": [{"name": "Seat"}]})";
const char* kFrame = R"({"name": "Frame"})";

// Encodes a 2 by 2 picture in one colour, so a test may read whichever pixel it likes, whatever
// the row order.
std::string Png(Color32 c) {
  Texture2D t(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) t.SetPixel(x, y, c);
  return t.EncodeToPNG();
}

// Adds a ready-made chain of three bundles to the shared fixture. The manager keeps its bundles
// and assets in static members, which the tests read and fill directly; a test that switches to
// debug mode sets the flag first and then calls Reset.
class Content : public ContentFixture {
 protected:
  // game (not base) -> ui (base, shipped with the app only) -> common (base).
  void WriteThreeBundles() {
    // Configured paths and zip entries differ in folder, and Table.prefab also differs in
    // extension from Table.tpl.json. They are paired by the bare file name, so an entry renamed in
    // one place must be renamed in the other.
    WriteConfig({{"game", Entry("game", false, {"Assets/Game/Table.prefab", "Assets/Game/deal.wav"})},
                 {"ui", Entry("ui", true, {"Assets/UI/Frame.prefab"})},
                 {"common", Entry("common", true, {"Assets/Common/Back.png"})}},
                {{"game", {"ui"}}, {"ui", {"common"}}, {"common", nlohmann::json::array()}});
    WriteZip(Downloaded("game"), {{"game/Table.tpl.json", kTable},
                                  {"game/deal.wav", AudioClip::Create("deal", 400, 1, 8000)->EncodeWav()}});
    // Only this bundle goes to the shipped folder; the other two are downloads. Loading the chain
    // thus shows that a bundle with no downloaded file is still found in the app.
    WriteZip(Shipped("ui"), {{"ui/Frame.tpl.json", kFrame}});
    WriteZip(Downloaded("common"), {{"common/Back.png", Png({1, 2, 3, 255})}});
  }
};

// The map is ordered by key, so expected lists must be alphabetical: common before ui, although ui
// depends on common.
std::vector<std::string> Keys(const std::map<std::string, std::shared_ptr<AssetBundle>>& m) {
  std::vector<std::string> out;
  for (auto& [k, v] : m) out.push_back(k);
  return out;
}

}  // namespace

TEST_F(Content, BundleWithDependenciesLoadsOnceAndOnlyBaseBundlesStayOpen) {
  WriteThreeBundles();
  ASSERT_EQ(testsupport::UnzipList(Downloaded("game")),
            (std::vector<std::string>{"game/Table.tpl.json", "game/deal.wav"}));
  // Collects what the load callback reports. The any holds an Object pointer, and any_cast needs
  // that exact type: asking for a GameObject pointer would throw.
  std::vector<std::pair<std::string, Object*>> told;
  ResourceManager::InitCallBack.Add([&](const std::string& path, const std::any& obj) {
    told.emplace_back(path, std::any_cast<Object*>(obj));
  });
  // Set before the host is made, so that this hook adds no states to its state machine and the
  // test drives bundles only.
  PokerClient::buildStates = [](Brennic::KelvoraFSMStateMachine&) {};
  MakeHost();
  Log::SetEnabled(true);  // the host turns the engine log off outside debug builds

  LogCapture log;
  // Despite its name the call returns the finished instance; no frame runs before the checks that
  // follow.
  auto* first = dynamic_cast<GameObject*>(ResourceManager::LoadAsync("Assets/Game/Table.prefab", "GameObject"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name(), "Table");
  EXPECT_TRUE(first->activeSelf());
  EXPECT_TRUE(first->transform()->Find("Seat"));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], (std::pair<std::string, Object*>{"Assets/Game/Table.prefab", first}));

  // Every asset the configuration lists for the three bundles was taken; the base bundles stay
  // open, the game bundle waits for the next frame to be closed.
  for (const char* path : {"Assets/Game/Table.prefab", "Assets/Game/deal.wav", "Assets/UI/Frame.prefab",
                           "Assets/Common/Back.png"})
    EXPECT_TRUE(ResourceManager::loadedAssets.count(path)) << path;
  EXPECT_EQ(Keys(ResourceManager::loadedAssetbundles), (std::vector<std::string>{"common", "ui"}));
  ASSERT_EQ(ResourceManager::unloadAssetbundles.size(), 1u);
  // A shared pointer of its own, so the bundle can still be asked whether it is open after the
  // next frame has emptied the list.
  auto game = ResourceManager::unloadAssetbundles[0];
  EXPECT_TRUE(game->isLoaded());

  Frame();  // the host's frame runs the per-frame step
  EXPECT_TRUE(ResourceManager::unloadAssetbundles.empty());
  EXPECT_FALSE(game->isLoaded());
  EXPECT_TRUE(ResourceManager::loadedAssetbundles.at("ui")->isLoaded());

  // The bundle is not needed again: its assets are kept.
  std::filesystem::remove(Downloaded("game"));
  // With the zip file gone, this load can succeed only from the kept assets. It gives a new
  // instance, not the first one again, and the callback is told a second time.
  auto* second = dynamic_cast<GameObject*>(ResourceManager::LoadAsync("Assets/Game/Table.prefab", "GameObject"));
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(told.size(), 2u);
  // The capture began before the first load, so these two checks cover both loads and the closing
  // frame in between.
  EXPECT_FALSE(log.Contains("error"));
  EXPECT_EQ(log.Count("AssetBundle "), 0);

  ASSERT_TRUE(ResourceManager::getInstance().LoadAudio("Assets/Game/deal.wav", true));
  // 400 samples at 8000 per second last 400 / 8000 = 0.05 seconds.
  EXPECT_FLOAT_EQ(ResourceManager::getInstance().LoadAudio("Assets/Game/deal.wav", true)->length(), 0.05f);
  ASSERT_TRUE(ResourceManager::LoadTexture("Assets/Common/Back.png"));
  EXPECT_EQ(ResourceManager::LoadTexture("Assets/Common/Back.png")->GetPixel(1, 1), (Color32{1, 2, 3, 255}));
  EXPECT_FALSE(ResourceManager::LoadTexture("Assets/Game/deal.wav"));  // not a texture

  GameObject* parent = GameObject::Create("Parent");
  // Shows how the frame is attached: if its world scale were kept, its local scale under this
  // parent would become 1/3 instead of 1.
  parent->transform()->set_localScale({3, 3, 3});
  GameObject* frame = ResourceManager::LoadAndInstanceInBundle("Assets/UI/Frame.prefab", "MyFrame", parent->transform());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->name(), "MyFrame");
  EXPECT_EQ(frame->transform()->parent(), parent->transform());
  EXPECT_EQ(frame->transform()->localPosition(), Vector3::zero());
  EXPECT_EQ(frame->transform()->localScale(), Vector3::one());
  EXPECT_FALSE(ResourceManager::LoadAndInstanceInBundle("Assets/Common/Back.png"));  // not a scene object

  EXPECT_FALSE(ResourceManager::LoadAsync("Assets/None.prefab", ""));
  EXPECT_TRUE(log.Has(LogType::Error, "LoadAsync error: no found =Assets/None.prefab"));

  // Held here because OnRelease empties the map, after which the bundle could not be reached to
  // see that it was closed.
  auto ui = ResourceManager::loadedAssetbundles.at("ui");
  ResourceManager::OnRelease();
  EXPECT_FALSE(ui->isLoaded());
  EXPECT_TRUE(ResourceManager::loadedAssetbundles.empty());
  EXPECT_TRUE(ResourceManager::loadedAssets.empty());
}

TEST_F(Content, ConfigurationMapsEachPathToItsFirstBundle) {
  // Both first and second list Dup.txt, and first comes earlier in the text as well as by name.
  // The entry broken has a number for a name, while bare has nothing but a name and still counts
  // as a valid dependency.
  WriteConfig({{"first", Entry("first", false, {"Assets/Shared/Dup.txt", "Assets/A.txt"})},
               {"broken", {{"name", 7}}},
               {"second", Entry("second", true, {"Assets/Shared/Dup.txt", "Assets/B.txt"})},
               {"bare", {{"name", "bare"}}}},
              {{"first", nlohmann::json::array()}, {"second", {"bare"}}});
  // Must exist before getInstance, since that call reads the configuration and logs the malformed
  // entry.
  LogCapture log;
  auto& config = KelvoraAssetbundleConfig::getInstance();
  EXPECT_TRUE(log.Contains("bundle entry broken is malformed; skipped"));
  const std::pair<const char*, const char*> owners[] = {
      {"Assets/Shared/Dup.txt", "first"}, {"Assets/A.txt", "first"}, {"Assets/B.txt", "second"}, {"Assets/C.txt", ""}};
  for (const auto& [path, bundle] : owners) {
    EXPECT_EQ(config.GetAssetBundleName(path), bundle) << path;
    // The expected answer follows from the owner: Assets/C.txt has the empty name, so HasPrefab
    // must be false, and the other three must be true.
    EXPECT_EQ(config.HasPrefab(path), *bundle != '\0') << path;
  }
  EXPECT_TRUE(config.IsBaseBundle("second"));
  EXPECT_FALSE(config.IsBaseBundle("first"));
  EXPECT_FALSE(config.IsBaseBundle("bare"));  // "isbase" missing
  EXPECT_FALSE(config.IsBaseBundle("nobody"));
  EXPECT_EQ(config.GetAssetsList("second"), (std::vector<std::string>{"Assets/Shared/Dup.txt", "Assets/B.txt"}));
  EXPECT_TRUE(config.GetAssetsList("nobody").empty());
  EXPECT_EQ(config.GetAllDependencies("second"), std::vector<std::string>{"bare"});

  // The path is served from the first bundle even though the second holds a file of that name too.
  WriteZip(Downloaded("first"), {{"Dup.txt", "from first"}, {"A.txt", "a"}});
  WriteZip(Downloaded("second"), {{"Dup.txt", "from second"}, {"B.txt", "b"}});
  auto* text = dynamic_cast<TextAsset*>(ResourceManager::LoadAsync("Assets/Shared/Dup.txt", "TextAsset"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "from first");

  // No configuration bundle at all: logged, nothing mapped.
  KelvoraAssetbundleConfig::Release();
  // The configuration was released just before, so the next getInstance has to read from disk
  // again and finds the file gone.
  std::filesystem::remove(Downloaded("Info_Local.assetbundle"));
  LogCapture log2;
  EXPECT_FALSE(KelvoraAssetbundleConfig::getInstance().HasPrefab("Assets/A.txt"));
  EXPECT_TRUE(log2.Contains("no text asset AssetBundles"));
}

TEST_F(Content, BundleNamesThatLeaveTheBundleFolderAreRefused) {
  // Three ways out of the folder: a leading "..", an absolute path, and a name that starts
  // harmlessly. In sub/../../deep the first ".." cancels sub and the second climbs above the
  // bundle folder. The entry sub/fine shows that a slash alone is no ground for refusal.
  WriteConfig({{"up", Entry("../outside", false, {"Assets/Up.txt"})},
               {"abs", Entry((root / "data/abs").string(), false, {"Assets/Abs.txt"})},
               {"deep", Entry("sub/../../deep", false, {"Assets/Deep.txt"})},
               {"sub/fine", Entry("sub/fine", false, {"Assets/Fine.txt"})}},
              {{"sub/fine", {"../dep"}}});
  // Real bundles wait where the names point, so only the check keeps them out.
  WriteZip((root / "data/outside").string(), {{"Up.txt", "up"}});
  WriteZip((root / "data/abs").string(), {{"Abs.txt", "abs"}});
  WriteZip((root / "data/deep").string(), {{"Deep.txt", "deep"}});
  // The bundle folder lies directly under data, so "../dep" points at exactly this file.
  WriteZip((root / "data/dep").string(), {{"Dep.txt", "dep"}});
  WriteZip(Downloaded("sub/fine"), {{"Fine.txt", "fine"}});

  LogCapture log;
  const std::pair<const char*, std::string> refused[] = {
      {"Assets/Up.txt", "../outside"}, {"Assets/Abs.txt", (root / "data/abs").string()}, {"Assets/Deep.txt", "sub/../../deep"}};
  // The message must quote the name as configured, not a resolved form of it.
  for (const auto& [path, name] : refused) {
    EXPECT_FALSE(ResourceManager::LoadAsync(path, "")) << path;
    EXPECT_TRUE(log.Has(LogType::Error, "ResourceManager: bundle name \"" + name +
                                            "\" would leave the bundle folder; refused"))
        << name;
  }
  // A bundle in a subfolder is fine; its escaping dependency is refused and reported missing.
  auto* fine = dynamic_cast<TextAsset*>(ResourceManager::LoadAsync("Assets/Fine.txt", ""));
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->text(), "fine");
  EXPECT_TRUE(log.Contains("bundle name \"../dep\" would leave the bundle folder; refused"));
  EXPECT_TRUE(log.Has(LogType::Error, "UnloadBase error:../dep not found."));
}

TEST_F(Content, OfSeveralAssetsNamedAlikeTheScreenTemplateIsTaken) {
  ui::RegisterComponents();  // "UI widget" is what the toolkit's component table says it is
  WriteConfig({{"screens", Entry("screens", false, {"Assets/UI/Panel.prefab", "Assets/UI/Icon.prefab"})}},
              nlohmann::json::object());
  // The two templates have the same root name and differ in the child: a UIButton here, a UILabel
  // in the next. Only the one with the label counts as a screen.
  const char* plain = R"({"name": "Panel", "children": [{"name": "Hit", "components": [{"type": "UIButton"}]}]})";
  const char* screen = R"({"name": "Panel", "children": [{"name": "Title", "components": [{"type": "UILabel"}]}]})";
  // The order is chosen so that taking the first match fails: a picture named Panel comes first,
  // then the plain template, and the screen last. Icon has two plain candidates, so there is
  // nothing to decide between them.
  WriteZip(Downloaded("screens"), {{"art/Panel.png", Png({0, 0, 0, 255})},
                                   {"plain/Panel.tpl.json", plain},
                                   {"screen/Panel.tpl.json", screen},
                                   {"a/Icon.tpl.json", plain},
                                   {"b/Icon.tpl.json", plain}});
  ResourceManager::AsyncLoadCoroutine("screens");
  // Indexing adds an empty entry when the path is missing, which the assertion then catches. The
  // check for Icon uses count instead, as indexing would create the very key that must be absent.
  auto tpl = std::dynamic_pointer_cast<Template>(ResourceManager::loadedAssets["Assets/UI/Panel.prefab"]);
  ASSERT_TRUE(tpl);
  EXPECT_EQ(tpl->path(), "screen/Panel.tpl.json");
  EXPECT_FALSE(ResourceManager::loadedAssets.count("Assets/UI/Icon.prefab"));  // two, neither a screen
}

TEST_F(Content, InDebugBuildsTheBuiltInStoreStandsInForBundles) {
  Orrinet::AppConst::DebugMode = true;
  // Comes after the flag is set, so whatever the manager builds anew on its next use already sees
  // debug mode.
  ResourceManager::Reset();
  std::filesystem::create_directories(root / "app/Resources/Assets/Game");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load. The path asked for later leaves out .tpl.json.
  std::ofstream(root / "app/Resources/Assets/Game/Chip.tpl.json") << R"({"name": "Chip"})";
  int told = 0;
  ResourceManager::InitCallBack.Add([&](const std::string&, const std::any&) { ++told; });
  auto* chip = dynamic_cast<GameObject*>(ResourceManager::LoadAsync("Assets/Game/Chip", ""));
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->name(), "Chip");
  // An asset from the built-in store is reported to the callback once, just as one from a bundle
  // is.
  EXPECT_EQ(told, 1);
}

TEST_F(Content, BuiltInTemplatesTextsAndTextures) {
  std::filesystem::create_directories(root / "app/Resources/UI");
  // Stored inactive on purpose: the instance being active later can then only come from the
  // loader.
  std::ofstream(root / "app/Resources/UI/Panel.tpl.json") << R"({"name": "Panel", "active": false})";
  // Present from the start, so the release part of the test also proves that the variant is
  // ignored: it must get Panel, not PokerPanel.
  std::ofstream(root / "app/Resources/UI/Panel@@poker.tpl.json") << R"({"name": "PokerPanel"})";
  std::ofstream(root / "app/Resources/UI/Only.tpl.json") << R"({"name": "Only"})";
  std::ofstream(root / "app/Resources/UI/Note.txt") << "a note";
  // Opened as binary because a text stream may change newline bytes on some platforms, which would
  // spoil the picture.
  std::ofstream(root / "app/Resources/UI/Pic.png", std::ios::binary) << Png({200, 100, 50, 255});
  std::vector<std::tuple<std::string, GameObject*, std::string>> relabelled;
  // Records what the loader passes to the language hook. A single load must leave a single record,
  // with the path as asked for, the new instance and the language.
  ResourceManager::changeGameObjectLanguage = [&](const std::string& path, GameObject* go, const std::string& language) {
    relabelled.emplace_back(path, go, language);
  };
  auto& rm = ResourceManager::getInstance();

  // Release builds load the path as given.
  GameObject* panel = ResourceManager::LoadAndInstance("UI/Panel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->name(), "Panel");
  EXPECT_TRUE(panel->activeSelf());  // instances are activated
  ASSERT_EQ(relabelled.size(), 1u);
  EXPECT_EQ(relabelled[0], (std::tuple<std::string, GameObject*, std::string>{"UI/Panel", panel, "en"}));
  GameObject* parent = GameObject::Create("Parent");
  GameObject* named = ResourceManager::LoadAndInstance("UI/Only", "Renamed", parent);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->name(), "Renamed");
  EXPECT_EQ(named->transform()->parent(), parent->transform());
  EXPECT_EQ(rm.Load("UI/Note"), nullptr);  // a text, not a template
  EXPECT_EQ(ResourceManager::LoadTextAsset("UI/Note"), "a note");
  // This path holds a template, not a text; the result is an empty string, the same as for missing
  // content.
  EXPECT_EQ(ResourceManager::LoadTextAsset("UI/Panel"), "");
  // LoadTexture2D returns encoded bytes rather than a texture, so they are decoded here. Encoding
  // may shift a colour a little, hence the tolerance: red may be 197 to 203 for a stored 200.
  auto jpg = Texture2D::Decode(rm.LoadTexture2D("UI/Pic"));
  ASSERT_TRUE(jpg);
  EXPECT_NEAR(jpg->GetPixel(0, 0).r, 200, 3);
  EXPECT_EQ(rm.LoadTexture2D("UI/Missing"), "");

  LogCapture log;
  EXPECT_FALSE(ResourceManager::LoadAndInstance("UI/Missing"));
  EXPECT_TRUE(log.Has(LogType::Error, "[ResourceManager.LoadAndInstance] the game(path =  UI/Missing) is null! "));
  // The cast picks the Transform overload, as a bare nullptr would fit the GameObject one too. The
  // message has one space after the equals sign where the call above logs two, so the exact text
  // tells the two apart.
  EXPECT_FALSE(ResourceManager::LoadAndInstance("UI/Missing", "x", static_cast<Transform*>(nullptr)));
  EXPECT_TRUE(log.Has(LogType::Error, "[ResourceManager.LoadAndInstance] the game(path = UI/Missing) is null! "));

  // Debug builds prefer the app's own variant ("@@" + the channel's app name, lower case) when there is one.
  Orrinet::AppConst::DebugMode = true;
  ResourceManager::Reset();
  // The variant's path comes back without an extension, ready for Load. UI/Only has no variant
  // file, so its path is returned unchanged.
  EXPECT_EQ(ResourceManager::GetRealAssetPath("UI/Panel"), "UI/Panel@@poker");
  EXPECT_EQ(ResourceManager::GetRealAssetPath("UI/Only"), "UI/Only");
  EXPECT_EQ(ResourceManager::getInstance().Load("UI/Panel")->name(), "PokerPanel");
}

// The app's variant goes between the file name and its extension, which starts at the name's last
// dot (a template's ".tpl.json" counts whole); a dot in a folder name is no extension.
TEST_F(Content, AppVariantPathsSplitAtTheLastDotOfTheFileName) {
  // In a.b.png the last dot stands before png, so the variant goes after a.b. In UI/.rc the only
  // dot opens the name, so the whole name is kept and the variant is added at the end.
  struct Case {
    const char* path;
    const char* variant;
  } cases[] = {
      {"a.b.png", "a.b@@x.png"},         {"UI/a.b.c", "UI/a.b@@x.c"},     {"UI/Panel", "UI/Panel@@x"},
      {"UI/Panel.tpl.json", "UI/Panel@@x.tpl.json"}, {"v1.2/Panel", "v1.2/Panel@@x"}, {"UI/.rc", "UI/.rc@@x"},
  };
  for (auto& c : cases) EXPECT_EQ(Orrinet::Util::AppVariantPath(c.path, "x"), c.variant) << c.path;

  std::filesystem::create_directories(root / "app/Resources/UI");
  // The path asked for is UI/Card.v2.back, without .txt. Its last dot makes back the extension, so
  // the variant lands before .back, and this file name has to follow that.
  std::ofstream(root / "app/Resources/UI/Card.v2@@poker.back.txt") << "poker back";
  std::ofstream(root / "app/Resources/UI/Card.v2.back.txt") << "plain back";
  Orrinet::AppConst::DebugMode = true;
  ResourceManager::Reset();
  EXPECT_EQ(ResourceManager::GetRealAssetPath("UI/Card.v2.back"), "UI/Card.v2@@poker.back");
  EXPECT_EQ(ResourceManager::LoadTextAsset("UI/Card.v2.back"), "poker back");
}

TEST_F(Content, DebugBuildWithoutChannelDataAsksToQuit) {
  Orrinet::AppConst::DebugMode = true;
  std::filesystem::remove(root / "app/Resources/Data/Channel.txt");
  // Both the file and the data already in memory must go, or the new manager could still find a
  // channel.
  AppData::SetChannelData(nullptr);
  ResourceManager::Reset();
  // Called only for its effect: setting up the manager is what puts up the tip searched for below.
  ResourceManager::getInstance();
  bool asked = false;
  for (auto& tips : TipsManager::Instance()->tipsList())
    if (tips->id == "VFileNotFound") {
      asked = true;
      EXPECT_EQ(tips->content, "Version file not found");
      ASSERT_TRUE(tips->confirmEvent);
      // Runs the handler as a press on the confirm button would, before the test asks whether the
      // application is quitting.
      tips->confirmEvent();
    }
  // Without this flag the test would pass over a list that lacks the tip, because the checks in
  // the loop would not run at all.
  EXPECT_TRUE(asked);
  EXPECT_TRUE(Application::isQuitting());
}

TEST_F(Content, TextFromABundleFile) {
  // A full file path, not a bundle name: this call goes straight to the zip and needs no
  // configuration.
  std::string file = Downloaded("texts");
  WriteZip(file, {{"lang/Strings.txt", "hello"}});
  EXPECT_EQ(ResourceManager::LoadTextAssetBundle(file, "Strings"), "hello");
  // The asset may be named by its bare name or by its whole entry path with extension; both give
  // the same text.
  EXPECT_EQ(ResourceManager::LoadTextAssetBundle(file, "lang/Strings.txt"), "hello");
  LogCapture log;
  EXPECT_EQ(ResourceManager::LoadTextAssetBundle(file, "Other"), "");
  EXPECT_TRUE(log.Has(LogType::Warning, "在当前assetbundle（" + file + "）找不到文本资源Other!"));
  // A missing file gives an empty string, like a missing asset. Only the log tells the two cases
  // apart.
  EXPECT_EQ(ResourceManager::LoadTextAssetBundle(Downloaded("absent"), "Strings"), "");
  EXPECT_TRUE(log.Contains("cannot open " + Downloaded("absent")));
}

TEST_F(Content, CleanUpTasksRunOnGameTimeAndAtTheEndOfTheFrame) {
  PokerClient::buildStates = [](Brennic::KelvoraFSMStateMachine&) {};
  // The clean-up tasks advance with the host's frames, so it must exist before they are started.
  MakeHost();
  ResourceManager::loadedAssets["Assets/A"] = std::make_shared<TextAsset>("A", "a");
  // Stays to the end as the counterpart: cleaning up one path must not touch the others.
  ResourceManager::loadedAssets["Assets/B"] = std::make_shared<TextAsset>("B", "b");
  ResourceManager::GCPrefab("Assets/A");
  // Six frames of 0.3 s make 1.8 s and the asset is still there; the seventh brings 2.1 s and it
  // is gone. The delay therefore ends between those two times.
  for (int i = 0; i < 6; ++i) Frame(0.3);  // 1.8 s of game time
  EXPECT_TRUE(ResourceManager::loadedAssets.count("Assets/A"));
  Frame(0.3);
  EXPECT_FALSE(ResourceManager::loadedAssets.count("Assets/A"));
  EXPECT_TRUE(ResourceManager::loadedAssets.count("Assets/B"));

  int collected = 0;
  Orrinet::Util::scriptFullCollect = [&] { ++collected; };
  // Without a path the collection is put off: nothing has run when the call returns, one frame
  // later it has run once, and a further frame does not repeat it.
  ResourceManager::GCPrefab();
  EXPECT_EQ(collected, 0);
  Frame();
  EXPECT_EQ(collected, 1);
  Frame();
  EXPECT_EQ(collected, 1);
  // The function refers to the local counter, so it must be taken out before the test returns.
  Orrinet::Util::scriptFullCollect = nullptr;
}

TEST_F(Content, GlobalAccessPointHoldsTheUiRootAndCameras) {
  std::filesystem::create_directories(root / "app/Resources/UI");
  ui::RegisterComponents();
  Screen::height = 720;
  // Constrained to a design height of 1440 units: one screen pixel is two units.
  std::ofstream(root / "app/Resources/UI/UIRoot.tpl.json") << R"({"name": "UIRoot",
      "components": [{"type": "UIRoot", "fields": {"scalingStyle": 1, "manualHeight": 1440}}], "children": [
      {"name": "UICamera"}, {"name": "ChildCamera"}, {"name": "EFCamera"}, {"name": "3DCamera"}]})";
  // The first call builds the root from the template written above; the second must return the
  // same object instead of building another.
  GameObject* uiRoot = IMO::UIRoot();
  ASSERT_TRUE(uiRoot);
  EXPECT_EQ(IMO::UIRoot(), uiRoot);
  EXPECT_FLOAT_EQ(IMO::pixelSize(), 2.0f);
  // Pairs each getter with the child it has to find under the root. SceneCamera looks for the name
  // 3DCamera, which its own name does not suggest.
  const std::pair<GameObject* (*)(), const char*> cameras[] = {
      {IMO::guiCamera, "UICamera"}, {IMO::ChildCamera, "ChildCamera"}, {IMO::EFCamera, "EFCamera"},
      {IMO::SceneCamera, "3DCamera"}};
  for (const auto& [get, name] : cameras) {
    ASSERT_TRUE(get()) << name;
    EXPECT_EQ(get()->name(), name);
    EXPECT_EQ(get()->transform()->parent(), uiRoot->transform());
  }
  GameObject* own = GameObject::Create("My3D");
  // An object set by hand replaces the one found under the root, and need not be a child of it.
  IMO::set_SceneCamera(own);
  EXPECT_EQ(IMO::SceneCamera(), own);

  // A destroyed root is made again; release forgets the root and the GUI camera only.
  // Compared by instance id: a new object may well reuse the destroyed one's address.
  const int childId = IMO::ChildCamera()->GetInstanceID();
  // The children go with the root, so the camera references are now dead too. The getters must
  // notice this and look in the new root, not hand out what they held.
  DestroyImmediate(uiRoot);
  GameObject* again = IMO::UIRoot();
  ASSERT_TRUE(again);
  EXPECT_NE(again->GetInstanceID(), 0);
  ASSERT_NE(IMO::ChildCamera(), nullptr);
  EXPECT_NE(IMO::ChildCamera()->GetInstanceID(), childId);
  IMO::OnRelease();
  // was_set tells a forgotten reference from one whose object has died. The child camera stays
  // alive, so releasing destroys nothing that it belongs to.
  EXPECT_FALSE(IMO::_uiRoot.was_set());
  EXPECT_FALSE(IMO::_guiCamera.was_set());
  EXPECT_TRUE(IMO::_childCamera.alive());

  // Null as long as there is no host; once one is made, the call returns the host's own object.
  EXPECT_EQ(IMO::GlobalGenerateGameObject(), nullptr);
  PokerClient::buildStates = [](Brennic::KelvoraFSMStateMachine&) {};
  PokerClient* host = MakeHost();
  EXPECT_EQ(IMO::GlobalGenerateGameObject(), host->gameObject());
  // OnRelease leaves these three static references alone, so they are cleared by hand to keep them
  // from reaching the next test.
  IMO::_3dCamera.reset();
  IMO::_childCamera.reset();
  IMO::_efCamera.reset();
}

TEST_F(Content, ScenesLoadByNameForTheScripts) {
  // Registering stores a builder under the name; LobbyRoot appears only when the scene is loaded.
  SceneManager::Register("Lobby", [](Scene&) { GameObject::Create("LobbyRoot"); });
  SceneUtils::LoadScene("Lobby");
  // The scene is checked only after a frame, so that a load put off until then has been carried
  // out.
  Frame();
  ASSERT_TRUE(SceneManager::GetActiveScene());
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Lobby");
  EXPECT_TRUE(GameObject::Find("LobbyRoot"));
  LogCapture log;
  // An unknown name is reported by a log line within the call itself; no frame is needed to see
  // it.
  SceneUtils::LoadScene("NoSuchScene");
  EXPECT_TRUE(log.Contains("SceneUtils.LoadScene: no scene named NoSuchScene"));
}
