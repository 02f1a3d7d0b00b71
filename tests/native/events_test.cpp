// Native events from the host's side to the scripts' registered ids: CallBackToLua, SDKMgr and
// its early-message queue, NativeToolkit's answers and saves, NativeUtils and the channel SDK.
#include <algorithm>
#include <cctype>
#include <fstream>

#include "client/content/VersionManager.h"
#include "client/host/HostSetup.h"
#include "client/ui/NetWorkDetectionView.h"
#include "client/native/NativeEventConst.h"
#include "client/native/NativeToolkit.h"
#include "client/native/NativeUtils.h"
#include "engine/core/Log.h"
#include "tests/native/NativeFixture.h"
#include "tests/support/TempDir.h"

namespace {

using nativetest::NativeFixture;
namespace fs = std::filesystem;
using engine::native::Java;

using Events = NativeFixture;

// Delivery depends on "Method" alone: its value is looked up among the ids AddModule registered,
// so "OnThing" reaches the scripts as "s:OnThing". A message without it is logged and goes
// nowhere.
TEST_F(Events, CallBackToLuaNeedsMethodAndWritesItFirst) {
  AddModule({"OnThing"});
  {
    engine::LogCapture log;
    nlohmann::ordered_json noMethod;
    noMethod["res"] = true;
    NativeUtils::CallBackToLua(noMethod);
    EXPECT_TRUE(log.Contains("当前回调参数中找不到NativeEventConst.EVENT_ID_KEY， 回调失败！"));
  }
  EXPECT_TRUE(heard.empty());
  nlohmann::ordered_json late;
  late["res"] = false;
  late["Method"] = "OnThing";  // added last: still written first
  late["n"] = 3;
  NativeUtils::CallBackToLua(late);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].id, "s:OnThing");
  // "res" before "n" shows that only "Method" is moved; the other members keep the order in which
  // they were added.
  EXPECT_EQ(heard[0].text, R"({"Method":"OnThing","res":false,"n":3})");
}

TEST_F(Events, HostBuiltMessagesKeepTheirMemberOrderAndTypes) {
  AddModule({"OnPickContact", "OnDialogPress", "OnRatePress", "IosContactReply"});
  // The first contact case gives its members in another order than the wanted text, so the order
  // is the bridge's own, and a missing email becomes "". Only the exact "Yes" counts as true. The
  // last case passes its input on unparsed, as an escaped string inside the message.
  struct Case {
    std::function<void()> raise;
    std::string want;
  } cases[] = {
      {[] { NativeToolkit::OnPickContactFinished(R"({"email":"e@x","number":"12","name":"Ann"})"); },
       R"({"Method":"OnPickContact","name":"Ann","number":"12","email":"e@x"})"},
      {[] { NativeToolkit::OnPickContactFinished(R"({"name":"Bo","number":"34"})"); },
       R"({"Method":"OnPickContact","name":"Bo","number":"34","email":""})"},
      {[] { NativeToolkit::OnDialogPress("Yes"); }, R"({"Method":"OnDialogPress","res":true})"},
      {[] { NativeToolkit::OnDialogPress("yes"); }, R"({"Method":"OnDialogPress","res":false})"},
      {[] { NativeToolkit::OnDialogPress("No"); }, R"({"Method":"OnDialogPress","res":false})"},
      {[] { NativeToolkit::OnRatePress("Later"); }, R"({"Method":"OnRatePress","res":"Later"})"},
      {[] { NativeToolkit::OnIOSContact(R"({"a":1})"); }, R"({"Method":"IosContactReply","josnData":"{\"a\":1}"})"},
  };
  for (const auto& c : cases) {
    // Each case expects exactly one message, so what the case before it left must go first.
    heard.clear();
    c.raise();
    ASSERT_EQ(heard.size(), 1u) << c.want;
    EXPECT_EQ(heard[0].text, c.want);
  }
  // Malformed contact text comes back to the caller as an exception instead of being turned into
  // an event.
  EXPECT_THROW(NativeToolkit::OnPickContactFinished("not json"), std::invalid_argument);
}

TEST_F(Events, MessagesBeforeTheModuleWaitAndArriveInOrder) {
  // No module is registered at this point: the fixture only supplies an empty registry until
  // AddModule is called.
  SDKMgr* mgr = SDKMgr::Instance();
  {
    engine::LogCapture log;
    mgr->AndroidNotifyHandle(R"({"Method":"OnFBInit"})");
    mgr->AndroidNotifyHandle(R"({"Method":"OnThing","secret":"token-123"})");
    EXPECT_TRUE(log.Contains("OnFBInit waits for it"));
    EXPECT_FALSE(log.Contains("token-123")) << "only the event's name is logged";
  }
  EXPECT_EQ(SDKMgr::earlyMessages(), 2u);
  // Valid JSON that is not an object is refused at once. It is not queued either: the list of
  // texts further down holds only the two earlier messages.
  EXPECT_THROW(mgr->AndroidNotifyHandle("[1,2]"), std::invalid_argument);
  // A frame that still finds no module must leave the queue as it is, neither dropping the
  // messages nor delivering them.
  Frames(1);
  EXPECT_TRUE(heard.empty());
  AddModule({"OnFBInit", "OnThing"});
  Frames(1);  // the manager's update hands them on
  EXPECT_EQ(Texts(), (std::vector<std::string>{R"({"Method":"OnFBInit"})", R"({"Method":"OnThing","secret":"token-123"})"}));
  EXPECT_EQ(SDKMgr::earlyMessages(), 0u);
}

TEST_F(Events, TheEarlyQueueIsBounded) {
  SDKMgr* mgr = SDKMgr::Instance();
  engine::LogCapture log;
  // Messages are numbered from 0 and three more than fit are sent. A full queue refuses the newest
  // and keeps the oldest, so number 0 is still in front afterwards and "dropped E" is logged three
  // times.
  for (std::size_t i = 0; i < SDKMgr::kMaxEarlyMessages + 3; ++i)
    mgr->AndroidNotifyHandle(R"({"Method":"E","i":)" + std::to_string(i) + "}");
  EXPECT_EQ(SDKMgr::earlyMessages(), SDKMgr::kMaxEarlyMessages);
  EXPECT_EQ(log.Count("dropped E"), 3);
  AddModule({"E"});
  // No frame runs after the module is added, so this call itself has to hand on the queue before
  // its own message. Otherwise "last" would overtake the older ones or arrive alone; the count is
  // the full queue plus this one.
  mgr->AndroidNotifyHandle(R"({"Method":"E","i":"last"})");
  ASSERT_EQ(heard.size(), SDKMgr::kMaxEarlyMessages + 1);
  EXPECT_EQ(heard.front().text, R"({"Method":"E","i":0})");
  EXPECT_EQ(heard.back().text, R"({"Method":"E","i":"last"})");
}

// The host's set-up points the content library's notice and the detection view's settings
// buttons at the bridge: "DownloadInitFinish" reaches the registered id as a one-element array.
TEST_F(Events, TheHostSetUpRoutesLowerLibrariesThroughTheBridge) {
  AddModule({"DownloadInitFinish"});
  InstallHostServices();
  // Set again after the host's set-up, because the message has to land in the module this test
  // added to the fixture's registry.
  Brennic::HostServices::modules = &registry;
  VersionManager::DownloadInitFinishCallBackToLua();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].id, "s:DownloadInitFinish");
  EXPECT_EQ(heard[0].text, R"({"Method":"DownloadInitFinish"})");
  // The next line calls this hook, so the test stops here if the set-up left it empty.
  ASSERT_TRUE(Brennic::Net::NetWorkDetectionView::openSysSetting);
  Brennic::Net::NetWorkDetectionView::openSysSetting();
  Brennic::Net::NetWorkDetectionView::openAppDetailsSetting();
  const char* kit = engine::native::plugin::kNativeToolKit;
  // The plugin method takes one argument, a JSON object as text, and not the bare settings action.
  EXPECT_EQ(Java::CallsOf(kit, "openSystemUI").at(0).args,
            std::vector<std::string>{R"({"settings":"android.settings.SETTINGS"})"});
  EXPECT_EQ(Java::CallsOf(kit, "openAppDetailsSetting").size(), 1u);
  // These hooks are static and the fixture's TearDown does not touch them, so they are cleared
  // here to keep them from reaching into later tests.
  VersionManager::callBackToLua = nullptr;
  Brennic::Net::NetWorkDetectionView::openSysSetting = nullptr;
  Brennic::Net::NetWorkDetectionView::openAppDetailsSetting = nullptr;
}

TEST_F(Events, PickedImagesArriveAsImagesAndACancelRaisesNothing) {
  AddModule({"OnImagePicked"});
  // A cancelled pick comes through the same callback as a path, so this word must not be treated
  // as a file to load.
  NativeToolkit::OnPickImage("Cancelled");
  Frames(1);
  EXPECT_TRUE(heard.empty());
  engine::Texture2D img(3, 2);
  std::string path = (root / "data/pick.png").string();
  {
    // The unnamed stream is closed at the end of the statement, so the whole file is on disk
    // before the toolkit is told of it.
    std::ofstream(path, std::ios::binary) << img.EncodeToPNG();
  }
  NativeToolkit::OnCameraFinished(path);
  Frames(1);
  ASSERT_EQ(heard.size(), 1u);
  // The image travels as the single argument itself, not as JSON, so the fixture records it in
  // image and leaves text empty.
  ASSERT_NE(heard[0].image, nullptr);
  EXPECT_EQ(heard[0].image->width(), 3) << "the image takes the file's size";
  NativeToolkit::OnPickImage((root / "data/missing.png").string());
  Frames(1);
  EXPECT_EQ(heard.size(), 1u) << "an unreadable file raises nothing";
}

TEST_F(Events, SavesWriteRealFilesOrReportFailure) {
  AddModule({"OnImageSave", "OnScreenShot", "ImageSaveError"});
  auto img = std::make_shared<engine::Texture2D>(4, 4);
  // Both saves answer before the call returns; no frame is run before the texts are compared.
  NativeToolkit::SaveImage(img, "shot", "png");
  NativeToolkit::SaveImage(img, "photo", "jpeg");  // anything but "png" is JPEG
  std::string png = (root / "data/shot.png").string(), jpg = (root / "data/photo.jpg").string();
  // Each message carries the full path of the file, and a format of "jpeg" still gives the
  // extension .jpg.
  EXPECT_EQ(Texts(), (std::vector<std::string>{R"({"Method":"OnImageSave","res":true,"path":")" + png + "\"}",
                                               R"({"Method":"OnImageSave","res":true,"path":")" + jpg + "\"}"}));
  // A PNG begins with the byte 0x89 and then the letters PNG, hence the offset of 1; a JPEG begins
  // with FF D8.
  EXPECT_EQ(testsupport::ReadFile(png).substr(1, 3), "PNG");
  EXPECT_EQ(testsupport::ReadFile(jpg).substr(0, 2), "\xFF\xD8");

  heard.clear();
  // A rectangle of zeros stands for the whole screen. In the other one the last two numbers are
  // width and height, so the saved part must be 30 by 40.
  NativeToolkit::SaveScreenshot("whole", "Album", "png", {0, 0, 0, 0});
  NativeToolkit::SaveScreenshot("part", "Album", "jpg", {10, 20, 30, 40});
  Frames(1);
  EXPECT_TRUE(heard.empty()) << "the picture of this frame is read once the frame is presented";
  Frames(1);
  auto whole = engine::Texture2D::Decode(testsupport::ReadFile((root / "data/Album/whole.png").string()));
  auto part = engine::Texture2D::Decode(testsupport::ReadFile((root / "data/Album/part.jpg").string()));
  ASSERT_TRUE(whole && part);
  // The screen's size is not fixed by the test, so the saved picture is compared with a fresh read
  // of the same all-zero rectangle.
  auto screen = NativeToolkit::ReadScreen({0, 0, 0, 0});
  EXPECT_EQ(whole->width(), screen->width());
  EXPECT_EQ(whole->height(), screen->height());
  EXPECT_EQ(part->width(), 30);
  EXPECT_EQ(part->height(), 40);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_NE(heard[0].text.find(R"("Method":"OnScreenShot","res":true)"), std::string::npos);

  // Path separators of either kind, the parent folder and an empty name are refused. Each refusal
  // raises two messages in this order: ImageSaveError with the reason, then the save's usual
  // answer with res false, so a script waiting for that answer still gets one.
  for (const char* bad : {"../escape", "a/b", "a\\b", "..", ""}) {
    heard.clear();
    NativeToolkit::SaveImage(img, bad, "png");
    ASSERT_EQ(heard.size(), 2u) << bad;
    EXPECT_EQ(heard[0].id, "s:ImageSaveError") << bad;
    EXPECT_NE(heard[0].text.find("invalid file name"), std::string::npos) << bad;
    EXPECT_NE(heard[1].text.find(R"("res":false)"), std::string::npos) << bad;
  }
  // From the data folder "../escape" would have landed here, one level up, so this checks the disk
  // and not just the messages.
  EXPECT_FALSE(fs::exists(root / "escape.png"));
  heard.clear();
  // The file name "x" is acceptable, so the error can only come from the album name.
  NativeToolkit::ScreenShotCameraSaveImage("x", "../up", "png", {0, 0, 0, 0});
  EXPECT_EQ(heard.at(0).id, "s:ImageSaveError") << "album names are checked too";
  fs::create_directories(root / "data/taken.png");  // a folder where the file should go
  heard.clear();
  NativeToolkit::SaveImage(img, "taken", "png");
  // A failure while writing follows the same pattern as a refused name: first the error, then the
  // answer with res false.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].id, "s:ImageSaveError");
  EXPECT_NE(heard[1].text.find(R"("res":false)"), std::string::npos) << "a failed write is reported as failure";
}

TEST_F(Events, NativeUtilsCallThePluginsAsTheyExpect) {
  std::string info = NativeUtils::GetSystemInfo();
  std::string want = engine::native::DeviceInfo::model() + "-" + engine::native::DeviceInfo::operatingSystem();
  // All whitespace is removed, not just blanks. The parameter is unsigned char because
  // std::isspace is undefined for negative values, which a plain char can hold.
  want.erase(std::remove_if(want.begin(), want.end(), [](unsigned char c) { return std::isspace(c); }), want.end());
  EXPECT_EQ(info, want);
  EXPECT_EQ(info.find(' '), std::string::npos);
  EXPECT_NE(info.find('-'), std::string::npos);
  EXPECT_EQ(NativeUtils::GetBattleVal(), 100.f);

  NativeToolkit::SendEmail("subj", "body", "/p.png", "to@x", "cc@x", "bcc@x");
  auto mail = Java::CallsOf(engine::native::plugin::kNativeToolKit, "sendEmail");
  ASSERT_EQ(mail.size(), 1u);
  // The toolkit takes subject, body and path first, while the plugin expects the three addresses
  // first; a swapped pair would go unnoticed by the compiler, as all six are strings.
  EXPECT_EQ(mail[0].args, (std::vector<std::string>{"to@x", "cc@x", "bcc@x", "subj", "body", "/p.png"}));

  NativeUtils::OpenPhoneMessage("555", "hi");
  // Here the two values are packed into one JSON argument, unlike the mail call with its six
  // separate ones.
  EXPECT_EQ(Java::CallsOf(engine::native::plugin::kNativeToolKit, "openPhoneMessage").at(0).args,
            std::vector<std::string>{R"({"number":"555","content":"hi"})"});
  NativeToolkit::ScheduleLocalNotification("t", "m", 7, 30, "s", true, "a", "b");
  // Scheduled notifications are looked up by id, and 7 is the id passed above.
  EXPECT_EQ(engine::native::DesktopPlugins::scheduledNotifications().count(7), 1u);

  // OpenSysSetting logs the plugin's error instead of passing it on.
  Java::DefineStatic(engine::native::plugin::kNativeToolKit, "openSystemUI",
                     [](const engine::native::JavaArgs&) -> engine::native::JavaValue {
                       throw engine::native::JavaException("no settings here");
                     });
  engine::LogCapture log;
  EXPECT_NO_THROW(NativeUtils::OpenSysSetting());
  EXPECT_TRUE(log.Contains("no settings here"));
}

TEST_F(Events, AndroidOnlyOperationsAnswerEmptyElsewhere) {
  // The fixture configures Android for each test, so the switch is made here and lasts only until
  // the next SetUp.
  engine::Application::set_platform(engine::RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(NativeToolkit::GetCountryCode(), "");
  EXPECT_FALSE(NativeToolkit::WasLaunchedFromNotification());
  EXPECT_EQ(NativeToolkit::Instance()->GetAPILevel(), 0);
  NativeToolkit::ShowConfirm("t", "m", "", "y", "n");
  // An empty answer alone could also come from a failed call; the empty journal shows that the
  // Java side was not asked at all.
  EXPECT_TRUE(Java::Calls().empty());
  EXPECT_EQ(SDKUtils::InitSDK("{}"), -1) << "no channel SDK off Android";
  EXPECT_TRUE(SDKUtils::IsInstalled("any.package")) << "the default without an SDK object";
}

// A channel SDK object on the Android side that records when its methods run.
struct ChannelSdk {
  // Static because the Java handlers outlive the call to Define and have no object of their own to
  // write to.
  static inline std::vector<std::string> ran;
  // Call it inside the test body: the fixture's SetUp resets the Java classes and the plugin
  // answers, which would undo an earlier definition.
  static void Define(int initAnswer) {
    ran.clear();
    const char* cls = "test.ChannelSdk";
    for (const char* m : {"Login", "Logout", "SubmitExtendData", "Contact", "ExitGame"})
      Java::DefineMethod(cls, m, [m](engine::native::JavaObject&, const engine::native::JavaArgs& a) {
        // Recorded as method and argument, for example "Login {}". A call without an argument, or
        // with one that is not a string, throws here.
        ran.push_back(std::string(m) + " " + std::get<std::string>(a.at(0)));
        return engine::native::JavaValue{};
      });
    Java::DefineMethod(cls, "Init", [initAnswer](engine::native::JavaObject&, const engine::native::JavaArgs& a) {
      ran.push_back("Init " + std::get<std::string>(a.at(0)));
      return engine::native::JavaValue{std::int32_t{initAnswer}};
    });
    // The bridge finds the SDK object through this class name; defining the methods alone is not
    // enough.
    engine::native::DesktopPlugins::answers().channelSdkClass = cls;
  }
};

TEST_F(Events, ChannelRequestsRunOnTheUiThreadOnlyForTheExactTrue) {
  // 42 differs from both 0, the answer for a posted request, and -1, the answer without an SDK, so
  // it can only come from Init itself.
  ChannelSdk::Define(42);
  // The string "true" and the JSON value true both post the request; "True", "1", "false" and a
  // missing key do not.
  const std::pair<const char*, bool> cases[] = {
      {R"({"_runOnUiThread":"true"})", true},  {R"({"_runOnUiThread":true})", true},
      {R"({"_runOnUiThread":"True"})", false}, {R"({"_runOnUiThread":"1"})", false},
      {R"({"_runOnUiThread":"false"})", false}, {R"({"other":"true"})", false},
  };
  for (auto [json, posted] : cases) {
    ChannelSdk::ran.clear();
    // A posted request has not run yet when InitSDK returns, so it answers 0; a direct one passes
    // on Init's 42.
    EXPECT_EQ(SDKUtils::InitSDK(json), posted ? 0 : 42) << json;
    EXPECT_EQ(ChannelSdk::ran.empty(), posted) << json;
    Frames(1);
    // After one frame both kinds have run exactly once, with the JSON text unchanged.
    EXPECT_EQ(ChannelSdk::ran, std::vector<std::string>{std::string("Init ") + json}) << json;
  }
  EXPECT_THROW(SDKUtils::Login("not json"), std::invalid_argument);
}

TEST_F(Events, WithoutAChannelSdkObjectEachRequestWarns) {
  engine::LogCapture log;
  EXPECT_EQ(SDKUtils::InitSDK("{}"), -1);
  SDKUtils::Login("{}");
  SDKUtils::Logout("{}");
  SDKUtils::ExitGame("{}");
  for (const char* w : {"[SDKForAndroid.Init]javaObj is null!", "[SDKForAndroid.Login]javaObj is null!",
                        "[SDKForAndroid.LogOut]javaObj is null!", "[SDKForAndroid.ExitGame]javaObj is null!"})
    EXPECT_TRUE(log.Contains(w)) << w;
  // On Android without a channel SDK the package list decides, whereas off Android the same
  // question is answered with true.
  EXPECT_FALSE(SDKUtils::IsInstalled("com.example.chat")) << "the Android side answers: not installed";
  engine::native::DesktopPlugins::answers().installedPackages.insert("com.example.chat");
  EXPECT_TRUE(SDKUtils::IsInstalled("com.example.chat"));
}

TEST_F(Events, TheScorePageAnswersOnlyWhenItCouldNotOpen) {
  AddModule({"GoogleScoreReply"});
  SDKUtils::GotoScorePage("ignored");
  EXPECT_EQ(Texts(), std::vector<std::string>{R"({"Method":"GoogleScoreReply"})"});
  // The caller's argument is not used: the plugin receives the application's own identifier from
  // the fixture's configuration.
  EXPECT_EQ(Java::CallsOf("com.zantrek.play.sdk.GoogleScore", "GoScorePage").at(0).args,
            std::vector<std::string>{"local.test.game"});
  heard.clear();
  // "true" means that the page opened, and then the scripts hear nothing.
  engine::native::DesktopPlugins::answers().scorePageAnswer = "true";
  SDKUtils::GotoScorePage("ignored");
  EXPECT_TRUE(heard.empty());
}

}  // namespace
