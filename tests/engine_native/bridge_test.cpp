// The phone's side as the desktop answers it: the Java-object bridge (typed calls, fields,
// objects, errors, the UI-thread post), the app's plugin classes, messages to named scene objects
// and their headless feed, and the device services read from the real system.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/native/DesktopPlugins.h"
#include "engine/native/Device.h"
#include "engine/native/Java.h"
#include "engine/native/NativeMessages.h"

namespace {

using namespace engine::native;

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    engine::Time::UseManualClock(1.0 / 30);
    Java::Reset();
    DesktopPlugins::Reset();
    // Comes after the two resets, so the dialog and clipboard tests find the plugin classes on a
    // freshly reset bridge.
    DesktopPlugins::Install();
    NativeEventFeed::Clear();
    UrlOpener::Reset();
    Clipboard::Reset();
  }
  void TearDown() override {
    // The feed is static and would otherwise carry unsent entries into the next test.
    NativeEventFeed::Clear();
    engine::Player::ResetWorld();
  }
};

TEST_F(Bridge, TypedStaticAndInstanceCallsFieldsAndObjects) {
  // std::get throws unless the argument holds exactly this type, which is why the calls below
  // spell out std::int32_t{2} and not just 2.
  Java::DefineStatic("t.Calc", "add", [](const JavaArgs& a) -> JavaValue {
    return std::get<std::int32_t>(a[0]) + std::get<std::int32_t>(a[1]);
  });
  // 2 to the power of 40 does not fit in 32 bits, so a bridge that narrowed its integers on the
  // way would fail the check.
  Java::DefineStatic("t.Calc", "big", [](const JavaArgs&) -> JavaValue { return std::int64_t{1} << 40; });
  // The handler fills the new object's fields. at(0) throws if the object is created without an
  // argument.
  Java::DefineConstructor("t.Counter", [](JavaObject& o, const JavaArgs& a) { o.fields["n"] = a.at(0); });
  Java::DefineMethod("t.Counter", "next", [](JavaObject& o, const JavaArgs&) -> JavaValue {
    // The count lives in the object's own field and is written back on each call: created with 7,
    // the object answers 8 and then 9.
    auto n = std::get<std::int32_t>(o.fields["n"]) + 1;
    o.fields["n"] = n;
    return n;
  });
  Java::SetStaticField("t.Calc", "name", std::string("calc"));

  AndroidJavaClass calc("t.Calc");
  EXPECT_EQ(calc.CallStatic<std::int32_t>("add", std::int32_t{2}, std::int32_t{3}), 5);
  EXPECT_EQ(calc.CallStatic<std::int64_t>("big"), std::int64_t{1} << 40);
  EXPECT_EQ(calc.GetStatic<std::string>("name"), "calc");
  auto counter = AndroidJavaObject::New("t.Counter", std::int32_t{7});
  EXPECT_EQ(counter.Call<std::int32_t>("next"), 8);
  EXPECT_EQ(counter.Call<std::int32_t>("next"), 9);

  // Calls are recorded with their arguments turned into text, so the integers 2 and 3 are compared
  // as "2" and "3". The instance flag tells object calls from static ones.
  auto calls = Java::CallsOf("t.Calc", "add");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"2", "3"}));
  EXPECT_FALSE(calls[0].instance);
  EXPECT_TRUE(Java::CallsOf("t.Counter", "next").at(0).instance);
}

TEST_F(Bridge, FaultsReachTheCallerAsJavaExceptions) {
  Java::DefineStatic("t.Bad", "throws", [](const JavaArgs&) -> JavaValue { throw JavaException("boom"); });
  Java::DefineStatic("t.Bad", "text", [](const JavaArgs&) -> JavaValue { return std::string("x"); });
  AndroidJavaClass bad("t.Bad");
  // The message is only a part of the expected text, since the check searches for it inside
  // what().
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"missing class", [] { AndroidJavaClass("t.None").CallStatic("m"); }, "ClassNotFoundException: t.None"},
      {"missing method", [&] { bad.CallStatic("nope"); }, "NoSuchMethodError: static t.Bad.nope"},
      {"missing field", [&] { bad.GetStatic<std::string>("f"); }, "NoSuchFieldError: t.Bad.f"},
      {"wrong answer type", [&] { bad.CallStatic<bool>("text"); }, "ClassCastException"},
      {"plugin's own error", [&] { bad.CallStatic("throws"); }, "boom"},
      {"null object", [] { AndroidJavaObject().Call("m"); }, "NullPointerException"},
  };
  // Only JavaException is caught, so a fault that surfaces as another exception type also fails
  // the test, as does a call that returns normally.
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const JavaException& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST_F(Bridge, UiThreadWorkRunsOnTheNextFrameNotAtOnce) {
  Java::DefineClass("t.Activity");
  auto activity = AndroidJavaObject::New("t.Activity");
  int ran = 0;
  // The class was defined without methods, so runOnUiThread is answered without a definition of
  // its own. The runnable holds a reference to the local counter and runs inside RunFrame().
  activity.Call("runOnUiThread", JavaRunnable([&] { ++ran; }));
  EXPECT_EQ(ran, 0);
  engine::Player::RunFrame();
  EXPECT_EQ(ran, 1);
  EXPECT_THROW(activity.Call("runOnUiThread", std::string("not a runnable")), JavaException);
}

// A scene component with native entry points.
class Receiver final : public engine::Behaviour, public NativeMessageReceiver {
 public:
  std::string TypeName() const override { return "Receiver"; }
  // The return value tells the sender whether the entry point exists; false here is what makes
  // Deliver() report a failure for "OnOther".
  bool OnNativeMessage(const std::string& method, const std::string& arg) override {
    if (method != "OnThing") return false;
    got.push_back(arg);
    return true;
  }
  std::vector<std::string> got;
};

TEST_F(Bridge, MessagesReachTheNamedObjectOnTheNextFrameInOrder) {
  auto* r = engine::GameObject::Create("Target")->AddComponent<Receiver>();
  // Send() only queues, and the object's name is the address. Deliver(), used further down, hands
  // the message over within the call and so can return whether anyone took it.
  NativeMessages::Send("Target", "OnThing", "a");
  NativeMessages::Send("Target", "OnThing", "b");
  EXPECT_TRUE(r->got.empty());
  engine::Player::RunFrame();
  EXPECT_EQ(r->got, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(NativeMessages::Deliver("Target", "OnOther", "x")) << "no such entry point";
  EXPECT_FALSE(NativeMessages::Deliver("Nobody", "OnThing", "x")) << "no such object: the answer is lost";
}

TEST_F(Bridge, DialogsAnswerAsToldAndStayUnansweredByDefault) {
  struct DialogReceiver final : engine::Behaviour, NativeMessageReceiver {
    std::string TypeName() const override { return "DialogReceiver"; }
    bool OnNativeMessage(const std::string& method, const std::string& arg) override {
      // Takes every method and joins it with its argument, so that one list shows which entry
      // points were called, with what and in which order.
      got.push_back(method + ":" + arg);
      return true;
    }
    std::vector<std::string> got;
  };
  // The object's name matters: the dialog plugin sends its answers to "NativeToolkit".
  auto* d = engine::GameObject::Create("NativeToolkit")->AddComponent<DialogReceiver>();
  AndroidJavaClass kit(plugin::kNativeToolKit);
  kit.CallStatic("showConfirm", "t", "m", "yes", "no");
  engine::Player::RunFrame();
  EXPECT_TRUE(d->got.empty()) << "no answer unless the desktop is told one";
  // Applies to dialogs shown from now on. The first showConfirm stays unanswered, so the list
  // below has three entries, not four. The answer is this setting and not a button label ("No",
  // although the button says "no"). The alert reports "Yes" regardless, and the gallery pick
  // reports "Cancelled".
  DesktopPlugins::answers().dialogAnswer = "No";
  kit.CallStatic("showConfirm", "t", "m", "yes", "no");
  kit.CallStatic("showAlert", "t", "m", "ok");
  kit.CallStatic("pickImageFromGallery", "{}");
  engine::Player::RunFrame();
  EXPECT_EQ(d->got, (std::vector<std::string>{"OnDialogPress:No", "OnDialogPress:Yes", "OnPickImage:Cancelled"}));
  EXPECT_THROW(kit.CallStatic("showConfirm", "t", "m"), JavaException) << "arguments are checked";
}

TEST_F(Bridge, FeedLinesParseOrFailWithTheirLineNumber) {
  std::vector<NativeFeedEntry> out;
  std::string error;
  // The comment line and the blank line are skipped. Frame 9 is written before frame 3 to show the
  // sorting.
  ASSERT_TRUE(NativeEventFeed::Parse("# answers\n\n"
                                     R"({"frame": 9, "object": "NativeToolkit", "method": "OnDialogPress", "arg": "Yes"})"
                                     "\n"
                                     R"({"frame": 3, "message": {"Method": "OnFBLogin", "info": "x"}})"
                                     "\n",
                                     out, &error))
      << error;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].frame, 3) << "sorted by frame";
  // An entry with "message" names no object or method, so the parser fills in these two. The
  // message itself is written out again as compact JSON, without the spaces of the input.
  EXPECT_EQ(out[0].object, "SDKMgr");
  EXPECT_EQ(out[0].method, "AndroidNotifyHandle");
  EXPECT_EQ(out[0].arg, R"({"Method":"OnFBLogin","info":"x"})");
  EXPECT_EQ(out[1].arg, "Yes");

  const std::pair<const char*, const char*> bad[] = {
      {"not json", "line 1: not a JSON object"},
      {R"([1])", "line 1: not a JSON object"},
      {R"({"message": {}})", "line 1: \"frame\""},
      {R"({"frame": -1, "arg": "x"})", "line 1: \"frame\""},
      {R"({"frame": 1.5, "arg": "x"})", "line 1: \"frame\""},
      {"\n" R"({"frame": 1})", "line 2: give either"},
      {R"({"frame": 1, "arg": "x", "message": {}})", "line 1: give either"},
      {R"({"frame": 1, "message": "text"})", "line 1: \"message\" must be a JSON object"},
      {R"({"frame": 1, "arg": 5})", "line 1: \"arg\" must be a text"},
      {R"({"frame": 1, "arg": "x", "object": ""})", "line 1: \"object\""},
  };
  for (auto [text, want] : bad) {
    // Cleared each time, so that the message of the previous case can't satisfy the search.
    error.clear();
    EXPECT_FALSE(NativeEventFeed::Parse(text, out, &error)) << text;
    EXPECT_NE(error.find(want), std::string::npos) << text << " -> " << error;
  }
  // A message nested a million levels deep is refused by its line, not written out again (which
  // would recurse once per level).
  const std::string deep = R"({"frame": 1, "message": {"Method": "A", "x": )" + std::string(1000000, '[') +
                           std::string(1000000, ']') + "}}";
  error.clear();
  EXPECT_FALSE(NativeEventFeed::Parse("\n" + deep, out, &error));
  EXPECT_EQ(error, "line 2: nested deeper than 64 levels");
}

TEST_F(Bridge, FeedEntriesAreSentWhenTheirFrameComes) {
  auto* r = engine::GameObject::Create("Target")->AddComponent<Receiver>();
  EXPECT_FALSE(NativeEventFeed::Install("/nonexistent/feed.jsonl", nullptr));
  // The process id keeps test processes running side by side from writing the same file.
  std::string path = testing::TempDir() + "/feed-" + std::to_string(::getpid()) + ".jsonl";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(R"({"frame": 2, "object": "Target", "method": "OnThing", "arg": "two"})"
               "\n"
               R"({"frame": 1, "object": "Target", "method": "OnThing", "arg": "one"})"
               "\n",
               f);
    std::fclose(f);
  }
  // The file is deleted right after this call and before the first Pump(), so Install() must have
  // read all of it.
  ASSERT_TRUE(NativeEventFeed::Install(path, nullptr));
  std::remove(path.c_str());
  // Pump(n) sends the entries due at or before frame n: none at 0, "one" at 1, and at 5 also
  // "two", although frame 2 itself was never pumped. The messages arrive without a RunFrame().
  NativeEventFeed::Pump(0);
  EXPECT_TRUE(r->got.empty());
  NativeEventFeed::Pump(1);
  EXPECT_EQ(r->got, (std::vector<std::string>{"one"}));
  NativeEventFeed::Pump(5);
  EXPECT_EQ(r->got, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(NativeEventFeed::pending(), 0u);
}

TEST_F(Bridge, DeviceInformationComesFromTheRealSystem) {
  // The kernel release is asked from the system itself, so the check holds on whatever machine
  // runs the test.
  utsname u{};
  ASSERT_EQ(::uname(&u), 0);
  EXPECT_FALSE(DeviceInfo::model().empty());
  std::string os = DeviceInfo::operatingSystem();
  EXPECT_NE(os.find(u.release), std::string::npos) << os;
  EXPECT_GT(DeviceInfo::freeDiskSpace(testing::TempDir()), 0);
  // A failed query gives -1, which can't be mistaken for a full disk with 0 bytes free.
  EXPECT_EQ(DeviceInfo::freeDiskSpace("/nonexistent/folder"), -1);
}

TEST_F(Bridge, OnlyWebAndMailAddressesOpen) {
  // The scheme decides, but a right scheme is not enough: the last text starts with https and is
  // refused all the same.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/a?b=c", true}, {"http://127.0.0.1/", true}, {"mailto:someone@example.com", true},
      {"file:///etc/passwd", false},       {"-h", false},               {"javascript:alert(1)", false},
      {"", false},                         {"https://x\n-y", false},
  };
  for (auto [url, ok] : cases) EXPECT_EQ(UrlOpener::Open(url), ok) << url;
  // Only accepted addresses are recorded, in the order they were opened.
  EXPECT_EQ(UrlOpener::opened(),
            (std::vector<std::string>{"https://example.com/a?b=c", "http://127.0.0.1/", "mailto:someone@example.com"}));
}

TEST_F(Bridge, ClipboardAndLocationStandIns) {
  AndroidJavaClass clip(plugin::kClipboard);
  clip.CallStatic("copyTextToClipboard", "table 7");
  EXPECT_EQ(clip.CallStatic<std::string>("getTextFromClipboard"), "table 7");
  // The fixture does not reset Location, so this test does it itself, before and after.
  Location::Reset();
  // A fix can be set while the service is stopped and does not start it; the value is still there
  // after Start().
  Location::SetFix(52.5f, 13.4f);
  EXPECT_FALSE(Location::running());
  Location::Start(10, 1);
  EXPECT_TRUE(Location::running());
  EXPECT_FLOAT_EQ(Location::latitude(), 52.5f);
  Location::Reset();
}

}  // namespace
