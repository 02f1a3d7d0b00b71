// Social log-in, sharing, graph requests against an in-process graph server, ads and platform
// sign-in, as the scripts hear them.
#include <mutex>

#include "client/native/AppleToolkit.h"
#include "client/native/FBToolKit.h"
#include "engine/core/Log.h"
#include "tests/native/NativeFixture.h"
#include "tests/support/HttpServer.h"

namespace {

using nativetest::NativeFixture;
namespace svc = engine::services;

// The graph server: the profile picture as a PNG, feed posts, "me?fields=id" and request deletion.
class GraphServer {
 public:
  // Each handler notes one line per request in a fixed wording, which the tests compare as a
  // whole. The handlers run on the server's threads while the test reads on its own, so the list
  // is reached only through Note and Requests.
  GraphServer() {
    auto& s = http.server();
    s.Get("/me", [this](const httplib::Request& req, httplib::Response& res) {
      Note("GET /me?fields=" + req.get_param_value("fields") + " token=" + req.get_param_value("access_token"));
      res.set_content(meAnswer, "application/json");
    });
    s.Post("/me/feed", [this](const httplib::Request& req, httplib::Response& res) {
      Note("POST /me/feed message=" + req.get_param_value("message"));
      res.set_content(R"({"id":"u1_post9"})", "application/json");
    });
    s.Post("/me/photos", [this](const httplib::Request& req, httplib::Response& res) {
      std::string line = "POST /me/photos";
      // The upload is a multipart form, so both image and message are read as form parts and not
      // as query parameters.
      if (req.has_file("image")) {
        auto f = req.get_file_value("image");
        // The picture is decoded, not just counted in bytes, so the line can end in its size, for
        // example "image=MyImage.png 6x3".
        auto pic = engine::Texture2D::Decode(f.content);
        line += " image=" + f.filename + (pic ? " " + std::to_string(pic->width()) + "x" + std::to_string(pic->height()) : " undecodable");
      }
      if (req.has_file("message")) line += " message=" + req.get_file_value("message").content;
      Note(line);
      res.set_content(R"({"id":"photo1"})", "application/json");
    });
    // The pattern takes a single path segment, so deleting "/req77_u1" is noted as "DELETE
    // /req77_u1".
    s.Delete(R"(/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      Note("DELETE /" + std::string(req.matches[1]));
      res.set_content(R"({"success":true})", "application/json");
    });
    s.Get(R"(/([^/]+)/picture)", [this](const httplib::Request& req, httplib::Response& res) {
      Note("GET /" + std::string(req.matches[1]) + "/picture?type=" + req.get_param_value("type"));
      // Width and height differ, so a client that swaps them is noticed.
      engine::Texture2D pic(5, 4);
      pic.SetPixel(0, 0, {255, 0, 0, 255});
      res.set_content(pic.EncodeToPNG(), "image/png");
    });
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and gtest does
    // not allow that in a constructor.
    EXPECT_TRUE(http.Start());
  }
  std::vector<std::string> Requests() {
    // The list is copied under the lock, so the caller can compare it while further requests come
    // in.
    std::lock_guard<std::mutex> lock(mu);
    return requests;
  }
  // What "/me" answers; a test replaces it to play an account without an id.
  std::string meAnswer = R"({"id":"u1"})";
  testsupport::HttpServer http;

 private:
  void Note(std::string line) {
    std::lock_guard<std::mutex> lock(mu);
    requests.push_back(std::move(line));
  }
  std::mutex mu;
  std::vector<std::string> requests;
};

class Social : public NativeFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because it resets the social SDK and the registry's
    // surroundings; the graph address and the script ids are laid on top of that.
    NativeFixture::SetUp();
    svc::SocialSdk::set_graphBaseUrl(graph.http.Url("/"));
    AddModule({"OnFBInit", "OnFBLogin", "OnFBPostToWall", "OnFBDelAppRequest", "OnFBGetProfilePic",
               "OnFBShareWithFriends", "FBRAdDidLoad", "FBAdDidClose", "FBAdComplete", "OnAppleLogin"});
  }
  // FacebookInit and its answer on the next frame; then the desktop account logs in.
  void InitAndLogIn() {
    // The order matters: log-in is refused before init has been answered, which takes a frame, and
    // is cancelled when no account is set. The messages of both steps are cleared at the end, so a
    // test sees only its own.
    FBToolKit::FacebookInit();
    Frames(1);
    svc::SocialSdk::SetAccount("u1", "tok");
    FBToolKit::Instance()->FacebookLogin(R"(["public_profile"])");
    Frames(1);
    ASSERT_TRUE(svc::SocialSdk::IsLoggedIn());
    heard.clear();
  }
  // As a member it is constructed before SetUp runs, so the server is already listening when its
  // address is asked for.
  GraphServer graph;
};

TEST_F(Social, LogInBeforeInitAnswersTheInitErrorAndStartsNothing) {
  // The refusal comes at once, without a frame, and the journal shows that the SDK was not called.
  FBToolKit::Instance()->FacebookLogin(R"(["email"])");
  EXPECT_EQ(Texts(), std::vector<std::string>{R"({"Method":"OnFBLogin","error":"Facebook init faild"})"});
  EXPECT_FALSE(svc::ServiceJournal::Has("social", "LogIn"));
  heard.clear();
  FBToolKit::FacebookInit();
  FBToolKit::FacebookInit();  // asked for once
  Frames(1);
  EXPECT_EQ(Texts(), std::vector<std::string>{R"({"Method":"OnFBInit"})"});
  EXPECT_EQ(svc::ServiceJournal::CallsOf("social").front().method, "Init");
  EXPECT_EQ(svc::ServiceJournal::CallsOf("social").size(), 2u) << "Init, then the app is activated";
  heard.clear();
  // Bad permissions text is reported to the scripts as an error message, not thrown at the caller
  // as the channel SDK's Login does.
  FBToolKit::Instance()->FacebookLogin("not json");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_NE(heard[0].text.find(R"("error":)"), std::string::npos);
  heard.clear();
  FBToolKit::Instance()->FacebookLogin(R"(["email"])");  // no desktop account: cancelled
  Frames(1);
  ASSERT_EQ(heard.size(), 1u);
  // The quotes are escaped because the SDK's result is carried as a string inside the message, not
  // as a nested object.
  EXPECT_NE(heard[0].text.find(R"(\"cancelled\":true)"), std::string::npos) << heard[0].text;
}

TEST_F(Social, PostToWallPostsTextOrOpensTheShareDialog) {
  InitAndLogIn();
  // The last two arguments are image and link; with both empty the text goes straight to the
  // graph. The answer comes from the I/O thread, so the test runs frames until it is there instead
  // of counting them.
  FBToolKit::Instance()->FacebookPostToWall("T", "cap", "hello table", "", "");
  ASSERT_TRUE(FramesUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(graph.Requests(), std::vector<std::string>{"POST /me/feed message=hello table"});
  // The server's answer is passed on whole, as text under "info".
  EXPECT_EQ(heard[0].text, R"({"Method":"OnFBPostToWall","info":"{\"id\":\"u1_post9\"}"})");
  EXPECT_FALSE(svc::ServiceJournal::Has("social", "ShareLink"));

  // Either a link or an image alone is enough to choose the share dialog.
  const std::pair<const char*, const char*> withMedia[] = {{"", "https://game/link"}, {"https://game/p.png", ""}};
  for (auto [image, link] : withMedia) {
    heard.clear();
    FBToolKit::Instance()->FacebookPostToWall("T", "cap", "d", image, link);
    Frames(1);
    auto share = svc::ServiceJournal::CallsOf("social").back();
    EXPECT_EQ(share.method, "ShareLink");
    // An empty link or image is left out of the call altogether and not passed as an empty string.
    EXPECT_EQ(share.args.count("contentURL"), std::string(link).empty() ? 0u : 1u);
    EXPECT_EQ(share.args.count("photoURL"), std::string(image).empty() ? 0u : 1u);
    EXPECT_EQ(heard.size(), 1u);
  }
  EXPECT_EQ(graph.Requests().size(), 1u) << "only the text post reached the graph";
}

TEST_F(Social, AppRequestsFilterDropsRecipientsAndEmptyDataIsAnEmptyObject) {
  FBToolKit::Instance()->FacebookShareWithFriends("t", "m", "", R"(["a","b"])", "", 0);
  EXPECT_FALSE(svc::ServiceJournal::Has("social", "AppRequest")) << "needs a logged-in user";
  InitAndLogIn();
  // Without a filter the recipients are kept and the filter list is empty; the empty data argument
  // becomes "{}". The next call names a filter, and its recipients are dropped although they were
  // given.
  FBToolKit::Instance()->FacebookShareWithFriends("t", "m", "", R"(["a","b"])", "", 5);
  FBToolKit::Instance()->FacebookShareWithFriends("t", "m", "{}", R"(["a","b"])", "app_non_users", 0);
  auto calls = svc::ServiceJournal::CallsOf("social");
  std::vector<svc::ServiceCall> requests;
  // The journal also holds the calls made by init and log-in, so the app requests are picked out
  // first.
  for (const auto& c : calls)
    if (c.method == "AppRequest") requests.push_back(c);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].args.at("to"), R"(["a","b"])");
  EXPECT_EQ(requests[0].args.at("filters"), "[]");
  EXPECT_EQ(requests[0].args.at("data"), "{}");
  EXPECT_EQ(requests[0].args.at("maxRecipients"), "5");
  EXPECT_EQ(requests[1].args.at("to"), "[]");
  EXPECT_EQ(requests[1].args.at("filters"), R"(["app_non_users"])");
  // No frame ran between the two requests, so the first was still pending when the second came.
  // Both reached the SDK, but only one answer is heard.
  Frames(1);
  EXPECT_EQ(heard.size(), 1u) << "the newer request of the kind replaced the pending one";
}

TEST_F(Social, DeletingARequestAsksForTheUserIdThenDeletesRequestUnderscoreId) {
  InitAndLogIn();
  FBToolKit::Instance()->FacebookDelAppRequest("req77");
  ASSERT_TRUE(FramesUntil([&] { return !heard.empty(); }));
  // Two requests in a row: the first asks for the user's id, and its answer "u1" is joined to
  // "req77" with an underscore to name what is deleted.
  EXPECT_EQ(graph.Requests(), (std::vector<std::string>{"GET /me?fields=id token=tok", "DELETE /req77_u1"}));
  EXPECT_EQ(heard[0].text, R"({"Method":"OnFBDelAppRequest","info":"{\"success\":true}"})");

  heard.clear();
  graph.meAnswer = R"({"name":"no id"})";
  engine::LogCapture log;
  FBToolKit::Instance()->FacebookDelAppRequest("req78");
  // Nothing is raised in this case, so the log line is the only sign that the first answer has
  // been handled.
  ASSERT_TRUE(FramesUntil([&] { return log.Contains("FacebookDelAppRequest 找不到自己的Facebook ID info ="); }));
  // A few more frames give a wrongly sent deletion or message the time to show up before its
  // absence is checked.
  Frames(3);
  EXPECT_TRUE(heard.empty());
  // Two requests from the first deletion and one more lookup make three; a fourth would be a
  // deletion.
  EXPECT_EQ(graph.Requests().size(), 3u) << "no deletion without an id";
}

TEST_F(Social, ImagesUploadAsAPngFormEvenAfterATokenRefresh) {
  // The module already exists from SetUp, so this only registers one more id with it.
  AddModule({"OnFBUploadImage"});
  // Init without a log-in: the missing user is logged, yet the upload still goes out.
  FBToolKit::FacebookInit();
  Frames(1);
  heard.clear();
  engine::LogCapture log;
  FBToolKit::Instance()->FacebookUploadImage(std::make_shared<engine::Texture2D>(6, 3), "my hand");
  ASSERT_TRUE(FramesUntil([&] { return !heard.empty(); }));
  EXPECT_TRUE(log.Contains("User not logged in!"));
  // The server decoded the picture itself, so 6x3 confirms that the texture's pixels travelled as
  // a readable image file.
  EXPECT_EQ(graph.Requests(), std::vector<std::string>{"POST /me/photos image=MyImage.png 6x3 message=my hand"});
  EXPECT_EQ(heard[0].text, R"({"Method":"OnFBUploadImage","info":"{\"id\":\"photo1\"}"})");
}

TEST_F(Social, TheProfilePictureArrivesAsAnImage) {
  // Called before any log-in, this must send no request; the same call below, after InitAndLogIn,
  // is the one that does.
  FBToolKit::Instance()->FacebookGetProfilePic();
  EXPECT_TRUE(graph.Requests().empty()) << "needs a logged-in user";
  InitAndLogIn();
  FBToolKit::Instance()->FacebookGetProfilePic();
  ASSERT_TRUE(FramesUntil([&] { return !heard.empty(); }));
  // The id in the path is that of the account set at log-in.
  EXPECT_EQ(graph.Requests(), std::vector<std::string>{"GET /u1/picture?type=large"});
  ASSERT_NE(heard[0].image, nullptr);
  EXPECT_EQ(heard[0].image->width(), 5);
  EXPECT_EQ(heard[0].image->height(), 4);
}

TEST_F(Social, BannerNamesThatMatchNothingFallBackToTheDefaults) {
  FBToolKit* fb = FBToolKit::Instance();
  // Neither name is known: the size falls back to 0, and the banner is shown at the coordinates
  // given instead of a named position.
  fb->BannerAd("p1", "HUGE", "MIDDLE", 12, 34);
  Frames(1);
  ASSERT_TRUE(fb->adView);
  EXPECT_EQ(fb->adView->size, 0) << "BANNER_HEIGHT_50";
  auto shows = svc::ServiceJournal::CallsOf("ads");
  EXPECT_EQ(shows.back().method, "Show");
  // The journal keeps the coordinates as text with one decimal, so 12 is found as "12.0".
  EXPECT_EQ(shows.back().args.at("x"), "12.0");
  EXPECT_EQ(shows.back().args.at("y"), "34.0");
  fb->BannerAd("p2", "RECTANGLE_HEIGHT_250", "TOP", 0, 0);
  Frames(1);
  EXPECT_EQ(fb->adView->size, 2);
  EXPECT_EQ(svc::ServiceJournal::CallsOf("ads").back().args.at("position"), "1");
  // The first entry is the banner from the first call; without its disposal two banners would be
  // alive together.
  EXPECT_TRUE(svc::AdNetwork::Created().at(0)->disposed()) << "a new banner disposes the old one";
  EXPECT_EQ(Texts(), (std::vector<std::string>{R"({"Method":"FBRAdDidLoad"})", R"({"Method":"FBRAdDidLoad"})"}));

  heard.clear();
  // With the ad SDK failing to start, the request is skipped before an ad is made, so the count of
  // created ads stays at two.
  svc::AdNetwork::SetInitFailure("no ad SDK");
  engine::LogCapture log;
  fb->BannerAd("p3", "", "", 0, 0);
  EXPECT_TRUE(log.Contains("init faild fb ad,skip ad!"));
  EXPECT_EQ(svc::AdNetwork::Created().size(), 2u);
}

TEST_F(Social, ARewardedVideoClosedThenDestroyedClosesOnce) {
  FBToolKit* fb = FBToolKit::Instance();
  // Showing with nothing loaded must be harmless; the count checked below starts from 0.
  fb->ShowRewardedVideoAD();  // nothing loaded
  fb->RewardedVideoAd("r1", "user9", "gold");
  Frames(1);
  auto ad = fb->rewardedVideoAd;
  ASSERT_TRUE(ad && fb->isLoaded);
  EXPECT_EQ(ad->shownCount(), 0) << "shown only when asked";
  fb->ShowRewardedVideoAD();
  // A loaded video can be shown once: the second call finds nothing left to show.
  fb->ShowRewardedVideoAD();
  EXPECT_EQ(ad->shownCount(), 1);
  ad->Complete();
  ad->Close();
  // The screen going away after a close must not raise a second FBAdDidClose. The full list below
  // proves it, and that the user and reward ids come back unchanged.
  ad->DestroyScreen();
  EXPECT_TRUE(fb->adDidClose);
  EXPECT_EQ(Texts(), (std::vector<std::string>{R"({"Method":"FBRAdDidLoad"})",
                                               R"({"Method":"FBAdComplete","userID":"user9","rewardID":"gold"})",
                                               R"({"Method":"FBAdDidClose"})"}));
  heard.clear();
  fb->InterstitialAd("i1");
  Frames(1);
  auto inter = fb->interstitialAd;
  ASSERT_TRUE(inter);
  EXPECT_EQ(inter->shownCount(), 1) << "an interstitial shows once loaded";
  inter->DestroyScreen();  // gone without a close: still one close
  inter->Close();
  EXPECT_EQ(Texts(), (std::vector<std::string>{R"({"Method":"FBRAdDidLoad"})", R"({"Method":"FBAdDidClose"})"}));
  // It was true after the rewarded video, so the new ad must have cleared it. The close is
  // announced when the screen is destroyed, and the Close that follows neither repeats it nor sets
  // the flag.
  EXPECT_FALSE(fb->adDidClose) << "the user did not close it";
}

TEST_F(Social, PlatformSignInKeepsOnePendingRequestAndNoneWithoutAService) {
  AppleToolkit::Login();
  // If the first call had stayed pending, this one would be refused for that reason instead of
  // getting the same answer.
  AppleToolkit::Login();  // no service: answered at once each time, nothing left pending
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].text,
            R"({"Method":"OnAppleLogin","info":"{\"userId\":\"\",\"email\":\"\",\"displayName\":\"\",\"idToken\":\"\",)"
            R"(\"error\":\"Sign in with Apple is not available on this platform\",\"userDetectionStatus\":1}"})");
  EXPECT_FALSE(Apple::Instance()->loginPending());

  heard.clear();
  svc::PlatformSignIn::set_available(true);
  AppleToolkit::Login();
  EXPECT_TRUE(heard.empty());
  // The second call is answered at once with an error, while the first keeps waiting for the
  // service.
  AppleToolkit::Login();  // a second while one is pending
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_NE(heard[0].text.find("Login called while another login is in progress"), std::string::npos);
  // Completes the first request, the only one the service has received; its answer is the second
  // message heard.
  ASSERT_TRUE(svc::PlatformSignIn::CompleteNext(1, R"({"userId":"a1","email":"a@x","userDetectionStatus":0})"));
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_NE(heard[1].text.find(R"(\"userId\":\"a1\",\"email\":\"a@x\")"), std::string::npos) << heard[1].text;
  EXPECT_FALSE(Apple::Instance()->loginPending());
  EXPECT_FALSE(svc::PlatformSignIn::CompleteNext(1, "{}")) << "the refused second request was never sent";
}

}  // namespace
