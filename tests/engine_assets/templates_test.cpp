/*
 * Checks that JSON files become live objects: templates, scenes, text assets and single field
 * values. The fixture registers a probing component, writes files below a temporary directory and
 * makes that directory the resource root, so each test goes through the same loading path from
 * disk to object. The probe notes in Awake what it can already see, which separates the filling of
 * fields from the waking of objects. Registration has to come before a file that names the
 * component is instantiated. The codec test at the end needs neither files nor a world and
 * converts values directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A component with one field of each kind the files use.
class Probe : public Behaviour {
 public:
  std::string TypeName() const override { return "Probe"; }
  // Takes a snapshot at the moment of waking. Looking at the fields after Instantiate returns
  // could not show whether they were set before or after this call.
  void Awake() override {
    awakeSawLabel = label;
    awakeSawTarget = target.alive();
  }
  std::string label;
  int count = 0;
  float speed = 0;
  bool flag = false;
  Vector3 offset;
  Color tint;
  std::vector<std::string> words;
  Ref<GameObject> target;
  Ref<Probe> peer;
  // Stays empty if Awake does not run, even though label itself has been filled; the inactive
  // object in the panel relies on this difference.
  std::string awakeSawLabel;
  bool awakeSawTarget = false;
};

class Templates : public ::testing::Test {
 protected:
  void SetUp() override {
    Player::ResetWorld();
    Time::UseManualClock();
    // Ties each JSON key to a member, whose type decides how the value is read. A key that is not
    // registered here is reported as an unknown field.
    ComponentRegistry::Register<Probe>("Probe")
        .Field("label", &Probe::label)
        .Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("flag", &Probe::flag)
        .Field("offset", &Probe::offset)
        .Field("tint", &Probe::tint)
        .Field("words", &Probe::words)
        .Field("target", &Probe::target)
        .Field("peer", &Probe::peer);
    // The process id keeps test programs running at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("res-" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same id may have left, so a test cannot find a stale
    // file.
    fs::remove_all(dir);
    fs::create_directories(dir / "Data");
    Resources::SetRoot(dir.string());
  }
  void TearDown() override {
    Player::ResetWorld();
    fs::remove_all(dir);
  }
  // An output stream does not create folders, so the parents are made first. The unnamed stream
  // closes at the end of its statement, and the file can be loaded at once.
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel) << text;
  }
  fs::path dir;
};

// References are paths that start below the template's root. The root's probe points down into the
// tree and the inner one points back up, so neither direction can be settled by creating objects
// in a lucky order. The offset has two numbers only, and the missing third reads as 0.
const char* kPanel = R"({
  "name": "Panel", "layer": 5, "position": [1, 2, 3], "scale": [2, 2, 2],
  "components": [{"type": "Probe", "fields": {
      "label": "root", "count": 3, "speed": 1.5, "flag": true, "offset": [1, 2], "tint": [1, 0, 0, 0.5],
      "words": ["a", "b"], "target": {"ref": "Bg/Label"}, "peer": {"ref": "Bg/Label", "component": "Probe"}}}],
  "children": [
    {"name": "Bg", "children": [
      {"name": "Label", "active": false, "components": [{"type": "Probe", "fields": {"label": "inner", "target": {"ref": ""}}}]}
    ]}
  ]
})";

TEST_F(Templates, FieldsAndReferencesAreSetBeforeAwake) {
  Write("UI/Panel.tpl.json", kPanel);
  auto tpl = Resources::LoadTemplate("UI/Panel");
  ASSERT_TRUE(tpl);
  GameObject* go = Instantiate(*tpl);
  ASSERT_TRUE(go);
  auto* p = go->GetComponent<Probe>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->awakeSawLabel, "root");
  // The target is a grandchild of the object being woken, so the whole tree has to exist and its
  // references be resolved before the first Awake.
  EXPECT_TRUE(p->awakeSawTarget);
  EXPECT_EQ(p->count, 3);
  EXPECT_FLOAT_EQ(p->speed, 1.5f);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->offset, Vector3(1, 2, 0));
  EXPECT_EQ(p->tint, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(p->words, (std::vector<std::string>{"a", "b"}));
  GameObject* label = go->transform()->Find("Bg/Label")->gameObject();
  EXPECT_EQ(p->target.get(), label);
  EXPECT_EQ(p->peer.get(), label->GetComponent<Probe>());
  EXPECT_EQ(label->GetComponent<Probe>()->target.get(), go);
  EXPECT_FALSE(label->activeSelf());
  EXPECT_EQ(label->GetComponent<Probe>()->awakeSawLabel, "") << "an inactive object is not woken";
  EXPECT_EQ(go->layer(), 5);
  EXPECT_EQ(go->transform()->localScale(), Vector3(2, 2, 2));
}

TEST_F(Templates, CopiesRemapReferencesIntoTheCopy) {
  Write("UI/Panel.tpl.json", kPanel);
  GameObject* original = Instantiate(*Resources::LoadTemplate("UI/Panel"));
  GameObject* outside = GameObject::Create("outside");
  // Gives the tree one reference that leads out of it, next to the ones that stay inside. Copying
  // has to treat the two kinds differently.
  original->transform()->Find("Bg")->gameObject()->AddComponent<Probe>()->target = outside;

  GameObject* copy = Instantiate(original);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name(), "Panel(Clone)");
  auto* p = copy->GetComponent<Probe>();
  GameObject* copyLabel = copy->transform()->Find("Bg/Label")->gameObject();
  EXPECT_EQ(p->target.get(), copyLabel) << "a reference inside the tree points into the copy";
  EXPECT_EQ(copyLabel->GetComponent<Probe>()->target.get(), copy);
  EXPECT_EQ(copy->transform()->Find("Bg")->gameObject()->GetComponent<Probe>()->target.get(), outside)
      << "a reference outside the tree stays";
  EXPECT_EQ(p->words, (std::vector<std::string>{"a", "b"}));
  // The copy keeps the position from the file and is not moved to the origin.
  EXPECT_EQ(copy->transform()->position(), original->transform()->position());
}

TEST_F(Templates, BadFilesAreReportedNotFatal) {
  LogCapture log;
  Write("a.tpl.json", "{ not json");
  EXPECT_FALSE(Resources::LoadTemplate("a"));
  // Three separate faults in one file: an unknown component type, a value of the wrong type and an
  // unknown field. Each is logged and skipped, and the remaining parts are still built.
  Write("b.tpl.json", R"({"name": "B", "components": [{"type": "Nope"}, {"type": "Probe", "fields": {"count": "x", "zzz": 1}}]})");
  GameObject* b = Instantiate(*Resources::LoadTemplate("b"));
  ASSERT_TRUE(b);
  // A value that cannot be read leaves the member at its initial 0.
  EXPECT_EQ(b->GetComponent<Probe>()->count, 0);
  EXPECT_TRUE(log.Contains("unknown component type 'Nope'"));
  EXPECT_TRUE(log.Contains("Probe.count"));
  EXPECT_TRUE(log.Contains("has no field 'zzz'"));
  // A path that climbs out of the root and an absolute one are both turned down.
  EXPECT_FALSE(Resources::LoadTemplate("../etc/passwd"));
  EXPECT_FALSE(Resources::LoadText("/etc/passwd"));
}

TEST_F(Templates, TextAssetsByPathWithoutExtension) {
  Write("Data/Channel.txt", R"({"ChannelID":"2001"})");
  auto t = Resources::LoadText("Data/Channel");
  ASSERT_TRUE(t);
  // The file holds JSON, but a text asset hands it back character for character, without parsing
  // it.
  EXPECT_EQ(t->text(), R"({"ChannelID":"2001"})");
  EXPECT_EQ(t->name(), "Channel");
  EXPECT_FALSE(Resources::LoadText("Data/Missing"));
}

TEST_F(Templates, SceneFilesLoadWithReferencesAcrossRoots) {
  // Host comes before UI in the list, so its reference points to a root object that follows it. It
  // can only be resolved once all roots are built. In a scene the path begins with the root
  // object's name.
  Write("Scenes/Game.scene.json", R"({"name": "Game", "objects": [
    {"name": "Host", "components": [{"type": "Probe", "fields": {"target": {"ref": "UI/Camera"}}}]},
    {"name": "UI", "children": [{"name": "Camera"}]}]})");
  InstallSceneFiles((dir / "Scenes").string());
  ASSERT_TRUE(SceneManager::LoadScene("Game"));
  Player::RunFrame();
  GameObject* host = GameObject::Find("Host");
  ASSERT_TRUE(host);
  EXPECT_EQ(host->GetComponent<Probe>()->target.get(), GameObject::Find("UI/Camera"));
  // Camera is a child of UI, so it does not count as a root.
  EXPECT_EQ(SceneManager::GetActiveScene()->rootCount(), 2);
  EXPECT_FALSE(SceneManager::LoadScene("Missing"));
  EXPECT_FALSE(SceneManager::LoadScene("../Scenes/Game"));
}

}  // namespace

namespace {

// Serves as both resolver and writer, so one object can be passed to Read and to Write. Vectors
// and curves hold no object references, so finding nothing is enough.
class NoRefs final : public RefResolver, public RefWriter {
 public:
  GameObject* Resolve(const Json&) override { return nullptr; }
  Json Write(GameObject*) override { return nullptr; }
};

TEST(FieldCodecs, FourVectorsAndCurvesReadAndWriteBack) {
  NoRefs r;
  Vector4 v = FieldCodec<Vector4>::Read(Json::parse("[1, 2, 3, 4]"), r);
  EXPECT_EQ(v, Vector4(1, 2, 3, 4));
  EXPECT_EQ(FieldCodec<Vector4>::Write(v, r), Json::parse("[1.0, 2.0, 3.0, 4.0]"));
  // Three numbers are not padded to four; a wrong count throws.
  EXPECT_THROW(FieldCodec<Vector4>::Read(Json::parse("[1, 2, 3]"), r), FieldError);

  // Tangents may be left out (0); keys are sorted by time.
  AnimationCurve c = FieldCodec<AnimationCurve>::Read(Json::parse("[[1, 1, 1, 0], [0, 0]]"), r);
  ASSERT_EQ(c.length(), 2);
  EXPECT_EQ(c.keys()[0], (Keyframe{0, 0, 0, 0}));
  EXPECT_EQ(FieldCodec<AnimationCurve>::Read(FieldCodec<AnimationCurve>::Write(c, r), r), c);
  // A key needs at least a time and a value, and the curve itself must be a list.
  EXPECT_THROW(FieldCodec<AnimationCurve>::Read(Json::parse("[[1]]"), r), FieldError);
  EXPECT_THROW(FieldCodec<AnimationCurve>::Read(Json::parse("{}"), r), FieldError);
}

}  // namespace
