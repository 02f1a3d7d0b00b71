// A child process updating 500 bundles from nginx is killed with SIGKILL at random moments (after
// a random number of its frames), 50 times, with a new version published half-way. After
// every kill the installed lists are exactly one published version list and every installed file
// matches its hash; in the end the child completes, and the bytes fetched again stay within one
// file per connection per kill.
// A second test publishes new versions while a child is frozen in the middle of its update and
// kills it just after its lists switched: every start then finds a complete version installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "tests/bundlekit/BundleTest.h"
#include "tests/support/NginxServer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 500;
constexpr int kKills = 50;
constexpr int kConnections = 8;

class Child {
 public:
  Child(const std::string& url, const std::string& dataDir) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    std::string prog = std::string(PC_BINARY_DIR) + "/tests/bundlekit/bundlekit_kill_child";
    std::vector<char*> argv{prog.data(), const_cast<char*>(url.c_str()), const_cast<char*>(dataDir.c_str()), nullptr};
    if (posix_spawn(&pid_, prog.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  bool started() const { return pid_ > 0; }
  // Reads up to `lines` lines (each within a bound); false when the child closed its output.
  bool ReadLines(int lines) {
    int seen = 0;
    char buf[4096];
    while (seen < lines) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) return false;
      ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      for (ssize_t i = 0; i < n; ++i) seen += buf[i] == '\n';
      text_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads until its output holds `text` (each read within a bound); false when it closed first.
  bool ReadUntil(const std::string& text) {
    while (text_.find(text) == std::string::npos)
      if (!ReadLines(1)) return false;
    return true;
  }
  // Freezes and thaws the child where it is.
  void Freeze() { ::kill(pid_, SIGSTOP); }
  void Thaw() { ::kill(pid_, SIGCONT); }
  // Reads what is in the pipe now, so that the lines counted next are new.
  void Drain() {
    char buf[4096];
    for (pollfd p{out_, POLLIN, 0}; ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);) {
      ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return;
      text_.append(buf, static_cast<std::size_t>(n));
    }
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // The exit status after waiting at most `seconds` (1000 + the signal that ended it); -1 when it
  // did not end (it is then killed).
  int Wait(int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);  // 1000 + the signal
      }
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) {
        char buf[4096];
        (void)!::read(out_, buf, sizeof buf);
      }
    }
    Kill();
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string text_;
};

std::string Noise(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Bytes nginx sent for each bundle file (by "<name>@<md5>"), from its access log.
std::map<std::string, std::uint64_t> BundleBytesSent(const std::string& accessLog) {
  std::ifstream in(accessLog);
  std::string line;
  std::map<std::string, std::uint64_t> sent;
  while (std::getline(in, line)) {
    auto q = line.find('"'), q2 = line.find('"', q + 1);
    if (q == std::string::npos || q2 == std::string::npos) continue;
    std::string request = line.substr(q + 1, q2 - q - 1);  // GET /cdn/Android/bundles/x@md5 HTTP/1.1
    auto b = request.find("/bundles/");
    if (b == std::string::npos) continue;
    std::string key = request.substr(b + 9, request.find(' ', b) - b - 9);
    std::istringstream rest(line.substr(q2 + 1));
    int status = 0;
    std::uint64_t bytes = 0;
    rest >> status >> bytes;
    sent[key] += bytes;
  }
  return sent;
}

std::string InstalledVersionList(const std::string& platformRoot) {
  std::string id = testsupport::ReadFile(platformRoot + "/lists/current");
  while (!id.empty() && id.back() == '\n') id.pop_back();
  if (id.empty()) return {};
  return testsupport::ReadFile(platformRoot + "/lists/" + id + "/versions.json");
}

TEST(KillTest, EveryKillLeavesOneVerifiedVersionAndLittleToFetchAgain) {
  auto started = std::chrono::steady_clock::now();
  std::mt19937 rng(20261223);
  testsupport::TempDir content("pc-content"), data("pc-kill-data");
  content.Write(bundletest::kGroupConfigPath,
                R"({"allGroup": [{"GroupName": "All", "IsAutoDownload": true, "Paths": ["Assets/"]}],)"
                R"( "preloadGroup": [], "preloadAsset": [], "isCompletePkg": false})");
  std::uniform_int_distribution<std::size_t> sizes(4 << 10, 16 << 10);
  char name[64];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "Assets/Pack/B%03d/data.bin", i);
    content.Write(name, Noise(rng, sizes(rng)));
  }
  testsupport::NginxServer nginx;
  std::string log = data / "access.log";
  std::string cdn = nginx.root() / "cdn";
  ASSERT_TRUE(bundletest::Publish(content.path(), cdn, {"--version", "1"}));
  std::string v1 = testsupport::ReadFile(cdn + "/Android/versions.json");
  ASSERT_TRUE(nginx.Start("access_log " + log + ";\nlimit_rate 256k;\n")) << nginx.lastError();

  std::map<std::string, std::uint64_t> sizeOf;  // every published bundle file by key
  auto sumSizes = [&](const std::string& versionsText, std::set<std::string>* keys) {
    std::uint64_t sum = 0, biggest = 0;
    auto v = bundlekit::VersionList::Parse(versionsText, nullptr);
    for (auto& ref : v->manifests) {
      auto m = bundlekit::Manifest::Parse(
          testsupport::ReadFile(cdn + "/Android/manifests/" + ref.name + "@" + ref.md5 + ".json"), nullptr);
      for (auto& b : m->bundles)
        if (keys->insert(b.Key()).second) {
          sizeOf[b.Key()] = b.size;
          sum += b.size;
          biggest = std::max(biggest, b.size);
        }
    }
    return std::make_pair(sum, biggest);
  };
  std::set<std::string> keys;
  auto [needed, biggest] = sumSizes(v1, &keys);

  std::string v2;
  std::string platformRoot = data / "Bundles/Android";
  std::uniform_int_distribution<int> lines(0, 300);
  int kills = 0;
  for (int round = 0; round < kKills; ++round) {
    if (round == kKills / 2) {  // a new version: every fifth file changes
      for (int i = 0; i < kFiles; i += 5) {
        std::snprintf(name, sizeof name, "Assets/Pack/B%03d/data.bin", i);
        content.Write(name, Noise(rng, sizes(rng)));
      }
      ASSERT_TRUE(bundletest::Publish(content.path(), cdn, {"--version", "2"}));
      v2 = testsupport::ReadFile(cdn + "/Android/versions.json");
      auto [more, big2] = sumSizes(v2, &keys);
      needed += more;
      biggest = std::max(biggest, big2);
    }
    Child child(nginx.Url("/cdn"), data / "Bundles");
    ASSERT_TRUE(child.started());
    if (child.ReadLines(1 + lines(rng))) {
      child.Kill();
      ++kills;
    } else {
      child.Wait(10);  // it finished first
    }
    std::string installed = InstalledVersionList(platformRoot);
    EXPECT_TRUE(installed.empty() || installed == v1 || (!v2.empty() && installed == v2)) << "round " << round;
    bundletest::ExpectInstalledFilesVerify(platformRoot);
    if (::testing::Test::HasFailure()) return;
  }

  Child last(nginx.Url("/cdn"), data / "Bundles");
  ASSERT_TRUE(last.started());
  ASSERT_EQ(last.Wait(30), 0);
  EXPECT_EQ(InstalledVersionList(platformRoot), v2);
  bundletest::ExpectInstalledFilesVerify(platformRoot);

  // In process: everything of version 2 is present.
  engine::Player::ResetWorld();
  bundlekit::Settings s;
  s.downloadUrl = nginx.Url("/cdn");
  s.dataPath = data / "Bundles";
  s.logging = false;
  auto& lib = bundlekit::Library::Get();
  lib.Configure(s);
  EXPECT_EQ(lib.version(), 2);
  EXPECT_EQ(lib.content().bundleCount(), static_cast<std::size_t>(kFiles + 1));
  EXPECT_EQ(lib.MeasureGroups({"All"}).bytesToDownload, 0u);
  lib.Configure({});

  // Bytes fetched again: what each file got beyond its own size.
  std::uint64_t again = 0, sent = 0;
  for (auto& [key, bytes] : BundleBytesSent(log)) {
    ASSERT_TRUE(sizeOf.count(key)) << key;
    sent += bytes;
    if (bytes > sizeOf[key]) again += bytes - sizeOf[key];
  }
  EXPECT_LE(sent, needed + again);
  EXPECT_LE(again, static_cast<std::uint64_t>(kills) * kConnections * biggest) << "kills " << kills;
  std::printf("kills %d, bundle bytes sent %llu, fetched again %llu (at most %d x %d x %llu allowed)\n", kills,
              static_cast<unsigned long long>(sent), static_cast<unsigned long long>(again), kills, kConnections,
              static_cast<unsigned long long>(biggest));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(50));
}

// Versions published while the child updates, and kills at random moments, also in the middle
// of a switch: whatever a start then finds installed is complete (every bundle of its lists is
// on the device, so it runs without the server), and the last child ends on the newest version.
TEST(KillTest, AVersionPublishedMidUpdateNeverLeavesTheInstalledVersionIncomplete) {
  auto started = std::chrono::steady_clock::now();
  constexpr int kPhaseFiles = 200;
  constexpr int kPhaseKills = 16;
  std::mt19937 rng(20261225);
  testsupport::TempDir content("pc-content"), data("pc-kill-data");
  content.Write(bundletest::kGroupConfigPath,
                R"({"allGroup": [{"GroupName": "All", "IsAutoDownload": true, "Paths": ["Assets/"]}],)"
                R"( "preloadGroup": [], "preloadAsset": [], "isCompletePkg": false})");
  std::uniform_int_distribution<std::size_t> sizes(48 << 10, 96 << 10);  // a few frames each at the rate below
  char name[64];
  auto rewrite = [&](int every) {
    for (int i = 0; i < kPhaseFiles; i += every) {
      std::snprintf(name, sizeof name, "Assets/Pack/B%03d/data.bin", i);
      content.Write(name, Noise(rng, sizes(rng)));
    }
  };
  rewrite(1);
  testsupport::NginxServer nginx;
  std::string cdn = nginx.root() / "cdn";
  int published = 1;
  ASSERT_TRUE(bundletest::Publish(content.path(), cdn, {"--version", "1"}));
  ASSERT_TRUE(nginx.Start()) << nginx.lastError();
  std::string platformRoot = data / "Bundles/Android";

  // Version 1 complete on the device first.
  {
    Child first(nginx.Url("/cdn"), data / "Bundles");
    ASSERT_TRUE(first.started());
    ASSERT_EQ(first.Wait(30), 0);
  }
  // Slow from here on, so that the kills land in the middle of the updates.
  nginx.Stop();
  ASSERT_TRUE(nginx.Start("limit_rate 128k;\n")) << nginx.lastError();
  bundlekit::Settings s;
  s.downloadUrl = nginx.Url("/cdn");
  s.dataPath = data / "Bundles";
  s.logging = false;
  auto& lib = bundlekit::Library::Get();
  std::uniform_int_distribution<int> before(0, 60), after(0, 120);
  std::set<std::int64_t> seen;
  for (int round = 0; round < kPhaseKills; ++round) {
    Child child(nginx.Url("/cdn"), data / "Bundles");
    ASSERT_TRUE(child.started());
    bool running = child.ReadLines(1 + before(rng));
    if (round % 2 == 0) {  // a new version in the middle of the update: every tenth file changes
      if (running) child.Freeze();
      rewrite(10);
      ASSERT_TRUE(bundletest::Publish(content.path(), cdn, {"--version", std::to_string(++published)}));
      if (running) {
        child.Thaw();
        child.Drain();
      }
    }
    // The kill lands after the child's lists switched (its "version" line), at once or a little later.
    bool killed = running && child.ReadUntil("version ") && child.ReadLines(after(rng));
    if (killed) {
      child.Kill();
    } else {
      child.Wait(10);
    }

    // A start now: its version is complete, whichever it is.
    engine::Player::ResetWorld();
    lib.Configure(s);
    seen.insert(lib.version());
    EXPECT_FALSE(lib.versionPending());
    EXPECT_GE(lib.version(), 1);
    EXPECT_EQ(lib.MeasureGroups({"All"}).bytesToDownload, 0u) << "round " << round << ", version " << lib.version();
    bundletest::ExpectInstalledFilesVerify(platformRoot);
    lib.Configure({});
    if (::testing::Test::HasFailure()) return;
  }

  Child last(nginx.Url("/cdn"), data / "Bundles");
  ASSERT_TRUE(last.started());
  ASSERT_EQ(last.Wait(30), 0);
  engine::Player::ResetWorld();
  lib.Configure(s);
  EXPECT_EQ(lib.version(), published);
  EXPECT_EQ(lib.MeasureGroups({"All"}).bytesToDownload, 0u);
  lib.Configure({});
  std::printf("versions a start found installed: %zu of %d published\n", seen.size(), published);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(50));
}

}  // namespace
