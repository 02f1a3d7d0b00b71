// The script log files, the host's day files with their hour index, and the uploads of byte ranges
// as an in-process server receives them.
#include <signal.h>
#include <sys/wait.h>

#include <mutex>
#include <random>

#include "ServicesFixture.h"
#include "engine/core/GameObject.h"
#include "tests/support/HttpServer.h"

namespace servicestest {
namespace {

using Hours = std::map<int, std::int64_t>;

// tm counts years from 1900 and months from zero, so 11 is December. Seconds and the weekday stay
// zero.
std::tm At(int hour, int minute) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 25;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

// Runs the log component on a host object with a clock the test sets by hand. The caches and the
// clock are static and outlive a single test, so SetUp and TearDown put them back.
class Logs : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // The folder goes before the component is added, because a new component reads back the hour
    // index it finds there.
    fs::remove_all(Orrinet::Util::TempCachePath() + "LogicLog");
    ADLocalLog::caches.clear();
    // Reads the member on every call, so a test moves the time just by assigning to now.
    ADLocalLog::clock = [this] { return now; };
    host = engine::GameObject::Create("Host");
    adlog = host->AddComponent<ADLocalLog>();
  }
  void TearDown() override {
    // The static clock holds a lambda over this fixture and must be gone before the fixture is.
    ADLocalLog::clock = nullptr;
    ServicesTest::TearDown();
  }
  std::time_t now = 1798192200;  // 2026-12-25 09:50:00 UTC
  engine::GameObject* host = nullptr;
  ADLocalLog* adlog = nullptr;
};

TEST_F(Logs, TheIntervalAroundAMomentFollowsTheHourIndex) {
  ASSERT_TRUE(ADLocalLog::isEnable);
  const std::string day = "20261225";
  // 15000 bytes lie beyond the highest offset in the cases (12000), so an end equal to the file
  // size can't be mistaken for a recorded hour.
  std::string file(15000, 'x');
  {
    std::ofstream out(ADLocalLog::basePath + day, std::ios::binary);
    out << file;
  }
  struct Case {
    Hours hours;
    int hour, minute;
    bool found;
    std::int64_t start, end;
  };
  // Each pair is an hour and the byte offset at which its lines begin. Hour 12 is left out: at
  // 10:55 the search for an end starts after hour 11, the next one, and so lands on 13, which
  // gives 12000.
  const Hours with9{{9, 100}, {10, 4096}, {11, 9000}, {13, 12000}};
  // With nothing at 9, 10:05 can't start earlier than 4096, and with nothing after 11, 10:55 has
  // to end at the file's 15000 bytes.
  const Hours without9{{10, 4096}, {11, 9000}};
  const Case cases[] = {
      {with9, 10, 30, true, 4096, 9000},      // the hour to the next recorded one
      {with9, 10, 5, true, 100, 9000},        // early in the hour: from the hour before
      {without9, 10, 5, true, 4096, 9000},    // unless the hour before has nothing
      {with9, 10, 55, true, 4096, 12000},     // late in the hour: to the first hour after the next
      {without9, 10, 55, true, 4096, 15000},  // or to the end of the file
      {with9, 12, 30, false, 0, 0},           // an hour without writes
  };
  // Every case replaces the index in memory, so one file on disk serves them all.
  for (const Case& c : cases) {
    adlog->fileRecords = {{day, c.hours}};
    std::int64_t start = -1, end = -1;
    bool found = adlog->GetTimeInterval(day, At(c.hour, c.minute), start, end);
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    EXPECT_EQ(found, c.found);
    // The offsets are compared only for a found interval; on a refusal their values are left open.
    if (c.found) {
      EXPECT_EQ(start, c.start);
      EXPECT_EQ(end, c.end);
    }
  }
  EXPECT_TRUE(log.Has(engine::LogType::Warning, "GetTimeInterval error. not found hour=12"));
}

TEST_F(Logs, CachedLinesReachTheDayFileEveryTwoSecondsWithTheHourIndex) {
  ADLocalLog::AddLog("first");
  ADLocalLog::AddLog("second");
  for (int i = 0; i < 30; ++i) Frame();  // one second: nothing yet
  const std::string dayFile = ADLocalLog::basePath + "20261225";
  EXPECT_FALSE(fs::exists(dayFile));
  // 70 frames in all, about 2.3 seconds, which is past the two-second mark.
  for (int i = 0; i < 40; ++i) Frame();
  ASSERT_TRUE(fs::exists(dayFile));
  // One time line heads the whole batch, followed by each cached line with its newline: 9 + 6 + 7
  // = 22 bytes.
  EXPECT_EQ(testsupport::ReadFile(dayFile), "09:50:00\nfirst\nsecond\n");
  // This size is where the next batch will begin, so it is the offset expected for hour 10.
  const auto size9 = static_cast<std::int64_t>(fs::file_size(dayFile));
  now += 15 * 60;  // 10:05
  ADLocalLog::AddLog("third");
  // Writes at once instead of running frames up to the next interval.
  adlog->WriteCaches();
  // Hour 9 began at the start of the file and hour 10 after the first 22 bytes. The index holds
  // where an hour starts, not how long it is.
  EXPECT_EQ(testsupport::ReadFile(ADLocalLog::recordFilePath), R"({"20261225":{"9":0,"10":)" + std::to_string(size9) + "}}");
  EXPECT_FALSE(fs::exists(ADLocalLog::recordFilePath + ".tmp"));
  // A new component (the next start) reads the index back.
  engine::DestroyImmediate(host);
  host = engine::GameObject::Create("Host2");
  adlog = host->AddComponent<ADLocalLog>();
  EXPECT_EQ(adlog->fileRecords.at("20261225"), (Hours{{9, 0}, {10, size9}}));
}

TEST_F(Logs, AFolderThatCannotBeWrittenSwitchesTheLogOff) {
  // The component from SetUp goes first, so that the one added below is the one that meets the
  // blocked folder.
  engine::DestroyImmediate(host);
  const std::string base = Orrinet::Util::TempCachePath() + "LogicLog";
  fs::remove_all(base);
  { std::ofstream(base) << "a file where the folder should be"; }
  host = engine::GameObject::Create("Host");
  host->AddComponent<ADLocalLog>();
  EXPECT_FALSE(ADLocalLog::IsCanLog());
  EXPECT_TRUE(log.Contains("ADLocalLog: the log folder is not writable"));
  // Once the log is off, a line must not even be cached, since nothing would ever empty the cache.
  ADLocalLog::AddLog("dropped");
  EXPECT_TRUE(ADLocalLog::caches.empty());
  // Takes the plain file away again, so the name is free for a real folder.
  fs::remove(base);
}

TEST_F(Logs, ScriptLogFilesReopenForAppendingAtEverySwitch) {
  testsupport::TempDir dir("pc-gamelog");
  GameLogUtil::set_RootPath(dir.path() + "/");
  // Going from a.log to b.log and back makes the second write to a.log a reopening. Opening it
  // with truncation would leave only "3" there.
  GameLogUtil::Write("a.log", "1");
  GameLogUtil::Write("b.log", "2");
  GameLogUtil::Write("a.log", "3");
  // Four bytes, "1" and "3" with a newline each, are already counted before the log file is
  // closed.
  EXPECT_EQ(GameLogUtil::GetFileLength("a.log"), 4);
  GameLogUtil::CloseLogFile();
  EXPECT_EQ(testsupport::ReadFile(dir / "a.log"), "1\n3\n");
  EXPECT_EQ(testsupport::ReadFile(dir / "b.log"), "2\n");
  dir.Write("sub/x.bin", "12345");
  // a.log has 4 bytes and b.log 2; the 5 bytes in sub are not added.
  EXPECT_EQ(GameLogUtil::DirectorySize(dir.path()), 6) << "files directly in the folder only";
  EXPECT_FALSE(GameLogUtil::DirectoryDelete(dir / "missing", true));
}

// Adds a server that keeps the last request it received. Its handler runs on a server thread, so
// the request fields are read and written under mu; answers is filled from the client's handler
// and read without the lock.
class Uploads : public Logs {
 protected:
  void SetUp() override {
    Logs::SetUp();
    server.server().Post(R"(/up/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mu);
      target = req.target;
      body = req.body;
      contentType = req.get_header_value("Content-Type");
      // Only a request with exactly one file sets part, as field name, file name and content
      // joined by bars. Any other request leaves the earlier value standing.
      if (req.files.size() == 1) {
        const auto& f = req.files.begin()->second;
        part = f.name + "|" + f.filename + "|" + f.content;
      }
      res.set_content("stored", "text/plain");
    });
    ASSERT_TRUE(server.Start());
    client = Brennic::Net::KelvoraHttpClient::getInstance();
    client->ReceiveHttpHandler.Add([this](const std::string& id, const std::any& o) {
      answers.push_back(id + "=" + std::any_cast<std::string>(o));
    });
  }
  // Pumps until the client has delivered at least one answer. A test that sends twice must clear
  // answers in between, or this returns at once on the old one.
  bool Answered() {
    return PumpUntil([this] {
      client->releaseMessage();
      return !answers.empty();
    });
  }
  testsupport::HttpServer server;
  std::mutex mu;
  std::string target, body, contentType, part;
  Brennic::Net::KelvoraHttpClient* client = nullptr;
  std::vector<std::string> answers;
};

TEST_F(Uploads, ARangeGoesAsAFilePartOrAsJsonTextAndBadRangesAreRefused) {
  testsupport::TempDir dir("pc-upload");
  const std::string file = dir.Write("day.txt", "0123456789");
  // An empty range is refused like a reversed one: the start has to be below the end.
  EXPECT_FALSE(GameLogUtil::SendFileSegmentToServer("u", server.Url("/up/a"), file, 4, 4, "txt"));
  EXPECT_TRUE(log.Contains("SendFileSegmentToServer error: start is less then 0 or end start more than end."));
  // The file has 10 bytes, so 10 is the largest end allowed and 11 is refused.
  EXPECT_FALSE(GameLogUtil::SendFileSegmentToServer("u", server.Url("/up/a"), file, 2, 11, "txt"));
  EXPECT_TRUE(log.Contains("SendFileSegmentToServer error: endindex more than file length."));
  EXPECT_FALSE(GameLogUtil::SendFileSegmentToServer("u", server.Url("/up/a"), dir / "none", 0, 1, "txt"));
  EXPECT_TRUE(log.Contains("SendFileSegmentToServer error: File not found."));

  // The end is exclusive: 2 to 7 sends the five bytes "23456".
  ASSERT_TRUE(GameLogUtil::SendFileSegmentToServer("seg", server.Url("/up/a"), file, 2, 7, "txt"));
  ASSERT_TRUE(Answered());
  EXPECT_EQ(answers, std::vector<std::string>{"seg=stored"});
  {
    // The lock is confined to this block. Held any longer, it would block the handler of the next
    // upload and that answer would never come.
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(part, "txt|day.txt|23456");
  }
  answers.clear();
  // The same half-open range, 0 to 3, now travels as the content field of a JSON body.
  ASSERT_TRUE(GameLogUtil::SendFileToServer("json", server.Url("/up/b"), "acc", file, "unused", 0, 3));
  ASSERT_TRUE(Answered());
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_EQ(contentType, "application/json");
  EXPECT_EQ(body, R"({"project":")" + engine::Application::productName() + R"(","account":"acc","content":"012"})");
}

TEST_F(Uploads, TheDayPartAroundAMomentGoesToAnEscapedAddress) {
  ADLocalLog::AddLog("line at ten");
  // The line was added at 09:50 but is written at 10:30. The time line and the hour in the index
  // come from the moment of writing, as the expected part below shows.
  now = 1798192800 + 30 * 60;  // 10:30
  adlog->WriteCaches();
  // {0} takes the name given to SendSegmentLogFile and {1} the day.
  ADLocalLog::logUrl = server.Url("/up/{0}/{1}");
  ADLocalLog::SendSegmentLogFile("a b/../c", now);
  ASSERT_TRUE(Answered());
  EXPECT_EQ(answers, std::vector<std::string>{"SendLog=stored"});
  std::lock_guard<std::mutex> lock(mu);
  // The slashes in the name become %2F, so "a b/../c" stays a single path segment and can't climb
  // out of /up. The dots need no escape.
  EXPECT_EQ(target, "/up/a%20b%2F..%2Fc/20261225");
  // 10:30 is neither early nor late in its hour, and hour 10 is the only one recorded, so the part
  // runs from offset 0 to the end of the file.
  EXPECT_EQ(part, "txt|20261225|10:30:00\nline at ten\n");
  answers.clear();
  // The index has no entry for hour 5, so the call logs an error naming the moment asked for.
  ADLocalLog::SendSegmentLogFile("x", now - 3600 * 5);  // 05:30: nothing logged then
  EXPECT_TRUE(log.Contains("SendSegmentLog Error, not found time=12/25/2026 05:30:00"));
}

// A child rewrites the index again and again and is killed after a random number of rewrites (so
// at a random point of the next one): the index left behind is always a whole one.
TEST_F(Logs, TheHourIndexIsWholeAfterAKillDuringItsRewrite) {
  testsupport::TempDir dir("pc-index");
  const std::string path = dir / "AllLogFileRecord";
  std::map<std::string, Hours> records;
  // 28 days of 24 hours make 672 entries, each with its own value: day 3, hour 5 holds 300005.
  for (int d = 1; d <= 28; ++d)
    for (int h = 0; h < 24; ++h) records["202612" + std::string(d < 10 ? "0" : "") + std::to_string(d)][h] = d * 100000 + h;
  ASSERT_TRUE(ADLocalLog::WriteIndex(path, records));
  // A fixed seed gives the same rewrite counts on every run; where exactly the kill lands still
  // depends on timing.
  std::mt19937 rng(20261225);
  for (int round = 0; round < 12; ++round) {
    // The child sends one byte through this pipe after each finished rewrite, which is how the
    // parent counts them.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      auto mine = records;
      for (std::int64_t n = 0; n < 100000; ++n) {
        // Changes the value of an existing entry, so the number of days and hours stays the same
        // in every version of the index.
        mine["20261201"][0] = n;
        ADLocalLog::WriteIndex(path, mine);
        char c = 1;
        // _exit ends the child without running the test framework's or the parent's exit handlers
        // in the copied process.
        if (::write(fds[1], &c, 1) != 1) ::_exit(0);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    // 0 to 19 rewrites. At 0 the kill may come before the child has finished, or even begun, its
    // first one.
    int rewrites = static_cast<int>(rng() % 20);
    char c;
    // A read that doesn't return 1 means the child is gone, and the loop stops instead of hanging.
    // The child doesn't wait for the parent, so it may be several rewrites ahead when it is
    // killed.
    for (int i = 0; i < rewrites && ::read(fds[0], &c, 1) == 1; ++i) {
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(fds[0]);
    // Either the old or the new index may be there, so only the counts are compared. A torn file
    // would lose days or hours.
    auto back = ADLocalLog::ReadIndex(path);
    ASSERT_EQ(back.size(), records.size()) << "round " << round;
    for (const auto& [day, hours] : records) ASSERT_EQ(back[day].size(), hours.size()) << day;
  }
}

}  // namespace
}  // namespace servicestest
