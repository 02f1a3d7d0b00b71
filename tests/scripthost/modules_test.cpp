// The shared registry and dispatcher of the event modules, native messages, and keys and axes
// polled by the input module.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "client/scripthost/InputModule.h"
#include "client/scripthost/NativeModule.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "tests/scripthost/ScriptHostFixture.h"

namespace {

// One recorded event. It holds copies, since the handler receives its id and arguments by
// reference and the tests inspect them after the dispatch has ended.
struct Heard {
  std::string id;
  std::vector<std::any> args;
};

// Listens on the static CallBackNotify delegate, through which both the native and the input
// module deliver their events here. The handler captures this, so TearDown must remove it before
// the fixture is destroyed, or a later test would call into a dead object.
class EventModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Input::Reset();
    handle = NativeModule::CallBackNotify.Add([this](const std::string& id, const std::vector<std::any>& args) {
      // The event is stored before the hook runs, so an id still shows in Ids() when its hook
      // throws.
      heard.push_back({id, args});
      if (onHeard) onHeard(id);
    });
  }
  void TearDown() override {
    NativeModule::CallBackNotify.RemoveHandle(handle);
    engine::Input::Reset();
  }
  // Joins the ids with spaces and empties the list, so each call covers only events since the last
  // one. Arguments have to be checked before calling it.
  std::string Ids() {
    std::string out;
    for (const auto& h : heard) out += (out.empty() ? "" : " ") + h.id;
    heard.clear();
    return out;
  }
  // One frame of the input layer: injections take effect, then the module polls.
  void Frame(InputModule& input) {
    engine::Input::BeginFrame();
    input.OnUpdate(0.1f, 0.1f);
  }
  std::uint64_t handle = 0;
  std::vector<Heard> heard;
  // Optional hook that lets a test change registrations or throw in the middle of a dispatch.
  std::function<void(const std::string&)> onHeard;
  NativeModule native;
};

TEST_F(EventModulesTest, NativeMessagesReachEveryIdOfTheirMethodInOrderWithTheWholeText) {
  native.RegisterOperationType("Login", "s1");
  native.RegisterOperationType("Login", "s2");
  const std::string msg = R"({"Method":"Login","token":"t"})";
  native.NotifyHandle(msg);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].id, "s1");
  EXPECT_EQ(heard[1].id, "s2");
  for (const auto& h : heard) {
    ASSERT_EQ(h.args.size(), 1u);
    // Handlers get the complete JSON text, not just the fields beside "Method".
    EXPECT_EQ(std::any_cast<std::string>(h.args[0]), msg);
  }
  heard.clear();
  // Valid JSON that leads to no registered method is dropped silently: no "Method" key, an unknown
  // method, or a bare number. An array or text that does not parse throws instead.
  native.NotifyHandle(R"({"token":"no method"})");
  native.NotifyHandle(R"({"Method":"Other"})");
  native.NotifyHandle("42", static_cast<engine::Texture*>(nullptr));
  EXPECT_EQ(Ids(), "");
  EXPECT_THROW(native.NotifyHandle("[1, 2]"), std::invalid_argument);
  EXPECT_THROW(native.NotifyHandle("not json"), std::invalid_argument);
}

TEST_F(EventModulesTest, RegistrationChangesDuringADispatchApplyAfterIt) {
  native.RegisterOperationType("E", "a");
  native.RegisterOperationType("E", "b");
  // The first dispatch still walks a and b while the changes wait. Afterwards the list is b, c,
  // which is what the second dispatch reports.
  onHeard = [&](const std::string& id) {
    if (id == "a") {
      native.RemoveOperationType("E", "a");  // removes itself
      native.RegisterOperationType("E", "c");
      native.RegisterOperationType("E", "c");  // parked once, no warning
    }
  };
  engine::LogCapture log;
  native.Execute(NativeModule::CallBackNotify, "E", {});
  EXPECT_EQ(Ids(), "a b");
  native.Execute(NativeModule::CallBackNotify, "E", {});
  EXPECT_EQ(Ids(), "b c");
  // The search text keeps the spelling the module uses in its warning.
  EXPECT_EQ(log.Count("repreat"), 0);

  // A failing handler ends the dispatch; the parked changes still apply and the error goes on.
  onHeard = [&](const std::string& id) {
    native.RemoveOperationType("E", "c");
    if (id == "b") throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(native.Execute(NativeModule::CallBackNotify, "E", {}), std::runtime_error);
  EXPECT_EQ(Ids(), "b");
  onHeard = nullptr;
  native.Execute(NativeModule::CallBackNotify, "E", {});
  EXPECT_EQ(Ids(), "b");
}

TEST_F(EventModulesTest, RepeatsAndUnknownRemovalsOnlyWarn) {
  engine::LogCapture log;
  native.RegisterOperationType("E", "a");
  native.RegisterOperationType("E", "a");
  // Two different misses: a known type with an unknown id, then an unknown type. Neither changes
  // the registrations, so the list still holds a single "a".
  native.RemoveOperationType("E", "zz");
  native.RemoveOperationType("Nope", "a");
  EXPECT_TRUE(log.Has(engine::LogType::Warning, "[NativeToolKitMoudle.RegisterOperationType]  the type(E) repreat the id(a)!"))
      << log.All();
  EXPECT_EQ(log.Count("repreat"), 1);
  EXPECT_TRUE(log.Has(engine::LogType::Warning,
                      "[NativeToolKitMoudle.RemoveOperationType] can not found the type(Nope) or the id(a)!"));
  EXPECT_EQ(native.registrations().at("E"), std::vector<std::string>{"a"});
  KelvoraDelegates::MultiArgsDelegate none;
  native.Execute(none, "E", {});  // no handler: nothing
  native.Execute(NativeModule::CallBackNotify, "E", {});
  EXPECT_EQ(Ids(), "a");
}

TEST_F(EventModulesTest, ReleasedKeysAndMovedAxesReachEveryRegisteredId) {
  InputModule input;
  ASSERT_TRUE(input.Initialize(nullptr));
  input.RegisterKey("space", "k1");
  input.RegisterKey("space", "k2");
  input.ListenInputAxis("Horizontal", "x1");
  // A press alone sends nothing; the event belongs to the release, which follows in the next
  // frame.
  engine::Input::PressKey("space");
  Frame(input);
  EXPECT_EQ(Ids(), "");  // pressed, not yet released; the axis is at rest
  engine::Input::ReleaseKey("space");
  engine::Input::SetAxis("Horizontal", 0.5f);
  Frame(input);
  // The two key events carry no arguments and the axis event carries its value. any_cast needs the
  // exact type, so the value must have been stored as a float.
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_TRUE(heard[0].args.empty());
  EXPECT_TRUE(heard[1].args.empty());
  ASSERT_EQ(heard[2].args.size(), 1u);
  EXPECT_EQ(std::any_cast<float>(heard[2].args[0]), 0.5f);
  EXPECT_EQ(Ids(), "k1 k2 x1");

  // Removing one of two ids keeps the key polled for the other; removing the last stops polling.
  input.RemoveKey("space", "k1");
  EXPECT_EQ(input.keyListenerList, std::vector<std::string>{"space"});
  // A tap is pressed and released within one frame. x1 is heard again because the axis still
  // stands at 0.5.
  engine::Input::TapKey("space");
  Frame(input);
  EXPECT_EQ(Ids(), "k2 x1");
  input.RemoveKey("space", "k2");
  input.RemoveInputAxis("Horizontal", "x1");
  EXPECT_TRUE(input.keyListenerList.empty());
  EXPECT_TRUE(input.inputAxisKeyList.empty());
  engine::Input::TapKey("space");
  Frame(input);
  EXPECT_EQ(Ids(), "");
}

TEST_F(EventModulesTest, NamesAddedByAHandlerArePolledFromTheNextFrame) {
  InputModule input;
  input.Initialize(nullptr);
  input.RegisterKey("a", "first");
  onHeard = [&](const std::string& id) {
    if (id == "first") input.RegisterKey("b", "second");
  };
  engine::Input::TapKey("a");
  // b is tapped in the same frame in which the handler for a registers it. That tap is not
  // reported later, so the key is tapped again for the next frame.
  engine::Input::TapKey("b");
  Frame(input);
  EXPECT_EQ(Ids(), "first");
  engine::Input::TapKey("b");
  Frame(input);
  EXPECT_EQ(Ids(), "second");
  input.OnRelease();
  EXPECT_TRUE(input.keyListenerList.empty());
}

TEST_F(EventModulesTest, AHandlerRemovingItsOwnKeyStopsItsPolling) {
  InputModule input;
  input.Initialize(nullptr);
  input.RegisterKey("space", "once");
  input.ListenInputAxis("Vertical", "moved");
  // Both removals happen while the module is polling. Dropping the key must not disturb the axis,
  // which is still reported in the same frame.
  onHeard = [&](const std::string& id) {
    if (id == "once") input.RemoveKey("space", "once");
    if (id == "moved") input.RemoveInputAxis("Vertical", "moved");
  };
  engine::Input::TapKey("space");
  engine::Input::SetAxis("Vertical", 1.0f);
  Frame(input);
  EXPECT_EQ(Ids(), "once moved");
  EXPECT_TRUE(input.keyListenerList.empty()) << "the name goes with its last id";
  EXPECT_TRUE(input.inputAxisKeyList.empty());
  // The axis is still at 1.0 and the key is tapped again, so silence here comes from the removals
  // and not from a lack of input.
  engine::Input::TapKey("space");
  Frame(input);
  EXPECT_EQ(Ids(), "");
}

// The scripts' view: the facade forwards to the registered input module and events arrive at
// "LuaAPI.Native.OnNotify" with the id and the argument array.
TEST(InputThroughScripts, RegisteredKeysReachTheScripts) {
  // This test has no fixture, so it resets the shared world and input state itself.
  engine::Player::ResetWorld();
  engine::Input::Reset();
  testsupport::TempDir content("pc-input");
  content.Write("Assets/Scripts_lua/Main.lua", std::string(scripthosttest::kPrelude));
  LuaModule lua(std::make_shared<ContentFolderScripts>(content.path()));
  ASSERT_TRUE(lua.Initialize(nullptr));
  // Throws away what was recorded during start-up, so that the final journal holds only input
  // events.
  lua.CallFunction("TakeCalls", {});
  InputModule input;
  input.Initialize(nullptr);
  input.RegisterKey("return", "7");
  input.ListenInputAxis("Vertical", "8");
  engine::Input::TapKey("return");
  engine::Input::SetAxis("Vertical", -1.0f);
  engine::Input::BeginFrame();
  input.OnUpdate(0, 0);
  auto r = lua.CallFunction("TakeCalls", {});
  ASSERT_FALSE(r.empty());
  // The key event has no arguments, so the prelude passes an explicit nil, which is recorded as
  // "nil". The axis event has one argument, -1.
  EXPECT_EQ(r[0].string(), "Native 7 0 nil; Native 8 1 -1");
  lua.OnRelease();
  engine::Input::Reset();
}

}  // namespace
