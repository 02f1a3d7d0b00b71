// Signed content against nginx on loopback: the publish tool makes the keys and signs, the library
// holds the public keys. Signed content installs (also with two keys while one is rotated); a
// list that is unsigned, signed by another key, truncated or changed after signing, a manifest
// swapped for another version's and a bundle changed after signing are refused with their reason
// while the installed version stays; without keys the library behaves as before.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "bundlekit/Library.h"
#include "bundlekit/Signature.h"
#include "engine/core/Log.h"
#include "tests/bundlekit/BundleTest.h"
#include "tests/support/NginxServer.h"
#include "tools/publish/Signing.h"

namespace {

namespace fs = std::filesystem;
using bundlekit::Library;
using bundlekit::TransferStatus;

// Each test gets fresh key pairs A and B and its own server, then takes the same path:
// PublishVersion rewrites the files under cdn(), Configure gives the library its public keys, and
// UpdateAndDownload fetches the lists and then the bundles.
class SignedContent : public bundletest::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    for (auto* k : {&keyA, &keyB}) {
      std::string error;
      auto pub = publish::KeyGen(k->dir.path(), &error);
      ASSERT_TRUE(pub) << error;
      k->pub = *pub;
      // The id comes from the library's own parser, so the refusal texts expected below name a key
      // exactly as the library does.
      k->id = bundlekit::PublicKey::Parse(*pub, nullptr)->id;
    }
    ASSERT_TRUE(nginx.Start()) << nginx.lastError();
  }
  // The private key stays in its file and is passed on by path; the tests hold only the public
  // text and the id.
  struct Key {
    testsupport::TempDir dir{"pc-keys"};
    std::string pub, id;
    std::string priv() const { return dir / publish::kPrivateKeyFile; }
  };
  std::string cdn() const { return nginx.root() / "cdn"; }
  std::string list() const { return cdn() + "/Android/versions.json"; }
  // Publishes version n of the sample, signed by `key` (none: unsigned).
  void PublishVersion(int n, const Key* key) {
    // The version number goes into the sample's text, so version 2 makes Main.lua return 'v2' and
    // MainText() tells which version is really being read.
    bundletest::WriteSampleContent(content, "v" + std::to_string(n));
    std::vector<std::string> extra{"--version", std::to_string(n)};
    if (key) extra.insert(extra.end(), {"--sign", key->priv()});
    ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), extra));
  }
  void Configure(std::vector<std::string> keys) {
    auto s = SettingsFor(nginx.Url("/cdn"));
    s.publicKeys = std::move(keys);
    Library::Get().Configure(s);
  }
  // The lists, then the Base group; "" or the first error.
  std::string UpdateAndDownload() {
    std::string error;
    // A failed update without an error text becomes "no end", so it cannot be taken for the empty
    // string that means success.
    if (!Update(Library::Get().CheckVersion(), &error)) return error.empty() ? "no end" : error;
    auto t = DownloadGroups({"Base"});
    return t->status() == TransferStatus::Success ? "" : t->error();
  }
  std::string MainText() {
    auto h = Library::Get().Load("Assets/Scripts_lua/Main.lua", bundlekit::AssetType::Text);
    return h ? h->text() : "(none)";
  }
  // Returns the first file whose path below Android starts with the prefix, or "" if there is
  // none. Directory order is unspecified, so the result is definite only while a single published
  // file matches.
  std::string ServerFile(const std::string& prefix) const {
    for (auto& e : fs::recursive_directory_iterator(cdn() + "/Android"))
      if (fs::relative(e.path(), cdn() + "/Android").string().rfind(prefix, 0) == 0) return e.path().string();
    return {};
  }

  testsupport::TempDir content{"pc-content"};
  testsupport::NginxServer nginx;
  Key keyA, keyB;
};

TEST_F(SignedContent, SignedContentInstallsWithTheRightKeysAndWithoutKeysAsBefore) {
  struct Case {
    const char* name;
    const Key* signer;
    std::vector<std::string> keys;
  } cases[] = {
      {"signed, the player holds its key", &keyA, {keyA.pub}},
      {"rotation: signed by the second of two keys", &keyB, {keyA.pub, keyB.pub}},
      {"no key configured, unsigned content", nullptr, {}},
      {"no key configured, signed content", &keyA, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case publishes version 1, so without clearing, a later case could pass on what an
    // earlier one had installed.
    Library::Get().ClearAll();
    PublishVersion(1, c.signer);
    Configure(c.keys);
    EXPECT_EQ(UpdateAndDownload(), "");
    EXPECT_EQ(Library::Get().version(), 1);
    EXPECT_EQ(MainText(), "function Main() return 'v1' end\n");
    ExpectInstalledFilesVerify(data / "Bundles/Android");
  }
}

TEST_F(SignedContent, AVersionListWithoutAValidSignatureIsRefusedAndTheInstalledVersionStays) {
  // Version 1 has to be installed first: it is what must still run after each refusal below.
  PublishVersion(1, &keyA);
  Configure({keyA.pub});
  ASSERT_EQ(UpdateAndDownload(), "");
  const std::string sigUrl = nginx.Url("/cdn/Android/versions.json.sig");
  // Reads the whole file before truncating it, and writes in binary, so the bytes differ from the
  // signed ones only where the change made them differ.
  auto edit = [](const std::string& path, auto change) {
    std::string text = testsupport::ReadFile(path);
    change(text);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  };
  // The breakIt step damages a freshly signed version 2, and the reason is a part of the expected
  // error. The offsets follow the file text: 13 skips the characters of "signature":" to the first
  // digit, and erasing 64 of the 128 digits leaves 64; 12 is the length of "version": 2.
  struct Case {
    const char* name;
    std::function<void()> breakIt;
    std::string reason;
  } cases[] = {
      {"re-signed with another key", [&] { PublishVersion(2, &keyB); },
       "signed by key " + keyB.id + ", which is not one of the player's keys"},
      {"no signature", [&] { fs::remove(list() + ".sig"); },
       "no valid signature: " + sigUrl + ": HTTP/1.1 404 Not Found"},
      {"signature file cut short", [&] { edit(list() + ".sig", [](std::string& t) { t.resize(t.size() / 2); }); },
       "signature: not a JSON object"},
      {"signature digits cut short",
       [&] { edit(list() + ".sig", [](std::string& t) { t.erase(t.find("\"signature\":\"") + 13, 64); }); },
       "signature: \"signature\" must be 128 hexadecimal digits"},
      {"list changed after signing",
       [&] { edit(list(), [](std::string& t) { t.replace(t.find("\"version\": 2"), 12, "\"version\": 7"); }); },
       "the signature does not verify with key " + keyA.id},
      {"signed list without SHA-256",
       [&] {
         edit(list(), [](std::string& t) {
           // Erases from the comma before the field to the end of the field's line. The search for
           // that end starts at + 2 because at + 1 is the newline inside the matched text. The
           // result stays valid JSON because the hash is the last field of its object.
           for (auto at = t.find(",\n   \"sha256\""); at != std::string::npos; at = t.find(",\n   \"sha256\""))
             t.erase(at, t.find('\n', at + 2) - at);
         });
         std::string error;
         // Signing the edited list again with the player's own key makes the signature valid, so
         // the absent hash is the one thing left to refuse.
         auto sig = publish::SignList(keyA.priv(), testsupport::ReadFile(list()), &error);
         ASSERT_TRUE(sig) << error;
         std::ofstream(list() + ".sig", std::ios::trunc) << *sig;
       },
       "has no SHA-256 in the signed list"},
  };
  auto& lib = Library::Get();
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Publishing anew undoes the damage of the case before, so the cases do not depend on their
    // order.
    PublishVersion(2, &keyA);
    c.breakIt();
    // One capture per case, opened after the damage is done: neither the publish tool's output nor
    // an earlier refusal can satisfy the log checks.
    engine::LogCapture log;
    auto check = lib.CheckVersion();
    ASSERT_TRUE(PumpUntil([&] { return check->isDone(); }));
    EXPECT_FALSE(check->ok());
    EXPECT_NE(check->error().find(c.reason), std::string::npos) << check->error();
    EXPECT_TRUE(log.Contains("version list " + nginx.Url("/cdn/Android/versions.json"))) << log.All();
    EXPECT_TRUE(log.Contains(c.reason)) << log.All();
    EXPECT_EQ(lib.version(), 1);
    // A list refused for its signature is not even kept as pending, unlike the lists in the next
    // test, which pass and wait for their bundles.
    EXPECT_FALSE(lib.versionPending());
    EXPECT_EQ(MainText(), "function Main() return 'v1' end\n");
  }
  // A player without keys takes unsigned content as before.
  PublishVersion(2, nullptr);
  // The same library that refused version 2 above now takes it, since an empty key list turns the
  // signature check off.
  Configure({});
  EXPECT_EQ(UpdateAndDownload(), "");
  EXPECT_EQ(lib.version(), 2);
}

// A file that does not match the hash its signed list gives is refused: a manifest swapped for
// another version's, a bundle changed on the server after signing. The old version keeps running.
TEST_F(SignedContent, FilesThatDoNotMatchTheSignedHashesAreRefused) {
  PublishVersion(1, &keyA);
  Configure({keyA.pub});
  ASSERT_EQ(UpdateAndDownload(), "");
  // Must be read before version 2 is published: ServerFile returns the first match, and afterwards
  // two manifests may carry this prefix.
  std::string v1Manifest = testsupport::ReadFile(ServerFile("manifests/scripts_lua@"));
  PublishVersion(2, &keyA);
  // Both versions' manifests share the name up to the '@', so version 2's is recognised by its
  // text being different from version 1's.
  auto v2Manifest = [&] {
    for (auto& e : fs::directory_iterator(cdn() + "/Android/manifests")) {
      std::string text = testsupport::ReadFile(e.path().string());
      if (e.path().filename().string().rfind("scripts_lua@", 0) == 0 && text != v1Manifest) return e.path().string();
    }
    return std::string();
  }();
  ASSERT_FALSE(v2Manifest.empty());
  std::string v2Text = testsupport::ReadFile(v2Manifest);
  // Equal sizes matter: otherwise a size check could refuse the swapped manifest and the hash
  // comparison would go untested.
  ASSERT_EQ(v1Manifest.size(), v2Text.size());  // v1 and v2 differ in digits only
  auto& lib = Library::Get();

  // The manifest swapped for version 1's under version 2's name.
  std::ofstream(v2Manifest, std::ios::binary | std::ios::trunc) << v1Manifest;
  engine::LogCapture log;
  std::string error = UpdateAndDownload();
  // rfind with position 0 matches only at the start, so the error has to begin with the manifest's
  // name.
  EXPECT_EQ(error.rfind("manifest scripts_lua: SHA-256 mismatch", 0), 0u) << error;
  EXPECT_TRUE(log.Contains("download failed: manifest scripts_lua (" + nginx.Url("/cdn/Android/manifests/"))) << log.All();
  EXPECT_EQ(lib.version(), 1);
  EXPECT_EQ(MainText(), "function Main() return 'v1' end\n");

  // The bundle changed after signing (same size); its lists are fine.
  std::ofstream(v2Manifest, std::ios::binary | std::ios::trunc) << v2Text;
  std::string bundle;
  // Bundle names end in their MD5. The library still runs version 1 here, so content() gives the
  // old hash, and the file with any other hash is version 2's.
  for (auto& e : fs::recursive_directory_iterator(cdn() + "/Android/bundles"))
    if (e.path().filename().string().rfind("scripts_lua.zip@", 0) == 0 &&
        e.path().filename().string() != "scripts_lua.zip@" + lib.content().Bundle("scripts_lua.zip")->md5)
      bundle = e.path().string();
  ASSERT_FALSE(bundle.empty());
  std::string bytes = testsupport::ReadFile(bundle);
  // Flipping one bit is sure to change the byte, for example 0x41 to 0x61, and keeps the file's
  // length, so only the hash can show the difference.
  bytes[bytes.size() / 2] ^= 0x20;
  std::ofstream(bundle, std::ios::binary | std::ios::trunc) << bytes;
  // With the right manifest back in place the update gets past its lists, and the failure moves on
  // to the bundle.
  error = UpdateAndDownload();
  EXPECT_EQ(error.rfind("scripts_lua.zip: SHA-256 mismatch", 0), 0u) << error;
  EXPECT_TRUE(log.Contains("download failed: scripts_lua.zip (" + nginx.Url("/cdn/Android/bundles/"))) << log.All();
  // False although version 1's bundle of that name is still on disk: while the new lists are
  // pending, the question is about their bundle.
  EXPECT_FALSE(lib.IsBundlePresent("scripts_lua.zip"));
  ExpectInstalledFilesVerify(data / "Bundles/Android");
  // The new lists wait uncommitted: giving them up, or a new start, runs version 1.
  ASSERT_TRUE(lib.versionPending());
  lib.RevertVersion();
  EXPECT_EQ(lib.version(), 1);
  EXPECT_EQ(MainText(), "function Main() return 'v1' end\n");
  // Configuring again acts as the new start and shows that the lists given up do not come back.
  Configure({keyA.pub});
  EXPECT_EQ(lib.version(), 1);
  EXPECT_EQ(MainText(), "function Main() return 'v1' end\n");
}

TEST(SigningKeys, KeyGenWritesAPrivateKeyForItsOwnerOnlyAndNeverReplacesIt) {
  testsupport::TempDir dir{"pc-keys"};
  std::string error;
  auto pub = publish::KeyGen(dir.path(), &error);
  ASSERT_TRUE(pub) << error;
  struct stat st{};
  ASSERT_EQ(::stat((dir / publish::kPrivateKeyFile).c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner and
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(testsupport::ReadFile(dir / publish::kPublicKeyFile), *pub + "\n");
  EXPECT_TRUE(bundlekit::PublicKey::Parse(*pub, nullptr));
  std::string before = testsupport::ReadFile(dir / publish::kPrivateKeyFile);
  EXPECT_FALSE(publish::KeyGen(dir.path(), &error));
  // The refusal must leave the old file byte for byte, since players holding its public key depend
  // on that private key.
  EXPECT_EQ(testsupport::ReadFile(dir / publish::kPrivateKeyFile), before);

  // The publisher refuses a key inside a published folder or readable by others.
  testsupport::TempDir content{"pc-content"}, out{"pc-out"};
  bundletest::WriteSampleContent(content);
  // This copy gets mode 0600, so its place inside the output folder is the only ground for
  // refusing it.
  std::string inOut = out.Write("keys/k.key", before);
  ::chmod(inOut.c_str(), 0600);
  EXPECT_FALSE(bundletest::Publish(content.path(), out.path(), {"--sign", inOut}));
  ::chmod((dir / publish::kPrivateKeyFile).c_str(), 0644);
  // Here the place is right and only the mode 0644 is wrong. The same call passes below once the
  // mode is 0600 again.
  EXPECT_FALSE(bundletest::Publish(content.path(), out.path(), {"--sign", dir / publish::kPrivateKeyFile}));
  ::chmod((dir / publish::kPrivateKeyFile).c_str(), 0600);
  EXPECT_TRUE(bundletest::Publish(content.path(), out.path(), {"--sign", dir / publish::kPrivateKeyFile}));
  // Looks through everything published for private key text, leaving out the copy that the test
  // itself put there.
  for (auto& e : fs::recursive_directory_iterator(out.path()))
    if (e.is_regular_file() && e.path().string() != inOut) {
      EXPECT_EQ(testsupport::ReadFile(e.path().string()).find("PRIVATE KEY"), std::string::npos) << e.path();
    }
}

}  // namespace
