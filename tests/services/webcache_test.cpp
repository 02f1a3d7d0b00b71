// The web file cache against nginx (texts, pictures, a large file, error statuses) and an
// in-process server for the timing cases (a stalled answer, two downloads of one address).
#include <condition_variable>
#include <mutex>

#include "ServicesFixture.h"
#include "client/base/Util.h"
#include "engine/media/Texture2D.h"
#include "engine/core/GameObject.h"
#include "engine/ui/TextureWidget.h"
#include "tests/support/HttpServer.h"
#include "tests/support/NginxServer.h"

namespace servicestest {
namespace {

// One callback of the file cache. In these tests result 2 means success and 3 failure. Width stays
// -1 for a text report, which tells the two channels apart.
struct Report {
  std::string url;
  int result;
  std::string text;         // text reports
  int width = -1;           // picture reports
};

// Colours vary with x and y, so the pixels are not all alike. The cast wraps: at x = 7, 40 * 7 =
// 280 is stored as 24.
std::string Picture(int w, int h, bool png) {
  engine::Texture2D t(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t.SetPixel(x, y, {static_cast<uint8_t>(40 * x), 200, static_cast<uint8_t>(60 * y), 255});
  return png ? t.EncodeToPNG() : t.EncodeToJPG(90);
}

// All tests of the suite share one nginx and its files, so a test that changes a file there has to
// put it back. The cache folder and the reports start empty for each test.
class WebCache : public ServicesTest {
 protected:
  static void SetUpTestSuite() {
    nginx_ = new testsupport::NginxServer();
    nginx_->root().Write("note.txt", "hello table");
    nginx_->root().Write("p.png", Picture(3, 2, true));
    nginx_->root().Write("p.jpg", Picture(8, 8, false));
    nginx_->root().Write("not-a-picture.png", "<html>oops</html>");
    std::string big(3 << 20, '\0');
    // The value moves on by 262 over 256 positions, so a block shifted by 256 bytes differs by 6
    // everywhere and can't pass for the right one.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 7);
    nginx_->root().Write("clip.mp4", big);
    // /boom answers 500 by configuration; /missing.txt gets its 404 simply because no such file
    // exists.
    ASSERT_TRUE(nginx_->Start("location = /boom { return 500; }")) << nginx_->lastError();
  }
  static void TearDownTestSuite() {
    delete nginx_;
    nginx_ = nullptr;
  }
  void SetUp() override {
    ServicesTest::SetUp();
    // Without this a picture cached by an earlier test would be served in place of a download.
    fs::remove_all(Orrinet::Util::CacheFilePath());
    WWWFileUtil::onTextDownload = [this](const std::string& url, int r, const std::string& text) {
      reports.push_back({url, r, text});
    };
    WWWFileUtil::onTextureDownload = [this](const std::string& url, int r, std::shared_ptr<engine::Texture> t) {
      // A picture report without a texture gets width 0, distinct from the -1 of a text report.
      reports.push_back({url, r, "", t ? t->width() : 0});
    };
  }
  // Waits for at least n reports in total since the list was last cleared, so later calls in a
  // test pass a growing number.
  bool Reported(std::size_t n) {
    return PumpUntil([&] { return reports.size() >= n; });
  }
  static std::string Url(const std::string& path) { return nginx_->Url(path); }

  static inline testsupport::NginxServer* nginx_ = nullptr;
  std::vector<Report> reports;
};

TEST_F(WebCache, TextsAndPicturesArriveAndFailuresReportOnTheTextChannel) {
  WWWFileUtil::DownloadText(Url("/note.txt"));
  WWWFileUtil::DownloadTexture(Url("/p.jpg"));
  WWWFileUtil::DownloadText(Url("/missing.txt"));
  WWWFileUtil::DownloadTexture(Url("/boom"));
  WWWFileUtil::DownloadTexture(Url("/not-a-picture.png"));
  ASSERT_TRUE(Reported(5));
  // The five downloads run together and may end in any order, so the reports are looked up by
  // address.
  std::map<std::string, Report> by;
  for (auto& r : reports) by[r.url] = r;
  EXPECT_EQ(by[Url("/note.txt")].result, 2);
  EXPECT_EQ(by[Url("/note.txt")].text, "hello table");
  EXPECT_EQ(by[Url("/p.jpg")].width, 8);
  EXPECT_EQ(by[Url("/missing.txt")].result, 3);
  EXPECT_EQ(by[Url("/missing.txt")].text, "HTTP/1.1 404 Not Found");
  // The second address answers with success but its content is no picture, so the failure comes
  // from decoding. Both must arrive through the text callback although a texture was asked for.
  for (const char* failed : {"/boom", "/not-a-picture.png"}) {
    EXPECT_EQ(by[Url(failed)].result, 3) << failed;
    EXPECT_EQ(by[Url(failed)].width, -1) << failed << " must not report as a picture";
  }
  EXPECT_TRUE(log.Contains("GetTexture Error: HTTP/1.1 500 Internal Server Error. url=" + Url("/boom")));
  // Failed downloads have to leave the map just as successful ones do.
  EXPECT_TRUE(WWWFileUtil::Instance()->downloadingMap.empty());
}

TEST_F(WebCache, ACachedPictureIsServedFromItsFileAndADamagedOneIsFetchedAgain) {
  WWWFileUtil::DownloadTexture(Url("/p.png"), "pics/p.png");
  ASSERT_TRUE(Reported(1));
  const std::string cached = Orrinet::Util::CacheFilePath() + "pics/p.png";
  ASSERT_TRUE(fs::exists(cached));
  // The cache keeps the server's bytes as they came, not a picture encoded anew.
  EXPECT_EQ(testsupport::ReadFile(cached), testsupport::ReadFile(nginx_->root() / "p.png"));
  // No partial file may be left beside the finished one.
  EXPECT_FALSE(fs::exists(cached + ".part"));
  // The server's picture changes; the cached one is still what is shown, without a request.
  nginx_->root().Write("p.png", Picture(5, 5, true));
  WWWFileUtil::DownloadTexture(Url("/p.png"), "pics/p.png");
  ASSERT_TRUE(Reported(2));
  // Width 3 is the cached picture; 5 would mean that the server had been asked.
  EXPECT_EQ(reports[1].width, 3);
  // A hit is not reported at once but after a set delay on the game clock.
  EXPECT_GE(clock_->Now(), WWWFileUtil::kCacheHitDelay);
  // A torn cache file is dropped and the picture fetched again.
  { std::ofstream(cached, std::ios::binary | std::ios::trunc) << testsupport::ReadFile(cached).substr(0, 20); }
  WWWFileUtil::DownloadTexture(Url("/p.png"), "pics/p.png");
  ASSERT_TRUE(Reported(3));
  EXPECT_EQ(reports[2].result, 2);
  // This time width 5 proves a new download, and the next line that the cache file was replaced
  // too.
  EXPECT_EQ(reports[2].width, 5);
  EXPECT_EQ(testsupport::ReadFile(cached), testsupport::ReadFile(nginx_->root() / "p.png"));
  auto* go = engine::GameObject::Create("Pic");
  auto* widget = go->AddComponent<engine::ui::TextureWidget>();
  // Loads from the cache folder alone: the texture is there on return, and a file that isn't
  // cached gives false.
  EXPECT_TRUE(WWWFileUtil::SetTextureFromCache(widget, "pics/p.png"));
  ASSERT_NE(widget->mainTexture, nullptr);
  EXPECT_EQ(widget->mainTexture->width(), 5);
  EXPECT_FALSE(WWWFileUtil::SetTextureFromCache(widget, "pics/none.png"));
  // Puts the 3 by 2 picture back for the other tests on the shared server.
  nginx_->root().Write("p.png", Picture(3, 2, true));
}

TEST_F(WebCache, CachePathsStayInTheAppsStorage) {
  const std::string outside = fs::path(AppRoot().path()).parent_path() / "pc-escaped.png";
  // A file left by an earlier run would make the check at the end fail for no reason.
  fs::remove(outside);
  // Three ways out: parent steps with slashes, parent steps with backslashes, and an absolute
  // path.
  for (const std::string& hostile : {std::string("../../../pc-escaped.png"), std::string("pics/..\\..\\x.png"), outside}) {
    reports.clear();
    WWWFileUtil::DownloadTexture(Url("/p.png"), hostile);
    ASSERT_TRUE(Reported(1)) << hostile;
    EXPECT_EQ(reports[0].result, 3) << hostile;
    EXPECT_NE(reports[0].text.find("unsafe cache path"), std::string::npos) << reports[0].text;
  }
  EXPECT_FALSE(fs::exists(outside));
  // An absolute path is not refused as such: one inside the cache folder comes back unchanged.
  EXPECT_EQ(WWWFileUtil::ResolveLocalPath(Orrinet::Util::CacheFilePath() + "a/b.png"),
            std::optional<std::string>(Orrinet::Util::CacheFilePath() + "a/b.png"));
}

TEST_F(WebCache, AVideoReplacesTheWholeFileAtItsPath) {
  // The old file is 5 MiB and the new one 3 MiB. Writing over it in place would leave 2 MiB of 'z'
  // at the end.
  const std::string target = Orrinet::Util::DataPath() + "video/clip.mp4";
  fs::create_directories(fs::path(target).parent_path());
  { std::ofstream(target, std::ios::binary) << std::string(5 << 20, 'z'); }
  WWWFileUtil::DownloadMP4(Url("/clip.mp4"), target);
  ASSERT_TRUE(Reported(1));
  EXPECT_EQ(reports[0].result, 2);
  EXPECT_EQ(reports[0].text, "Success");
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes of bytes.
  EXPECT_TRUE(testsupport::ReadFile(target) == testsupport::ReadFile(nginx_->root() / "clip.mp4"))
      << "exactly the new bytes, none of the longer old file";
}

// Answers the n-th request of /slow once the test has released n requests (or after 5 s).
class WebCacheTiming : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mu);
      // Requests are numbered by arrival under the lock, and the number goes into the answer, so a
      // test can tell which download it came from.
      int n = ++calls;
      cv.notify_all();
      // Waiting gives up the lock, so a second request can come in and be counted while the first
      // is held.
      cv.wait_for(lock, std::chrono::seconds(5), [&] { return released >= n; });
      res.set_content("answer " + std::to_string(n), "text/plain");
    });
    ASSERT_TRUE(server.Start());
    WWWFileUtil::onTextDownload = [this](const std::string& url, int r, const std::string& text) {
      reports.push_back({url, r, text});
    };
  }
  void TearDown() override {
    // Frees every handler still waiting before the server stops; otherwise one could sit there for
    // the rest of its 5 seconds.
    Release(1000);
    server.Stop();
    ServicesTest::TearDown();
  }
  // Sets the count of requests allowed to finish; it does not add to it. Release(2) after
  // Release(1) lets two go in all.
  void Release(int n) {
    {
      std::lock_guard<std::mutex> lock(mu);
      released = n;
    }
    cv.notify_all();
  }
  // Keeps frames running while it waits, since the downloads advance with them, and reads calls
  // under the lock the handler uses.
  bool Arrived(int n) {
    return PumpUntil([&] {
      std::lock_guard<std::mutex> lock(mu);
      return calls >= n;
    });
  }
  testsupport::HttpServer server;
  std::mutex mu;
  std::condition_variable cv;
  int calls = 0;
  int released = 0;
  std::vector<Report> reports;
};

TEST_F(WebCacheTiming, TheFirstDownloadsEndLeavesANewerOneTrackedSoItCanBeStopped) {
  const std::string url = server.Url("/slow");
  WWWFileUtil::DownloadText(url);
  // The second download starts only after the first has reached the server, which fixes their
  // numbers as 1 and 2.
  ASSERT_TRUE(Arrived(1));
  WWWFileUtil::DownloadText(url);
  EXPECT_TRUE(log.Contains("当前已有当前url" + url + ", 将会覆盖掉!"));
  ASSERT_TRUE(Arrived(2));
  Release(1);  // the first download ends while the second is running
  ASSERT_TRUE(PumpUntil([&] { return reports.size() == 1; }));
  EXPECT_EQ(reports[0].text, "answer 1");
  // Both share one address as their key. If the first removed the entry without checking whose it
  // is, the second could no longer be found and stopped.
  EXPECT_TRUE(WWWFileUtil::Instance()->IsTracked(url)) << "the second download is still tracked";
  WWWFileUtil::Instance()->RemoveDownloadCoroutine(url, true);
  EXPECT_FALSE(WWWFileUtil::Instance()->IsTracked(url));
  Release(2);
  // Gives the freed second answer time to show up, should the stop have failed.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(reports.size(), 1u) << "a stopped download reports nothing";
}

TEST_F(WebCacheTiming, AStalledServerEndsAtTheTimeOut) {
  // One second is well below the 5 the handler waits, so the time-out ends the download before any
  // answer is sent.
  WWWFileUtil::timeoutSeconds = 1;  // the request is never released
  WWWFileUtil::DownloadText(server.Url("/slow"));
  ASSERT_TRUE(PumpUntil([&] { return !reports.empty(); }));
  EXPECT_EQ(reports[0].result, 3);
  // This is libcurl's own text for a time-out, passed on as the report's text.
  EXPECT_EQ(reports[0].text, "Timeout was reached");
}

}  // namespace
}  // namespace servicestest
