// A content download killed half-way completes on the next start; a damaged preference store
// does not cost the content already downloaded (DamagedStore, at the end). The real player runs against
// nginx on loopback serving a published content folder whose preloaded group holds a large asset;
// nginx throttles that bundle so the first run is killed (SIGKILL) while it downloads. The second
// run with the same data folder must finish the update, continue the partial file where it stopped
// (nginx's access log shows a 206 answer of exactly the missing bytes) and start the scripts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/NginxServer.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"


namespace fs = std::filesystem;
using testsupport::NginxServer;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

constexpr std::size_t kBlobSize = 2u << 20;        // the large asset: 2 MiB that do not compress
constexpr const char* kRate = "320k";              // nginx's pace for its bundle: about 6.5 s in all
constexpr std::uintmax_t kKillAfter = 256u << 10;  // bytes of the partial file before the kill
constexpr auto kWait = std::chrono::seconds(40);   // bound of every wait below
constexpr int kRevision = 7;                       // the published content revision

// Polls `done` until it holds or `bound` has passed.
bool WaitFor(const std::function<bool()>& done, std::chrono::steady_clock::duration bound = kWait) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// A child process with stdout and stderr in a file; killed and reaped when the object goes, and
// killed by the system if the test process dies first.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::string& logPath) {
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) return;
    pid_ = testsupport::SpawnTiedToTest(args, log);
    ::close(log);
  }
  ~Child() { Kill(SIGKILL); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // Sends `sig` and waits (bounded) for the exit; SIGKILL when it does not come. The exit status
  // or -1 when the process ended by a signal.
  int Kill(int sig) {
    if (pid_ <= 0) return status_;
    ::kill(pid_, sig);
    int st = 0;
    if (!WaitFor([&] { return ::waitpid(pid_, &st, WNOHANG) == pid_; }, std::chrono::seconds(15))) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &st, 0);
    }
    pid_ = -1;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// One line of nginx's access log (the combined format): path, status and body bytes sent.
struct Served {
  std::string path;
  int status = 0;
  std::uint64_t bytes = 0;
};

std::vector<Served> ParseAccessLog(const std::string& text) {
  static const std::regex line(R"re("(?:GET|HEAD) (\S+) HTTP/[0-9.]+" ([0-9]{3}) ([0-9]+))re");
  std::vector<Served> out;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
    out.push_back({(*it)[1].str(), std::stoi((*it)[2].str()), std::stoull((*it)[3].str())});
  return out;
}

std::vector<Served> Requests(const std::vector<Served>& all, const std::string& needle) {
  std::vector<Served> out;
  for (const auto& s : all)
    if (s.path.find(needle) != std::string::npos) out.push_back(s);
  return out;
}

// Files below `dir` by their path relative to it, with their sizes.
std::map<std::string, std::uintmax_t> FilesUnder(const fs::path& dir) {
  std::map<std::string, std::uintmax_t> out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) out[fs::relative(it->path(), dir).generic_string()] = it->file_size(ec);
  return out;
}

std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

class ResumeAfterKill : public ::testing::Test {
 protected:
  void SetUp() override {
    // The content: the fixture folder plus the large asset, published into nginx's root.
    fs::copy(PC_SOURCE_DIR "/tests/integration/resume_content", content_.path(), fs::copy_options::recursive);
    std::string blob(kBlobSize, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15ull;  // xorshift: fixed bytes that zip cannot shrink
    for (char& c : blob) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      c = static_cast<char>(x >> 24);
    }
    content_.Write("Assets/Arts/Big/blob.bin", blob);

    const std::string www = nginx_.root().path();
    // With the local hot-fix switch the library asks under hotupdate/<project>/Bundles/<app name>/
    // (the app name may be empty); the large bundle is served slowly.
    const std::string config =
        "    access_log " + accessLog_ + ";\n"
        "    location ~ ^/hotupdate/[^/]+/Bundles/(?:[^/]+/)?(Android/bundles/arts/big\\.zip@.+)$ {\n"
        "      alias " + www + "/hotupdate/$1;\n"
        "      limit_rate " + kRate + ";\n"
        "    }\n"
        "    location ~ ^/hotupdate/[^/]+/Bundles/(?:[^/]+/)?(Android/.+)$ {\n"
        "      alias " + www + "/hotupdate/$1;\n"
        "    }\n";
    ASSERT_TRUE(nginx_.Start(config)) << nginx_.lastError();

    nlohmann::json player = nlohmann::json::parse(ReadFile(PC_SOURCE_DIR "/package/player.json"));
    const std::string appVersion = player.value("version", std::string("1.0.0"));
    const std::string base = nginx_.Url("");
    const std::string publish = std::string(PC_BINARY_DIR "/tools/publish/publish") + " '" + content_.path() + "' '" +
                                www + "/hotupdate' --platform Android --version " + std::to_string(kRevision) +
                                " --app-version " + appVersion +
                                " --min-app-version " + appVersion + " --base-url " + base + "/hotupdate/" +
                                " --server-url " + base + "/ --bundle-path hotupdate --download-url " + base +
                                "/app/pokerclient.apk 2>&1; echo rc=$?";
    const std::string published = Shell(publish);
    ASSERT_NE(published.find("rc=0"), std::string::npos) << published;
    for (const auto& [rel, size] : FilesUnder(www + "/hotupdate/Android/bundles"))
      if (rel.rfind("arts/big.zip@", 0) == 0) {
        bigName_ = rel;
        bigSize_ = size;
      }
    ASSERT_FALSE(bigName_.empty()) << published;
    ASSERT_GT(bigSize_, kBlobSize);

    // The app package: the built-in one with the local hot-fix switch pointed at nginx.
    fs::copy(PC_SOURCE_DIR "/package", app_.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    player["localHotfix"]["enabled"] = true;
    player["localHotfix"]["host"] = "127.0.0.1:" + std::to_string(nginx_.port());
    player["localHotfix"]["path"] = "hotupdate";
    app_.Write("player.json", player.dump(2));
  }

  std::unique_ptr<Child> StartPlayer(const std::string& log) const {
    return std::make_unique<Child>(
        std::vector<std::string>{PC_BINARY_DIR "/app/pokerclient", "--app", app_.path(), "--data", data_.path(),
                                 "--auto-dialog", "confirm", "--seconds", "90"},
        log);
  }

  fs::path Platform() const { return fs::path(data_.path()) / "Bundles" / "Android"; }
  std::optional<std::uintmax_t> PartialSize() const {
    for (const auto& [rel, size] : FilesUnder(Platform() / "partial"))
      if (rel.rfind("arts/big.zip@", 0) == 0) return size;
    return std::nullopt;
  }

  TempDir content_{"pc-resume-content"};
  TempDir app_{"pc-resume-app"};
  TempDir data_{"pc-resume-data"};
  TempDir logs_{"pc-resume-logs"};
  std::string accessLog_ = logs_ / "access.log";
  NginxServer nginx_;
  std::string bigName_;  // "arts/big.zip@<md5>"
  std::uintmax_t bigSize_ = 0;
};

TEST_F(ResumeAfterKill, TheNextStartContinuesThePartialFileAndRunsTheScripts) {
  const std::string log1 = logs_ / "run1.log", log2 = logs_ / "run2.log";
  const auto bigRequests = [&] { return Requests(ParseAccessLog(ReadFile(accessLog_)), "/" + bigName_); };

  // First run: killed once a good part of the large bundle is on disk.
  {
    auto player = StartPlayer(log1);
    ASSERT_TRUE(player->started());
    ASSERT_TRUE(WaitFor([&] { return PartialSize().value_or(0) >= kKillAfter; })) << ReadFile(log1);
    player->Kill(SIGKILL);
  }
  const std::uintmax_t partial = PartialSize().value_or(0);
  ASSERT_GE(partial, kKillAfter);
  ASSERT_LT(partial, bigSize_) << "the throttled download finished before the kill";
  EXPECT_EQ(ReadFile(log1).find("[resume] Main:"), std::string::npos);
  const auto installedBefore = FilesUnder(Platform() / "files");
  EXPECT_EQ(installedBefore.count(bigName_), 0u);
  // nginx logs the cut request once it notices the connection is gone.
  ASSERT_TRUE(WaitFor([&] { return bigRequests().size() == 1; })) << ReadFile(accessLog_);
  const Served first = bigRequests().front();
  EXPECT_EQ(first.status, 200);
  EXPECT_GE(first.bytes, partial);
  EXPECT_LT(first.bytes, bigSize_);
  const std::size_t firstRunLines = ParseAccessLog(ReadFile(accessLog_)).size();

  // Second run, same data folder: the update completes and the scripts start.
  {
    auto player = StartPlayer(log2);
    ASSERT_TRUE(player->started());
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log2).find("[resume] Main:") != std::string::npos; }))
        << ReadFile(log2);
    EXPECT_EQ(player->Kill(SIGTERM), 0) << ReadFile(log2);  // a clean quit saves the preferences
  }
  const std::string run2 = ReadFile(log2);
  EXPECT_NE(run2.find("[resume] Main: blob " + std::to_string(kBlobSize) + " bytes"), std::string::npos) << run2;

  // The partial file was continued from its length: one range answer with exactly the rest.
  const auto all = ParseAccessLog(ReadFile(accessLog_));
  const std::vector<Served> second(all.begin() + static_cast<std::ptrdiff_t>(firstRunLines), all.end());
  const auto resumed = Requests(second, "/" + bigName_);
  ASSERT_EQ(resumed.size(), 1u) << ReadFile(accessLog_);
  EXPECT_EQ(resumed[0].status, 206);
  EXPECT_EQ(resumed[0].bytes, bigSize_ - partial);
  // Bundles the first run had installed are not fetched again.
  for (const auto& [name, size] : installedBefore) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Requests(second, "/bundles/" + name).empty());
  }

  // Installed as published (the name carries the MD5 the library checked), nothing left partial,
  // and the new revision stored.
  const fs::path installed = Platform() / "files" / bigName_;
  ASSERT_TRUE(fs::exists(installed)) << run2;
  EXPECT_EQ(ReadFile(installed.string()), ReadFile(nginx_.root().path() + "/hotupdate/Android/bundles/" + bigName_));
  EXPECT_FALSE(PartialSize().has_value());
  const nlohmann::json prefs = nlohmann::json::parse(ReadFile(data_ / "prefs.json"), nullptr, false);
  EXPECT_EQ(prefs.value("/values/SvnVersionKey/int"_json_pointer, -1), kRevision) << prefs.dump();
}

// A preference store damaged between two runs is set aside and the next start begins with an
// empty one; the content the first run downloaded still checks out, so it is kept and nothing is
// fetched again. (The same published content, downloaded whole this time.)
class DamagedStore : public ResumeAfterKill {};

TEST_F(DamagedStore, TheDownloadedContentIsKeptAndNotFetchedAgain) {
  const std::string log1 = logs_ / "run1.log", log2 = logs_ / "run2.log";
  {
    auto player = StartPlayer(log1);
    ASSERT_TRUE(player->started());
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log1).find("[resume] Main:") != std::string::npos; })) << ReadFile(log1);
    EXPECT_EQ(player->Kill(SIGTERM), 0) << ReadFile(log1);
  }
  const auto installed = FilesUnder(Platform() / "files");
  ASSERT_EQ(installed.count(bigName_), 1u) << ReadFile(log1);
  const std::size_t firstRunLines = ParseAccessLog(ReadFile(accessLog_)).size();

  const std::string damage = "{\"format\": 1, \"values\": {\"SvnVersionKey\": {\"int\": 7";  // cut short
  { std::ofstream(data_ / "prefs.json", std::ios::trunc) << damage; }
  {
    auto player = StartPlayer(log2);
    ASSERT_TRUE(player->started());
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log2).find("[resume] Main:") != std::string::npos; })) << ReadFile(log2);
    EXPECT_EQ(player->Kill(SIGTERM), 0) << ReadFile(log2);
  }
  EXPECT_EQ(ReadFile(data_ / "prefs.json.bad"), damage) << "the damaged store is kept aside";
  const auto all = ParseAccessLog(ReadFile(accessLog_));
  const std::vector<Served> second(all.begin() + static_cast<std::ptrdiff_t>(firstRunLines), all.end());
  EXPECT_TRUE(Requests(second, "/bundles/").empty()) << ReadFile(accessLog_);
  EXPECT_EQ(FilesUnder(Platform() / "files"), installed);
  const nlohmann::json prefs = nlohmann::json::parse(ReadFile(data_ / "prefs.json"), nullptr, false);
  EXPECT_EQ(prefs.value("/values/SvnVersionKey/int"_json_pointer, -1), kRevision) << prefs.dump();
}

}  // namespace
