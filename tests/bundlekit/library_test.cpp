// The library against nginx on loopback serving content published by the publish tool: version
// checks, group downloads, presence after a restart, bad bundles and HTTP errors, pause and
// resume, updates to a new version, shipped bundles, development and offline modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bundlekit/Library.h"
#include "engine/core/Log.h"
#include "engine/media/AudioClip.h"
#include "engine/media/Texture2D.h"
#include "tests/bundlekit/BundleTest.h"
#include "tests/support/NginxServer.h"

namespace {

namespace fs = std::filesystem;
using bundlekit::AssetType;
using bundlekit::Library;
using bundlekit::TransferStatus;

// Bytes nginx sent for request paths containing `part` (combined log format).
std::uint64_t BytesSent(const std::string& accessLog, const std::string& part, int* requests = nullptr) {
  std::ifstream in(accessLog);
  std::string line;
  std::uint64_t total = 0;
  while (std::getline(in, line)) {
    auto q = line.find('"');
    auto q2 = line.find('"', q + 1);
    if (q == std::string::npos || q2 == std::string::npos) continue;
    if (line.substr(q, q2 - q).find(part) == std::string::npos) continue;
    std::istringstream rest(line.substr(q2 + 1));
    int status = 0;
    std::uint64_t bytes = 0;
    rest >> status >> bytes;
    total += bytes;
    if (requests) ++*requests;
  }
  return total;
}

class LibraryTest : public bundletest::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    bundletest::WriteSampleContent(content);
    ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "1"}));
  }
  std::string cdn() const { return nginx.root() / "cdn"; }
  bool StartNginx(const std::string& extra = {}) {
    log = (fs::path(data.path()) / "access.log").string();
    return nginx.Start("access_log " + log + ";\n" + extra);
  }
  void ConfigureAndUpdate() {
    Library::Get().Configure(SettingsFor(nginx.Url("/cdn")));
    std::string error;
    ASSERT_TRUE(Update(Library::Get().CheckVersion(), &error)) << error;
  }
  std::string BundleFileOnServer(const std::string& bundle) const {
    for (auto& e : fs::recursive_directory_iterator(cdn() + "/Android/bundles")) {
      std::string rel = fs::relative(e.path(), cdn() + "/Android/bundles").string();
      if (rel.rfind(bundle + "@", 0) == 0) return e.path().string();
    }
    return {};
  }
  std::string platformRoot() const { return data / "Bundles/Android"; }

  testsupport::TempDir content{"pc-content"};
  testsupport::NginxServer nginx;
  std::string log;
};

TEST_F(LibraryTest, GroupsDownloadVerifyAndLoad) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  auto& lib = Library::Get();
  lib.Configure(SettingsFor(nginx.Url("/cdn")));
  EXPECT_EQ(lib.version(), 0);
  EXPECT_FALSE(lib.Contains("Assets/Scripts_lua/Main.lua"));

  auto check = lib.CheckVersion();
  ASSERT_TRUE(PumpUntil([&] { return check->isDone(); }));
  ASSERT_TRUE(check->ok()) << check->error();
  EXPECT_GT(check->bytesToDownload(), 0u);
  EXPECT_EQ(lib.version(), 0);  // nothing applied before the transfer ends
  auto lists = check->StartTransfer();
  ASSERT_TRUE(PumpUntil([&] { return lists->isDone(); }));
  ASSERT_EQ(lists->status(), TransferStatus::Success) << lists->error();
  EXPECT_EQ(lib.version(), 1);
  EXPECT_TRUE(lib.Contains("Assets/Scripts_lua/Main.lua"));

  auto size = lib.MeasureGroups({"Base", "Fruit"});
  EXPECT_EQ(size.items.size(), 4u);  // scripts, lobby art, config, fruit
  EXPECT_EQ(size.bytesToDownload, size.totalBytes);
  auto t = lib.Download(size);
  EXPECT_EQ(t->status(), TransferStatus::Processing);
  EXPECT_EQ(t->totalBytes(), size.bytesToDownload);
  std::vector<float> progress;
  std::vector<TransferStatus> statuses;
  t->updated.Add([&](const bundlekit::Transfer& x) {
    progress.push_back(x.progress());
    statuses.push_back(x.status());
  });
  ASSERT_TRUE(PumpUntil([&] { return t->isDone(); }));
  ASSERT_EQ(t->status(), TransferStatus::Success) << t->error();
  EXPECT_EQ(t->receivedBytes(), t->totalBytes());
  EXPECT_FLOAT_EQ(t->progress(), 1.0f);
  EXPECT_TRUE(t->error().empty());
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(statuses.back(), TransferStatus::Success);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), TransferStatus::Success), 1);

  EXPECT_TRUE(lib.IsBundlePresent("scripts_lua.zip"));
  EXPECT_FALSE(lib.IsBundlePresent("slots/gems.zip"));
  EXPECT_TRUE(lib.IsDownloaded("Assets/Slots/Fruit/reel.txt"));
  EXPECT_FALSE(lib.IsDownloaded("Assets/Slots/Gems/reel.txt"));
  EXPECT_EQ(lib.MeasureGroups({"Base", "Fruit"}).bytesToDownload, 0u);
  EXPECT_EQ(lib.MeasureAssets({"Assets/Slots/Gems/reel.txt"}).items.size(), 1u);

  auto main = lib.Load("Assets/Scripts_lua/Main.lua", AssetType::Text);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->text(), "function Main() return 'v1' end\n");
  auto lobby = lib.Load("Assets/Arts/Lobby/Lobby.tpl.json");
  ASSERT_TRUE(lobby && lobby->tmpl);
  EXPECT_EQ(lobby->tmpl->name(), "Lobby");
  EXPECT_FALSE(lib.Load("Assets/Arts/Lobby/Lobby.tpl.json", AssetType::Texture));
  auto icon = lib.Load("Assets/Arts/Lobby/icon.png", AssetType::Texture);
  ASSERT_TRUE(icon);
  auto texture = std::dynamic_pointer_cast<engine::Texture2D>(icon->object);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 3);
  EXPECT_EQ(texture->height(), 2);
  auto click = lib.Load("Assets/Arts/Lobby/click.wav");
  ASSERT_TRUE(click);
  auto clip = std::dynamic_pointer_cast<engine::AudioClip>(click->object);
  ASSERT_TRUE(clip);
  EXPECT_FLOAT_EQ(clip->length(), 0.1f);
  EXPECT_EQ(lib.Load("Assets/Arts/Lobby/click.wav", AssetType::Text)->text().substr(0, 4), "RIFF");  // its bytes
  EXPECT_FALSE(lib.Load("Assets/Arts/Lobby/click.wav", AssetType::Texture));
  EXPECT_FALSE(lib.Load("Assets/Slots/Gems/reel.txt"));  // not downloaded
  EXPECT_FALSE(lib.Load("Assets/Nope.txt"));
  EXPECT_EQ(lib.AssetPathsOfGroups({"Fruit"}),
            (std::vector<std::string>{"Assets/Slots/Fruit/paytable.json", "Assets/Slots/Fruit/reel.txt"}));
  lib.Release(main);
  EXPECT_FALSE(main->object);

  bundlekit::AssetHandle async;
  bool called = false;
  lib.LoadAsync("Assets/Slots/Fruit/paytable.json", AssetType::Text, [&](bundlekit::AssetHandle h) {
    async = h;
    called = true;
  });
  EXPECT_FALSE(called);  // a later frame
  ASSERT_TRUE(PumpUntil([&] { return called; }));
  ASSERT_TRUE(async);
  EXPECT_EQ(async->text(), R"({"cherry": 5})");

  // Clearing a group deletes its files only.
  lib.ClearGroups({"Fruit"});
  EXPECT_FALSE(lib.IsBundlePresent("slots/fruit.zip"));
  EXPECT_TRUE(lib.IsBundlePresent("scripts_lua.zip"));
  EXPECT_GT(lib.MeasureGroups({"Fruit"}).bytesToDownload, 0u);
  ExpectInstalledFilesVerify(platformRoot());
}

TEST_F(LibraryTest, PresenceSurvivesARestartWithoutNetwork) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  ConfigureAndUpdate();
  ASSERT_EQ(DownloadGroups({"Base"})->status(), TransferStatus::Success);
  nginx.Stop();

  auto& lib = Library::Get();
  lib.Configure(SettingsFor(nginx.Url("/cdn")));  // as a new process would
  EXPECT_EQ(lib.version(), 1);
  auto init = lib.Initialize();
  ASSERT_TRUE(PumpUntil([&] { return init->isDone(); }));
  EXPECT_FALSE(init->ok());
  EXPECT_NE(init->error().find("Couldn't connect to server"), std::string::npos) << init->error();
  EXPECT_TRUE(lib.IsBundlePresent("scripts_lua.zip"));
  EXPECT_EQ(lib.MeasureGroups({"Base"}).bytesToDownload, 0u);
  EXPECT_TRUE(lib.Load("Assets/Scripts_lua/UI/Login.lua"));
}

// The first check after Initialize takes Initialize's answer; every later check asks the server.
TEST_F(LibraryTest, TheFirstCheckAfterInitializeReusesItsAnswer) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  auto& lib = Library::Get();
  lib.Configure(SettingsFor(nginx.Url("/cdn")));
  auto lists = [&] {
    int n = 0;
    BytesSent(log, "/versions.json", &n);
    return n;
  };
  auto init = lib.Initialize();
  std::string error;
  ASSERT_TRUE(Update(lib.CheckVersion(), &error)) << error;  // while Initialize's request runs
  EXPECT_TRUE(init->isDone() && init->ok());
  EXPECT_EQ(lib.version(), 1);
  ASSERT_TRUE(Update(lib.CheckVersion(), &error)) << error;
  ASSERT_TRUE(PumpUntil([&] { return lists() >= 2; }));
  EXPECT_EQ(lists(), 2);

  // A failed answer is taken too (the update shows its dialog at once); the next check asks again.
  const std::string list = cdn() + "/Android/versions.json";
  fs::rename(list, list + ".off");
  init = lib.Initialize();
  ASSERT_TRUE(PumpUntil([&] { return init->isDone(); }));
  ASSERT_FALSE(init->ok());
  fs::rename(list + ".off", list);
  auto check = lib.CheckVersion();
  ASSERT_TRUE(PumpUntil([&] { return check->isDone(); }));
  EXPECT_FALSE(check->ok());
  EXPECT_EQ(check->error(), init->error());
  EXPECT_NE(check->error().find("404"), std::string::npos) << check->error();
  ASSERT_TRUE(Update(lib.CheckVersion(), &error)) << error;
  ASSERT_TRUE(PumpUntil([&] { return lists() >= 4; }));
  EXPECT_EQ(lists(), 4);
}

TEST_F(LibraryTest, CorruptedBundleEndsFailedAndIsNeverInstalled) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  ConfigureAndUpdate();
  std::string file = BundleFileOnServer("slots/fruit.zip");
  ASSERT_FALSE(file.empty());
  std::string bytes = testsupport::ReadFile(file);
  bytes[bytes.size() / 2] ^= 0x55;  // same size, other content
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

  auto t = DownloadGroups({"Base", "Fruit"});
  EXPECT_EQ(t->status(), TransferStatus::Failed);
  EXPECT_EQ(t->error().rfind("slots/fruit.zip: MD5 mismatch", 0), 0u) << t->error();
  auto& lib = Library::Get();
  EXPECT_FALSE(lib.IsBundlePresent("slots/fruit.zip"));
  EXPECT_TRUE(lib.IsBundlePresent("scripts_lua.zip"));  // the other files of the transfer are in
  EXPECT_FALSE(lib.Load("Assets/Slots/Fruit/reel.txt"));
  EXPECT_EQ(lib.store().PartialLength(*lib.content().Bundle("slots/fruit.zip")), 0u);  // discarded
  ExpectInstalledFilesVerify(platformRoot());
  EXPECT_LE(t->progress(), 1.0f);
}

TEST_F(LibraryTest, LargeFilesAreHashedWhileTheyGrowAndAFlippedByteStillFails) {
  std::string noise;
  std::uint32_t x = 99;
  for (int i = 0; i < (3 << 20); ++i) {
    x = x * 1664525u + 1013904223u;
    noise += static_cast<char>(x >> 24);
  }
  content.Write("Assets/Slots/Gems/big.bin", noise);
  ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "2"}));
  ASSERT_TRUE(StartNginx("limit_rate 16m;")) << nginx.lastError();
  ConfigureAndUpdate();
  auto& lib = Library::Get();
  ASSERT_GT(lib.content().Bundle("slots/gems.zip")->size, 2u << 20);
  auto t = DownloadGroups({"Gems"});
  ASSERT_EQ(t->status(), TransferStatus::Success) << t->error();

  std::string file = BundleFileOnServer("slots/gems.zip");
  std::string bytes = testsupport::ReadFile(file);
  bytes[bytes.size() - 100] ^= 1;  // in the part hashed last
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  lib.ClearGroups({"Gems"});
  t = DownloadGroups({"Gems"});
  EXPECT_EQ(t->status(), TransferStatus::Failed);
  EXPECT_EQ(t->error().rfind("slots/gems.zip: MD5 mismatch", 0), 0u) << t->error();
  bytes[bytes.size() - 100] ^= 1;
  bytes[1000] ^= 1;  // in the part hashed while it downloads
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  t->Retry();
  ASSERT_TRUE(PumpUntil([&] { return t->isDone(); }));
  EXPECT_EQ(t->error().rfind("slots/gems.zip: MD5 mismatch", 0), 0u) << t->error();
  EXPECT_FALSE(lib.IsBundlePresent("slots/gems.zip"));
  ExpectInstalledFilesVerify(platformRoot());
}

TEST_F(LibraryTest, HttpErrorsFailTheFileWithTheStatusLineAndRetryRecovers) {
  ASSERT_TRUE(StartNginx("location ~ /gems.zip { return 500; }")) << nginx.lastError();
  ConfigureAndUpdate();
  std::string fruit = BundleFileOnServer("slots/fruit.zip");
  fs::rename(fruit, fruit + ".away");

  auto& lib = Library::Get();
  auto t = lib.Download(lib.MeasureGroups({"Fruit", "Gems"}));
  ASSERT_TRUE(PumpUntil([&] { return t->isDone(); }));
  EXPECT_EQ(t->status(), TransferStatus::Failed);
  auto failures = t->failures();
  ASSERT_EQ(failures.size(), 2u);
  std::map<std::string, std::string> byName(failures.begin(), failures.end());
  EXPECT_EQ(byName["slots/fruit.zip"], "HTTP/1.1 404 Not Found");
  EXPECT_EQ(byName["slots/gems.zip"], "HTTP/1.1 500 Internal Server Error");
  EXPECT_NE(t->error().find("(and 1 more files failed)"), std::string::npos) << t->error();
  EXPECT_FALSE(lib.IsBundlePresent("slots/fruit.zip"));

  fs::rename(fruit + ".away", fruit);
  float before = t->progress();
  t->Retry();
  EXPECT_EQ(t->status(), TransferStatus::Processing);
  EXPECT_FALSE(t->isDone());
  EXPECT_GE(t->progress(), before);
  ASSERT_TRUE(PumpUntil([&] { return t->isDone(); }));
  EXPECT_EQ(t->status(), TransferStatus::Failed);  // gems still answers 500
  ASSERT_EQ(t->failures().size(), 1u);
  EXPECT_TRUE(lib.IsBundlePresent("slots/fruit.zip"));
}

TEST_F(LibraryTest, PauseKeepsThePartialFileAndResumeContinuesIt) {
  // One large bundle that nginx hands out slowly.
  std::string noise;
  std::uint32_t x = 12345;
  for (int i = 0; i < 600000; ++i) {
    x = x * 1664525u + 1013904223u;
    noise += static_cast<char>(x >> 24);
  }
  content.Write("Assets/Slots/Gems/big.bin", noise);
  ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "2"}));
  ASSERT_TRUE(StartNginx("limit_rate 2m;")) << nginx.lastError();
  ConfigureAndUpdate();
  auto& lib = Library::Get();
  const auto& gems = *lib.content().Bundle("slots/gems.zip");

  auto t = lib.Download(lib.MeasureGroups({"Gems"}));
  ASSERT_TRUE(PumpUntil([&] { return t->receivedBytes() > 0; }));
  t->Pause();
  EXPECT_TRUE(t->paused());
  // The lane lets go of a request when the I/O thread ends it; its file is complete only once the
  // writer has closed it and the main thread has seen the request end (no download busy then).
  auto& downloader = bundlekit::Downloader::Get();
  ASSERT_TRUE(PumpUntil([&] { return downloader.runningCount() == 0 && downloader.BusyKeys().empty(); }));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(t->isDone());
  EXPECT_EQ(t->status(), TransferStatus::Processing);
  std::uint64_t kept = lib.store().PartialLength(gems);
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, gems.size);
  EXPECT_GE(t->receivedBytes(), kept);

  t->Resume();
  ASSERT_TRUE(PumpUntil([&] { return t->isDone(); }));
  ASSERT_EQ(t->status(), TransferStatus::Success) << t->error();
  EXPECT_TRUE(lib.IsBundlePresent("slots/gems.zip"));
  // The resumed request asked only for the rest.
  int requests = 0;
  std::uint64_t sent = BytesSent(log, "gems.zip", &requests);
  EXPECT_EQ(requests, 2);
  EXPECT_LT(sent, gems.size + gems.size / 2);
  ExpectInstalledFilesVerify(platformRoot());
}

// A transfer's files go out when it starts, so small ones may be complete before the frame's
// step sees them; a pause in that frame still holds them all until the resume, which installs
// them from their complete partial files without asking the server again.
TEST_F(LibraryTest, APauseInTheFrameATransferStartsHoldsFilesThatAlreadyArrived) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  ConfigureAndUpdate();
  auto& lib = Library::Get();
  auto size = lib.MeasureGroups({"Base", "Fruit"});
  ASSERT_GE(size.items.size(), 2u);
  std::vector<bundlekit::BundleEntry> entries;
  for (const auto& it : size.items) entries.push_back(*lib.content().Bundle(it.name));

  auto t = lib.Download(size);
  // No frame runs: the I/O thread fetches every file to its full length meanwhile (a file put
  // in place before the pause would be at its install path).
  auto complete = [&] {
    for (const auto& b : entries)
      if (lib.store().PartialLength(b) != b.size && !fs::exists(lib.store().InstalledPath(b))) return false;
    return bundlekit::Downloader::Get().runningCount() == 0;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!complete() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(complete());
  t->Pause();

  auto& downloader = bundlekit::Downloader::Get();
  ASSERT_TRUE(PumpUntil([&] { return downloader.BusyKeys().empty(); }));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(t->isDone());
  for (const auto& b : entries) {
    EXPECT_FALSE(lib.IsBundlePresent(b.name)) << b.name;
    EXPECT_FALSE(fs::exists(lib.store().InstalledPath(b))) << b.name;
    EXPECT_EQ(lib.store().PartialLength(b), b.size) << b.name;
  }
  EXPECT_EQ(t->receivedBytes(), t->totalBytes()) << "progress does not go back for held files";

  t->Resume();
  ASSERT_TRUE(PumpUntil([&] { return t->isDone(); }));
  ASSERT_EQ(t->status(), TransferStatus::Success) << t->error();
  for (const auto& b : entries) {
    EXPECT_TRUE(lib.IsBundlePresent(b.name)) << b.name;
    int requests = 0;
    BytesSent(log, b.name + "@", &requests);
    EXPECT_EQ(requests, 1) << b.name << " was fetched again";
  }
  ExpectInstalledFilesVerify(platformRoot());
}

TEST_F(LibraryTest, AtMostTheSetNumberOfFilesRunAtOnceAndBandwidthIsMeasured) {
  // Four bundles that take a quarter of a second each, so the running ones overlap for a while.
  std::uint32_t x = 7;
  for (const char* dir : {"Scripts_lua", "Arts/Lobby", "Slots/Fruit", "Slots/Gems"}) {
    std::string noise;
    for (int i = 0; i < (64 << 10); ++i) {
      x = x * 1664525u + 1013904223u;
      noise += static_cast<char>(x >> 24);
    }
    content.Write(std::string("Assets/") + dir + "/noise.bin", noise);
  }
  ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "2"}));
  ASSERT_TRUE(StartNginx("limit_rate 256k;")) << nginx.lastError();
  auto s = SettingsFor(nginx.Url("/cdn"));
  s.maxConcurrent = 2;
  auto& lib = Library::Get();
  lib.Configure(s);
  std::string error;
  ASSERT_TRUE(Update(lib.CheckVersion(), &error)) << error;
  auto t = lib.Download(lib.MeasureGroups({"Base", "Fruit", "Gems"}));
  int most = 0;
  double fastest = 0;
  std::uint64_t lastReceived = 0;
  ASSERT_TRUE(PumpUntil([&] {
    int running = bundlekit::Downloader::Get().runningCount();
    most = std::max(most, running);
    fastest = std::max(fastest, lib.Bandwidth());
    EXPECT_GE(t->receivedBytes(), lastReceived);
    lastReceived = t->receivedBytes();
    return t->isDone();
  }));
  ASSERT_EQ(t->status(), TransferStatus::Success) << t->error();
  EXPECT_EQ(most, 2);
  EXPECT_GT(fastest, 0);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(lib.Bandwidth(), 0);  // nothing runs
}

TEST_F(LibraryTest, NewVersionFetchesOnlyChangedListsAndDropsOldFiles) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  ConfigureAndUpdate();
  auto& lib = Library::Get();
  ASSERT_EQ(DownloadGroups({"Base", "Fruit"})->status(), TransferStatus::Success);
  std::string oldScripts = lib.store().InstalledPath(*lib.content().Bundle("scripts_lua.zip"));
  ASSERT_TRUE(fs::exists(oldScripts));

  content.Write("Assets/Scripts_lua/Main.lua", "function Main() return 'v2' end\n");
  ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "2"}));
  auto check = lib.CheckVersion();
  ASSERT_TRUE(PumpUntil([&] { return check->isDone(); }));
  ASSERT_TRUE(check->ok()) << check->error();
  auto refs = lib.published()->manifests;
  auto it = std::find_if(refs.begin(), refs.end(), [](auto& r) { return r.name == "scripts_lua"; });
  ASSERT_NE(it, refs.end());
  EXPECT_EQ(check->bytesToDownload(), it->size);  // only the scripts manifest changed
  auto t = check->StartTransfer();
  ASSERT_TRUE(PumpUntil([&] { return t->isDone(); }));
  ASSERT_EQ(t->status(), TransferStatus::Success) << t->error();
  EXPECT_EQ(lib.version(), 2);
  // The old bundle stays until the new version has every bundle the device held in its new form.
  EXPECT_TRUE(fs::exists(oldScripts));
  EXPECT_TRUE(lib.versionPending());
  EXPECT_TRUE(lib.IsBundlePresent("slots/fruit.zip"));  // unchanged bundles stay
  EXPECT_FALSE(lib.IsBundlePresent("scripts_lua.zip"));
  ASSERT_EQ(DownloadGroups({"Base"})->status(), TransferStatus::Success);
  EXPECT_FALSE(lib.versionPending());
  EXPECT_FALSE(fs::exists(oldScripts));  // the new version is complete: the old bundle is gone
  auto main = lib.Load("Assets/Scripts_lua/Main.lua", AssetType::Text);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->text(), "function Main() return 'v2' end\n");

  // The same version again: nothing to fetch, nothing switched.
  auto again = lib.CheckVersion();
  ASSERT_TRUE(PumpUntil([&] { return again->isDone(); }));
  EXPECT_TRUE(again->ok());
  EXPECT_EQ(again->bytesToDownload(), 0u);
  ExpectInstalledFilesVerify(platformRoot());
}

TEST_F(LibraryTest, AManifestWithANameLeavingItsFolderIsRefusedAndNothingChanges) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  ConfigureAndUpdate();
  auto& lib = Library::Get();
  // A server that lists a bundle outside its folder, in an otherwise well-formed manifest.
  std::string evil = R"({"format": 1, "name": "evil", "bundles": [{"name": "../../escape.zip", "size": 1,)"
                     R"( "md5": "0123456789abcdef0123456789abcdef"}]})";
  std::string md5 = bundlekit::Md5::Of(evil);
  nginx.root().Write("cdn/Android/manifests/evil@" + md5 + ".json", evil);
  auto versions = *lib.published();
  versions.version = 9;
  versions.manifests.push_back({"evil", evil.size(), md5});
  nginx.root().Write("cdn/Android/versions.json", versions.Serialize());

  auto check = lib.CheckVersion();
  ASSERT_TRUE(PumpUntil([&] { return check->isDone(); }));
  ASSERT_TRUE(check->ok());
  auto t = check->StartTransfer();
  ASSERT_TRUE(PumpUntil([&] { return t->isDone(); }));
  EXPECT_EQ(t->status(), TransferStatus::Failed);
  EXPECT_NE(t->error().find("refused bundle name \"../../escape.zip\""), std::string::npos) << t->error();
  EXPECT_EQ(lib.version(), 1);
  EXPECT_TRUE(lib.Contains("Assets/Scripts_lua/Main.lua"));
}

TEST_F(LibraryTest, ShippedBundlesArePresentWithoutADownload) {
  testsupport::TempDir streaming("pc-streaming");
  std::string ship = streaming / "Android/zip/ab";
  ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "1", "--ship", ship}));
  auto s = SettingsFor("http://127.0.0.1:1/unused");
  s.shippedPath = ship;
  auto& lib = Library::Get();
  lib.Configure(s);
  EXPECT_EQ(lib.version(), 1);  // the shipped lists
  EXPECT_TRUE(lib.IsBundlePresent("scripts_lua.zip"));
  EXPECT_FALSE(lib.IsBundlePresent("slots/fruit.zip"));
  EXPECT_EQ(lib.MeasureGroups({"Base"}).bytesToDownload, 0u);
  EXPECT_GT(lib.MeasureGroups({"Fruit"}).bytesToDownload, 0u);
  EXPECT_TRUE(lib.Load(bundletest::kGroupConfigPath, AssetType::Text));
  EXPECT_FALSE(fs::exists(platformRoot() + "/files"));
}

TEST_F(LibraryTest, DevelopmentModeReadsAPlainFolder) {
  auto s = SettingsFor("");
  s.simulationDir = content.path();
  auto& lib = Library::Get();
  lib.Configure(s);
  EXPECT_TRUE(lib.Contains("Assets/Scripts_lua/Main.lua"));
  EXPECT_FALSE(lib.Contains("Assets/../etc/passwd"));
  EXPECT_TRUE(lib.IsBundlePresent("anything.zip"));
  auto h = lib.Load("Assets/Scripts_lua/Main.lua");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->text(), "function Main() return 'v1' end\n");
  EXPECT_FALSE(lib.Load("Assets/../../etc/passwd"));
  auto check = lib.CheckVersion();
  EXPECT_TRUE(check->isDone() && check->ok());
}

TEST_F(LibraryTest, OfflineModeFailsRequestsAtOnceAndStillLoads) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  ConfigureAndUpdate();
  auto& lib = Library::Get();
  ASSERT_EQ(DownloadGroups({"Base"})->status(), TransferStatus::Success);
  lib.SetOffline(true);
  auto check = lib.CheckVersion();
  ASSERT_TRUE(check->isDone());
  EXPECT_EQ(check->error(), "offline mode");
  auto t = DownloadGroups({"Fruit"});
  EXPECT_EQ(t->status(), TransferStatus::Failed);
  EXPECT_EQ(t->error(), "slots/fruit.zip: offline mode");
  EXPECT_TRUE(lib.Load("Assets/Scripts_lua/Main.lua"));
}

}  // namespace

namespace {

// Flips one byte of a file in place.
void FlipByte(const std::string& path, std::size_t at) {
  std::string bytes = testsupport::ReadFile(path);
  ASSERT_LT(at, bytes.size());
  bytes[at] ^= 0x5a;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

// What a start finds on the device: a download that ended between its last byte and its install,
// and installed bundles damaged on disk (shorter, or of the right size with other bytes).
TEST_F(LibraryTest, AStartInstallsFinishedDownloadsAndFetchesDamagedBundlesAgain) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  ConfigureAndUpdate();
  ASSERT_EQ(DownloadGroups({"Base", "Fruit"})->status(), TransferStatus::Success);
  auto& lib = Library::Get();
  auto entry = [&](const char* name) { return *lib.content().Bundle(name); };
  auto restart = [&] { lib.Configure(SettingsFor(nginx.Url("/cdn"))); };
  const auto scripts = entry("scripts_lua.zip");
  const auto fruit = entry("slots/fruit.zip");

  // A full-length partial with the right bytes is installed at start: nothing is left to fetch.
  fs::rename(lib.store().InstalledPath(scripts), lib.store().PartialPath(scripts));
  restart();
  EXPECT_TRUE(lib.IsBundlePresent("scripts_lua.zip"));
  EXPECT_FALSE(fs::exists(lib.store().PartialPath(scripts)));
  EXPECT_EQ(lib.MeasureGroups({"Base"}).items.size(), 0u);

  // A full-length partial with other bytes is discarded, so it is fetched again.
  fs::rename(lib.store().InstalledPath(scripts), lib.store().PartialPath(scripts));
  FlipByte(lib.store().PartialPath(scripts), scripts.size / 2);
  {
    engine::LogCapture log;
    restart();
    EXPECT_TRUE(log.Contains("finished download of scripts_lua.zip")) << log.All();
  }
  EXPECT_FALSE(lib.IsBundlePresent("scripts_lua.zip"));
  EXPECT_FALSE(fs::exists(lib.store().PartialPath(scripts)));
  EXPECT_EQ(lib.MeasureGroups({"Base"}).bytesToDownload, scripts.size);
  ASSERT_EQ(DownloadGroups({"Base"})->status(), TransferStatus::Success);

  // An installed bundle cut short: missing at start, its file removed, fetched again.
  fs::resize_file(lib.store().InstalledPath(scripts), scripts.size - 7);
  {
    engine::LogCapture log;
    restart();
    EXPECT_TRUE(log.Contains("installed bundle scripts_lua.zip")) << log.All();
  }
  EXPECT_FALSE(lib.IsBundlePresent("scripts_lua.zip"));
  EXPECT_FALSE(fs::exists(lib.store().InstalledPath(scripts)));
  ASSERT_EQ(DownloadGroups({"Base"})->status(), TransferStatus::Success);

  // Bit rot of the right size: the load names the bundle and the reason, and the bundle is
  // missing from then on until it is fetched again.
  restart();
  FlipByte(lib.store().InstalledPath(fruit), fruit.size / 2);
  {
    engine::LogCapture log;
    EXPECT_FALSE(lib.Load("Assets/Slots/Fruit/reel.txt", AssetType::Text));
    EXPECT_TRUE(log.Contains("bundle slots/fruit.zip")) << log.All();
    EXPECT_TRUE(log.Contains("damaged on disk")) << log.All();
    EXPECT_FALSE(log.Contains("No error")) << log.All();
  }
  EXPECT_FALSE(lib.IsBundlePresent("slots/fruit.zip"));
  ASSERT_EQ(DownloadGroups({"Fruit"})->status(), TransferStatus::Success);
  auto reel = lib.Load("Assets/Slots/Fruit/reel.txt", AssetType::Text);
  ASSERT_TRUE(reel);
  EXPECT_EQ(reel->text().size(), 30000u);
  ExpectInstalledFilesVerify(platformRoot());
}

// A new version's lists apply at once, but the old version stays on the device until the new one
// is complete: a start before then (or a revert) runs the old version, without the network.
TEST_F(LibraryTest, TheOldVersionStaysInstalledUntilTheNewOneIsComplete) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  ConfigureAndUpdate();
  ASSERT_EQ(DownloadGroups({"Base", "Fruit"})->status(), TransferStatus::Success);
  auto& lib = Library::Get();
  auto mainText = [&] {
    auto h = lib.Load("Assets/Scripts_lua/Main.lua", AssetType::Text);
    return h ? h->text() : std::string("(none)");
  };
  ASSERT_EQ(mainText(), "function Main() return 'v1' end\n");

  bundletest::WriteSampleContent(content, "v2");
  content.Write("Assets/Slots/Fruit/paytable.json", R"({"cherry": 6})");
  ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "2"}));
  std::string newScripts = BundleFileOnServer("scripts_lua.zip");
  // The publish tool keeps the old bundles beside the new ones; hide the new scripts bundle.
  for (auto& e : fs::directory_iterator(cdn() + "/Android/bundles"))
    if (e.path().filename().string().rfind("scripts_lua.zip@", 0) == 0) {
      auto md5 = e.path().filename().string().substr(16);
      if (md5 != lib.content().Bundle("scripts_lua.zip")->md5) newScripts = e.path().string();
    }
  ASSERT_FALSE(newScripts.empty());
  fs::rename(newScripts, newScripts + ".hidden");
  std::string error;
  ASSERT_TRUE(Update(lib.CheckVersion(), &error)) << error;
  EXPECT_EQ(lib.version(), 2);
  EXPECT_TRUE(lib.versionPending());
  auto t = DownloadGroups({"Base", "Fruit"});
  EXPECT_EQ(t->status(), TransferStatus::Failed);
  EXPECT_NE(t->error().find("404"), std::string::npos) << t->error();
  EXPECT_TRUE(lib.versionPending()) << "a failed bundle keeps the switch open";

  // A start now (the server down) runs version 1, complete.
  nginx.Stop();
  lib.Configure(SettingsFor(nginx.Url("/cdn")));
  EXPECT_EQ(lib.version(), 1);
  EXPECT_FALSE(lib.versionPending());
  EXPECT_TRUE(lib.IsDownloaded("Assets/Scripts_lua/Main.lua"));
  EXPECT_TRUE(lib.IsDownloaded("Assets/Slots/Fruit/reel.txt"));
  EXPECT_EQ(mainText(), "function Main() return 'v1' end\n");
  EXPECT_FALSE(fs::exists(platformRoot() + "/lists/previous"));

  // The file is back: the update completes, then the old files go.
  fs::rename(newScripts + ".hidden", newScripts);
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  lib.SetDownloadUrl(nginx.Url("/cdn"));
  ASSERT_TRUE(Update(lib.CheckVersion(), &error)) << error;
  ASSERT_TRUE(lib.versionPending());
  // A revert in the same process is the same as a start.
  lib.RevertVersion();
  EXPECT_EQ(lib.version(), 1);
  EXPECT_EQ(mainText(), "function Main() return 'v1' end\n");
  ASSERT_TRUE(Update(lib.CheckVersion(), &error)) << error;
  // The new fruit bundle that arrived before the restart was kept: the scripts complete the version.
  EXPECT_EQ(lib.MeasureGroups({"Fruit"}).bytesToDownload, 0u);
  ASSERT_EQ(DownloadGroups({"Base"})->status(), TransferStatus::Success);
  EXPECT_FALSE(lib.versionPending());
  EXPECT_EQ(mainText(), "function Main() return 'v2' end\n");
  int scriptsFiles = 0;
  for (auto& e : fs::directory_iterator(platformRoot() + "/files"))
    if (e.path().filename().string().rfind("scripts_lua.zip@", 0) == 0) ++scriptsFiles;
  EXPECT_EQ(scriptsFiles, 1) << "the old version's bundle is removed once the new one is complete";
  lib.Configure(SettingsFor(nginx.Url("/cdn")));
  EXPECT_EQ(lib.version(), 2);
  ExpectInstalledFilesVerify(platformRoot());
}
