// The clip file form: what it accepts and what it refuses, and clips loaded from the built-in store
// and from real zip bundles next to the other asset kinds.
#include <gmock/gmock.h>

#include "AnimTest.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Resources.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFile.h"

using namespace engine;
using namespace engine::anim;
using animtest::AnimTest;
using ::testing::HasSubstr;

// Feeds clip JSON to the parser directly, through the resource store and through a zip bundle, and
// checks the resulting clip or the reason for refusing it. Parse returns null and fills the error
// string on bad input; the store and the bundle also return null but put that reason in the log,
// after the file's name. The store and bundle tests write their own files into a temporary
// directory first, and store lookups need the root set to it.
TEST_F(AnimTest, ClipFileFormAndDefaults) {
  std::string error;
  // Keys are given out of order and in both the short form and the form with two tangents. The
  // explicit length of 3 goes well past the last key and must win over it.
  auto clip = AnimationClip::Parse(R"({"wrapMode": "pingpong", "length": 3, "curves": [
      {"path": "A/B", "property": "localPosition.y", "keys": [[1, 5], [0, 2, 0.5, 4]]},
      {"property": "alpha", "keys": [[0.5, 1, 0, 0]]},
      {"path": "A/B", "property": "localPosition.y", "keys": [[0, 9]]}],
      "comment": "members it does not know are left alone"})",
                                   "Bounce", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->name(), "Bounce");
  EXPECT_EQ(clip->wrapMode, WrapMode::PingPong);
  EXPECT_EQ(clip->length(), 3);
  ASSERT_EQ(clip->curves().size(), 2u) << "a second curve on the same path and property replaces the first";
  EXPECT_EQ(clip->curves()[0].path, "A/B");
  // The replacement keeps the first curve's place in the list, ahead of alpha, and none of the old
  // keys survive. A key written as [time, value] gets zero tangents.
  EXPECT_EQ(clip->curves()[0].curve.keys(), (std::vector<Keyframe>{{0, 9, 0, 0}}));
  EXPECT_EQ(clip->curves()[1].path, "") << "no path: the animated object itself";

  auto plain = AnimationClip::Parse(
      R"({"curves": [{"property": "localScale.x", "keys": [[1.5, 2, 0, 0], [0, 1]]}]})", "Plain", &error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->wrapMode, WrapMode::Default);
  EXPECT_EQ(plain->length(), 1.5f) << "without a length the last key ends the clip";
  EXPECT_EQ(plain->curves()[0].curve.keys().front().time, 0) << "keys are put in time order";
  // An empty curve list is a valid clip, unlike a missing one, and the error argument may be left
  // out.
  EXPECT_TRUE(AnimationClip::Parse(R"({"curves": []})", "Empty"));
}

TEST_F(AnimTest, MalformedClipFilesAreRefusedWithTheReason) {
  // Each entry pairs a text with a part of the reason expected for it. Curves are counted from 0,
  // so a fault in the second is reported as "curve 1:". The value 1e39 is valid JSON but too large
  // for a float, so it is refused like a non-number.
  const std::pair<const char*, const char*> cases[] = {
      {"{not json", "not valid JSON"},
      {"[1, 2]", "a clip is a JSON object"},
      {R"({})", "\"curves\" is not an array"},
      {R"({"curves": {"property": "alpha"}})", "\"curves\" is not an array"},
      {R"({"curves": [7]})", "curve 0 is not an object"},
      {R"({"curves": [{"keys": [[0, 1]]}]})", "curve 0: \"property\" is not a name"},
      {R"({"curves": [{"property": "", "keys": [[0, 1]]}]})", "curve 0: \"property\" is not a name"},
      {R"({"curves": [{"property": "alpha", "path": 3, "keys": [[0, 1]]}]})", "\"path\" is not a string"},
      {R"({"curves": [{"property": "alpha"}]})", "\"keys\" is not a list of keys"},
      {R"({"curves": [{"property": "alpha", "keys": []}]})", "\"keys\" is not a list of keys"},
      {R"({"curves": [{"property": "alpha", "keys": [[0]]}]})", "a key is not [time, value]"},
      {R"({"curves": [{"property": "alpha", "keys": [[0, 1, 2, 3, 4]]}]})", "a key is not [time, value]"},
      {R"({"curves": [{"property": "alpha", "keys": [[0, "1"]]}]})", "other than a finite number"},
      {R"({"curves": [{"property": "alpha", "keys": [[0, 1e39]]}]})", "other than a finite number"},
      {R"({"curves": [{"property": "a", "keys": [[0, 1]]}, {"property": "b", "keys": 5}]})", "curve 1:"},
      {R"({"wrapMode": "bounce", "curves": []})", "\"wrapMode\" is not one of"},
      {R"({"wrapMode": 2, "curves": []})", "\"wrapMode\" is not one of"},
      {R"({"length": -1, "curves": []})", "\"length\" is not a number >= 0"},
      {R"({"length": "1", "curves": []})", "\"length\" is not a number >= 0"},
  };
  for (const auto& [text, reason] : cases) {
    // A fresh string for each case, so a reason left by the one before cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(AnimationClip::Parse(text, "bad", &error)) << text;
    EXPECT_THAT(error, HasSubstr(reason)) << text;
  }
}

TEST_F(AnimTest, ClipsFromTheBuiltInStore) {
  testsupport::TempDir dir;
  dir.Write("FX/Pulse.anim.json", R"({"wrapMode": "loop", "curves": [{"property": "alpha", "keys": [[0, 0], [1, 1]]}]})");
  // Shares the store path FX/Pulse with the clip, since paths are given without the extension;
  // this sets up the choice between the two.
  dir.Write("FX/Pulse.json", R"({"a text": "beside the clip"})");
  dir.Write("FX/Broken.anim.json", R"({"curves": [{"property": "alpha", "keys": [[0]]}]})");
  Resources::SetRoot(dir.path());

  auto clip = std::dynamic_pointer_cast<AnimationClip>(Resources::Load("FX/Pulse"));
  ASSERT_TRUE(clip) << "a clip comes before a text of the same path";
  EXPECT_EQ(clip->name(), "Pulse");
  EXPECT_EQ(clip->wrapMode, WrapMode::Loop);
  EXPECT_TRUE(AnimationClip::Load("FX/Pulse"));
  // Exists answers for the file alone: this one is found although its content does not parse.
  EXPECT_TRUE(Resources::Exists("FX/Broken"));

  LogCapture log;
  EXPECT_FALSE(AnimationClip::Load("FX/Broken"));
  EXPECT_FALSE(Resources::Load("FX/Broken"));
  // Two failed loads give two messages, so a failure is not remembered and the file is tried again
  // each time.
  EXPECT_EQ(log.Count("Resources FX/Broken.anim.json: curve 0: a key is not [time, value]"), 2) << log.All();
  EXPECT_FALSE(AnimationClip::Load("FX/Missing"));
  EXPECT_FALSE(AnimationClip::Load("../FX/Pulse")) << "paths stay inside the store";
  Resources::SetRoot("");
}

TEST_F(AnimTest, ClipsFromAZipBundle) {
  testsupport::TempDir dir;
  std::string file = dir / "fx";
  testsupport::WriteZip(file, {{"fx/Pulse.anim.json", R"({"curves": [{"property": "alpha", "keys": [[0, 0], [2, 1]]}]})"},
                               {"fx/Pulse.png.txt", "a text"},
                               {"fx/Broken.ANIM.JSON", R"({"curves": "none"})"}});
  // Confirms that the archive holds its three entries before the bundle is blamed for anything.
  ASSERT_EQ(testsupport::UnzipList(file).size(), 3u);
  auto bundle = AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(bundle);
  // The bundle takes the entry's full name with its extension, where the store takes a path
  // without one.
  auto clip = std::dynamic_pointer_cast<AnimationClip>(bundle->LoadAsset("fx/Pulse.anim.json"));
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "Pulse");
  EXPECT_EQ(clip->length(), 2);
  // Compares pointers: a second load must return the same clip and not parse a new one.
  EXPECT_EQ(bundle->LoadAsset("fx/Pulse.anim.json"), clip) << "kept by the bundle";
  EXPECT_EQ(AssetBundle::AssetName("fx/Pulse.anim.json"), "Pulse");

  LogCapture log;
  // The extension is matched whatever its case: the reason logged below is the clip parser's own,
  // so the entry was read as a clip.
  EXPECT_FALSE(bundle->LoadAsset("fx/Broken.ANIM.JSON"));
  EXPECT_TRUE(log.Contains("fx/Broken.ANIM.JSON: \"curves\" is not an array")) << log.All();
  // Looks up by short name. A clip drops the whole ".anim.json" but the text loses just ".txt", so
  // the two names differ and one asset matches.
  auto named = bundle->LoadAssetWithSubAssets("Pulse");
  ASSERT_EQ(named.size(), 1u) << "the clip; the text is named Pulse.png";
  EXPECT_EQ(named[0], clip);
}
