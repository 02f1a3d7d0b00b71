// The published lists: what is refused, canonical output, manifest comparison, the publisher's
// bundling rule and its deterministic output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bundlekit/Formats.h"
#include "bundlekit/Md5.h"
#include "tests/bundlekit/BundleTest.h"
#include "tools/publish/Publisher.h"

namespace {

using bundlekit::Manifest;
using bundlekit::VersionList;

// Well-formed on purpose: 32 lower-case hexadecimal digits. Entries built with it get past the
// hash check, so a refusal comes from whatever else the test put in.
const std::string kMd5 = "0123456789abcdef0123456789abcdef";

// The text is spliced in unchecked, so callers can pass broken entries, padding, or several
// entries joined with a comma.
std::string ManifestWith(const std::string& bundleJson) {
  return R"({"format": 1, "name": "m", "bundles": [)" + bundleJson + "]}";
}
// `extra` lands right after the closing quote of the md5, so it has to begin with its own comma,
// as in `, "assets": ["x"]`. Nothing is escaped: a JSON escape or a raw control byte in `name` or
// `extra` reaches the parser as it stands.
std::string Bundle(const std::string& name, const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "size": 10, "md5": ")" + kMd5 + R"(")" + extra + "}";
}

// Each row goes through both checks, because they differ: the row with a space passes as an asset
// path and fails as a bundle name. The backslash row is the text a\..\b, and the tab row holds a
// real tab character.
TEST(Names, LeavingTheFolderOrOddCharactersAreRefused) {
  struct Case {
    const char* name;
    bool bundleOk, assetOk;
  } cases[] = {
      {"ui/login.zip", true, true},
      {"Assets/Scripts_lua/Main.lua", true, true},
      {"Assets/Arts/My Picture.png", false, true},  // spaces: fine in assets, not in bundle names
      {"../evil.zip", false, false},
      {"a/../../evil.zip", false, false},
      {"/etc/passwd", false, false},
      {"a//b", false, false},
      {"a/./b", false, false},
      {"a\\..\\b", false, false},
      {"", false, false},
      {"a/", false, false},
      {"tab\there", false, false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(bundlekit::IsSafeName(c.name), c.bundleOk) << c.name;
    EXPECT_EQ(bundlekit::IsSafeAssetPath(c.name), c.assetOk) << c.name;
  }
}

// `reason` is a piece of the expected message, so a manifest refused for some other cause fails
// the row. That matters because most rows are well-formed apart from one defect.
TEST(Lists, BadManifestsAreRefusedWithAReason) {
  struct Case {
    std::string text, reason;
  } cases[] = {
      {"not json", "not a JSON object"},
      {R"({"format": 2, "name": "m", "bundles": []})", "unknown format"},
      {ManifestWith(Bundle("../x.zip")), "refused bundle name"},
      {ManifestWith(Bundle("a.zip", R"(, "assets": ["../../etc/passwd"])")), "refused name"},
      {ManifestWith(Bundle("a.zip", R"(, "dependencies": ["/abs.zip"])")), "refused name"},
      {ManifestWith(R"({"name": "a.zip", "size": 10, "md5": "0123456789ABCDEF0123456789ABCDEF"})"), "lower-case"},
      {ManifestWith(R"({"name": "a.zip", "size": -1, "md5": ")" + kMd5 + R"("})"), "size"},
      {ManifestWith(Bundle("a.zip") + "," + Bundle("a.zip")), "listed twice"},
      // out of order: the first equal pair by name, not by place in the text
      {ManifestWith(Bundle("c.zip") + "," + Bundle("c.zip") + "," + Bundle("b.zip") + "," + Bundle("b.zip")),
       "\"b.zip\" is listed twice"},
      {ManifestWith(Bundle("a.zip") + "," + Bundle("c.zip") + "," + Bundle("b.zip") + "," + Bundle("c.zip")),
       "\"c.zip\" is listed twice"},
  };
  for (auto& c : cases) {
    // Declared inside the loop, so a message left by an earlier row cannot satisfy a later one.
    std::string error;
    EXPECT_FALSE(Manifest::Parse(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
  }
  std::string error;
  // Size and md5 are acceptable here, which leaves the name "../m" as the thing to refuse.
  EXPECT_FALSE(VersionList::Parse(
      R"({"format": 1, "platform": "Android", "version": 1, "manifests": [{"name": "../m", "size": 1, "md5": ")" +
          kMd5 + R"("}]})",
      &error));
  EXPECT_NE(error.find("refused manifest name"), std::string::npos) << error;
}

// The reader looks at strings, hashes and spacing many bytes a step: an escape, a multi-byte
// character, a control character or a bad digit counts wherever it falls within the step.
TEST(Lists, SpecialBytesCountAtEveryOffset) {
  const std::string kSha = std::string(64, 'e');
  // Forty offsets carry the special byte across the 8, 16 and 32 byte boundaries, so it falls at
  // each place of a step up to 32 bytes wide.
  for (std::size_t k = 0; k < 40; ++k) {
    // `pad` moves the special byte within its string, while `space` moves the whole entry within
    // the text.
    const std::string pad(k, 'a'), space(k, ' ');
    std::string error;
    auto m = Manifest::Parse(ManifestWith(space + Bundle(pad + "\\u0062.zip", R"(, "assets": [")" + pad +
                                                                                   "\xC3\xA9" R"(/x.png"])") +
                                          space),
                             &error);
    ASSERT_TRUE(m) << k << ": " << error;
    EXPECT_EQ(m->bundles.at(0).name, pad + "b.zip") << k;
    EXPECT_EQ(m->bundles.at(0).assets.at(0), pad + "\xC3\xA9/x.png") << k;

    // JSON does not allow a raw control character inside a string, so the whole text is refused
    // and not just the entry.
    EXPECT_FALSE(Manifest::Parse(ManifestWith(Bundle("a.zip", R"(, "assets": [")" + pad + "\x01" + R"(x"])")), &error));
    EXPECT_EQ(error, "manifest is not a JSON object") << k;
    // C3 opens a two-byte character, but the "x" after it is not a continuation byte.
    EXPECT_FALSE(Manifest::Parse(ManifestWith(Bundle("a.zip", R"(, "assets": [")" + pad + "\xC3" + R"(x"])")), &error));
    EXPECT_EQ(error, "manifest is not a JSON object") << k << " (a broken multi-byte character)";

    std::string md5 = kMd5;
    // Positions 0 to 31 are all hit, then k = 32 to 39 repeat 0 to 7. Odd ones get "g", the letter
    // just past the valid range, and even ones an upper-case digit.
    md5[k % 32] = k % 2 ? 'g' : 'A';
    EXPECT_FALSE(Manifest::Parse(ManifestWith(R"({"name": "a.zip", "size": 1, "md5": ")" + md5 + R"("})"), &error));
    EXPECT_EQ(error, "bundle a.zip: \"md5\" must be 32 lower-case hexadecimal digits") << k;
    std::string sha = kSha;
    // Covers positions 20 to 59 of the 64. "/" is the character just before "0", so a range check
    // that is off by one would let it through.
    sha[k + 20] = k % 2 ? '/' : '\x7f';
    EXPECT_FALSE(Manifest::Parse(ManifestWith(Bundle("a.zip", R"(, "sha256": ")" + sha + R"(")")), &error));
    EXPECT_EQ(error, "bundle a.zip: \"sha256\" must be 64 lower-case hexadecimal digits") << k;
  }
}

TEST(Lists, SerializeIsCanonicalAndReadsBack) {
  Manifest m;
  m.name = "m";
  // Added ahead of a.zip, so finding a.zip in front afterwards shows that the round trip sorts.
  m.bundles.push_back({"b.zip", 3, kMd5, {"a.zip"}, {"G"}, {"Assets/B/x.txt"}});
  m.bundles.push_back({"a.zip", 5, kMd5, {}, {}, {"Assets/A/y.txt"}});
  std::string text = m.Serialize();
  std::string error;
  auto back = Manifest::Parse(text, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->bundles.front().name, "a.zip");  // sorted by name
  // Writing the parsed manifest again must give the same bytes, which also shows that no field was
  // lost on the way.
  EXPECT_EQ(back->Serialize(), text);
}

// An entry's hashes are held inline; any text a caller sets reads back whole, so a bad hash in a
// hand-made entry is still written out (and refused when read) rather than cut to length.
TEST(Lists, EntryHashesReadBackAsTheTextSet) {
  const std::string longer = std::string(kMd5) + "00";
  // The lengths are 0, 3, 32, 34, 64 and 65, set on both fields. So 34 is too long for an md5 but
  // short for a sha256, and 65 is one past a full sha256.
  for (const std::string& text : {std::string(), std::string("abc"), std::string(kMd5), longer,
                                  std::string(64, 'e'), std::string(65, 'e')}) {
    bundlekit::BundleEntry e;
    e.md5 = text;
    e.sha256 = text;
    EXPECT_EQ(std::string(e.md5), text);
    EXPECT_EQ(e.sha256.view(), text);
    EXPECT_TRUE(e.md5 == text);
    EXPECT_EQ(e.md5.empty(), text.empty());
    EXPECT_EQ("x@" + e.md5, "x@" + text);
    bundlekit::BundleEntry copy = e;
    // Clearing the source after the copy shows whether the two share storage.
    e.md5 = "";
    EXPECT_EQ(std::string(copy.md5), text) << "a copy keeps its own text";
    bundlekit::BundleEntry moved = std::move(copy);
    EXPECT_EQ(moved.md5.view(), text);
    EXPECT_EQ(moved.sha256.view(), text);
    // Reading `copy` after the move is deliberate: the hash type has to leave its source empty.
    EXPECT_TRUE(copy.md5.empty()) << "a moved-from hash reads as empty, never as a dangling text";
    // Assigning to the moved-from entry must make it usable again, and independent of `moved`,
    // which is cleared next.
    copy = moved;
    moved.sha256 = "";
    EXPECT_EQ(copy.sha256.view(), text);
  }
  Manifest m;
  m.name = "m";
  m.bundles.push_back({"a.zip", 5, longer, {}, {}, {}});
  std::string error;
  EXPECT_FALSE(Manifest::Parse(m.Serialize(), &error));
  EXPECT_EQ(error, "bundle a.zip: \"md5\" must be 32 lower-case hexadecimal digits");
}

TEST(Lists, CompareFindsAddedChangedAndRemovedBundles) {
  Manifest a, b;
  a.bundles = {{"keep.zip", 1, kMd5, {}, {}, {}}, {"change.zip", 1, kMd5, {}, {}, {}}, {"gone.zip", 1, kMd5, {}, {}, {}}};
  // change.zip keeps its md5 and differs in size alone, 1 against 2, which must be enough to count
  // as changed.
  b.bundles = {{"keep.zip", 1, kMd5, {}, {}, {}}, {"change.zip", 2, kMd5, {}, {}, {}}, {"new.zip", 1, kMd5, {}, {}, {}}};
  auto d = bundlekit::Compare(a, b);
  EXPECT_EQ(d.added, std::vector<std::string>{"new.zip"});
  EXPECT_EQ(d.changed, std::vector<std::string>{"change.zip"});
  EXPECT_EQ(d.removed, std::vector<std::string>{"gone.zip"});
  EXPECT_TRUE(bundlekit::Compare(b, b).empty());
  // The same lists in order of name (as read), and a list whose disorder shows only late.
  auto byName = [](auto& x, auto& y) { return x.name < y.name; };
  std::sort(a.bundles.begin(), a.bundles.end(), byName);
  std::sort(b.bundles.begin(), b.bundles.end(), byName);
  EXPECT_EQ(bundlekit::Compare(a, b).changed, d.changed);
  EXPECT_EQ(bundlekit::Compare(a, b).added, d.added);
  EXPECT_EQ(bundlekit::Compare(a, b).removed, d.removed);
  // After the sort `b` runs change, keep, new, so this entry breaks the order at the very last
  // pair. The added names must still come out sorted, with aa.zip before new.zip.
  b.bundles.push_back({"aa.zip", 1, kMd5, {}, {}, {}});
  d = bundlekit::Compare(a, b);
  EXPECT_EQ(d.added, (std::vector<std::string>{"aa.zip", "new.zip"}));
  EXPECT_EQ(d.changed, std::vector<std::string>{"change.zip"});
  EXPECT_EQ(d.removed, std::vector<std::string>{"gone.zip"});
}

TEST(Content, DependenciesMustExistAndAssetsBelongToOneBundle) {
  VersionList v;
  v.platform = "Android";
  v.manifests = {{"m", 1, kMd5}};
  // Returns an empty string on success and the error text otherwise, so one call can check either
  // outcome.
  auto make = [&](std::vector<bundlekit::BundleEntry> bundles) {
    Manifest m;
    m.name = "m";
    m.bundles = std::move(bundles);
    std::string error;
    bool ok = bundlekit::Content::Make(v, {m}, &error).has_value();
    return ok ? std::string() : error;
  };
  // The dependency points at an entry listed later, so it has to be looked up in the complete
  // list.
  EXPECT_EQ(make({{"a.zip", 1, kMd5, {"b.zip"}, {}, {"A/x"}}, {"b.zip", 1, kMd5, {}, {}, {"A/y"}}}), "");
  EXPECT_NE(make({{"a.zip", 1, kMd5, {"nope.zip"}, {}, {}}}).find("depends on nope.zip"), std::string::npos);
  EXPECT_NE(make({{"a.zip", 1, kMd5, {}, {}, {"A/x"}}, {"b.zip", 1, kMd5, {}, {}, {"A/x"}}}).find("held by two"),
            std::string::npos);
}

// Names come out in lower case. Scripts_lua stays one bundle however deep the file lies, whereas
// Slots is split by its second folder, and deeper folders join that one. A file directly in Arts
// goes to arts.zip, one directly in Assets to assets.zip, and a path outside Assets gets an empty
// name.
TEST(Publisher, BundlingRule) {
  struct Case {
    const char* path;
    const char* bundle;
  } cases[] = {
      {"Assets/Scripts_lua/Main.lua", "scripts_lua.zip"},
      {"Assets/Scripts_lua/UI/Deep/A.lua", "scripts_lua.zip"},
      {"Assets/Slots/Fruit/reel.png", "slots/fruit.zip"},
      {"Assets/Slots/Fruit/Sub/x.png", "slots/fruit.zip"},
      {"Assets/Arts/readme.txt", "arts.zip"},
      {"Assets/top.txt", "assets.zip"},
      {"Other/x.txt", ""},
  };
  for (auto& c : cases) EXPECT_EQ(publish::BundleOf(c.path), c.bundle) << c.path;
}

TEST(Publisher, SameInputGivesIdenticalOutput) {
  namespace fs = std::filesystem;
  testsupport::TempDir content("pc-content"), out1("pc-out"), out2("pc-out");
  bundletest::WriteSampleContent(content);
  // This hidden folder and the .meta file below must leave no trace in the names of the published
  // files.
  content.Write("Assets/Arts/.hidden/skip.txt", "x");
  content.Write("Assets/Arts/Lobby/bg.bytes.meta", "x");
  ASSERT_TRUE(bundletest::Publish(content.path(), out1.path(), {"--version", "7", "--base-url", "http://cdn/"}));
  // Touch every file: time stamps must not matter.
  for (auto& e : fs::recursive_directory_iterator(content.path()))
    if (e.is_regular_file()) fs::last_write_time(e.path(), fs::file_time_type::clock::now() + std::chrono::hours(1));
  // The arguments match those of the first run, so the file times are the one thing that changed.
  ASSERT_TRUE(bundletest::Publish(content.path(), out2.path(), {"--version", "7", "--base-url", "http://cdn/"}));
  std::vector<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(out1.path()))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), out1.path()).string());
  // Ten files in all. An extra one would mean that skipped content got a bundle of its own.
  EXPECT_EQ(files.size(), 1u + 1u + 3u /* manifests */ + 5u /* bundles */) << ::testing::PrintToString(files);
  for (auto& f : files) {
    EXPECT_EQ(testsupport::ReadFile(out1 / f), testsupport::ReadFile(out2 / f)) << f;
    EXPECT_EQ(f.find("hidden"), std::string::npos);
    EXPECT_EQ(f.find(".meta"), std::string::npos);
  }
  std::string record = testsupport::ReadFile(out1 / "HotUpdate.txt");
  // The ordered variant keeps keys as written, which the last check needs: the plain json type
  // sorts them and would put MinSvnVersion first.
  auto j = nlohmann::ordered_json::parse(record);
  EXPECT_EQ(j["SvnVersion"], 7);
  // No minimum was passed to the publisher, so it takes the value of --version.
  EXPECT_EQ(j["MinSvnVersion"], 7);
  EXPECT_EQ(j["VDic"], "http://cdn/");
  EXPECT_EQ(j.begin().key(), "MinVersion");
}

// Bundle names are lower-cased, so UI and ui would both claim arts/ui.zip. Publishing has to fail
// rather than merge them or drop one. The test needs a file system that tells the two folders
// apart.
TEST(Publisher, RefusesFoldersThatDifferOnlyInCase) {
  testsupport::TempDir content("pc-content"), out("pc-out");
  content.Write("Assets/Arts/UI/a.txt", "a");
  content.Write("Assets/Arts/ui/b.txt", "b");
  EXPECT_FALSE(bundletest::Publish(content.path(), out.path()));
}

}  // namespace
