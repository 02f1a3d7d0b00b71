// The Lua module: start-up, the loader's search order and miss report, the CallFunction forms,
// the per-frame update, the forwarders before and after release, and the scene-object bridge.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/content/ResourceManager.h"
#include "client/base/TaskRunner.h"
#include "client/base/Util.h"
#include "client/net/InputPacket.h"
#include "client/scripthost/LuaGameObjectBridge.h"
#include "client/scripthost/NativeModule.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "tests/scripthost/ScriptHostFixture.h"

using scripthosttest::ScriptHostTest;

namespace {

// The text given to Start is appended to Main.lua, so "loaded" is recorded while the file loads
// and "Main" when start-up calls the function. Start drains the journal into startCalls, which
// leaves only the frame calls for the later Calls().
TEST_F(ScriptHostTest, StartRunsMainAndEveryFrameCallsGameUpdate) {
  // The capture has to exist before Start, because the registration message is logged during
  // Initialize.
  engine::LogCapture log;
  Start("record('loaded')");
  EXPECT_EQ(startCalls, "loaded; Main");
  EXPECT_TRUE(log.Contains("Register lua type cost time: ")) << log.All();
  // 0.5 and 0.25 are exact in binary, so they print short in the journal; a value such as 0.1f
  // would show its rounding error.
  module->OnUpdate(0.5f, 0.25f);
  module->OnUpdate(0.5f, 0.25f);
  EXPECT_EQ(Calls(), "Update 0.5 0.25; Update 0.5 0.25");
  EXPECT_EQ(LuaModule::instance, module.get());
  EXPECT_EQ(module->Name(), "LuaModule");
}

TEST_F(ScriptHostTest, TheLoaderTakesTheFirstPatternThatHoldsTheScript) {
  // Both.lua exists under the first two patterns with different results, so "game" proves the
  // order, while SlotsOnly is found only after the first two miss.
  content.Write("Assets/Scripts_lua/Both.lua", "return 'game'");
  content.Write("Assets/Engine/Lua/Both.lua", "return 'base'");
  content.Write("Assets/Slots/SlotsOnly.lua", "return 'slots'");
  content.Write("Assets/Scripts_lua/Game/Deep.lua", "return 'deep'");
  // This file sits at the content root, where "../../Outside" would lead from Assets/Scripts_lua.
  // Since it really exists, a failing require means the name was refused and not that the file was
  // absent.
  content.Write("Outside.lua", "return 'outside'");
  Start();
  EXPECT_EQ(module->searchPatterns(),
            (std::vector<std::string>{"Assets/Scripts_lua/?.lua", "Assets/Engine/Lua/?.lua", "Assets/Slots/?.lua"}));
  // Only the first result of each snippet is compared. The pcall cases return false plus an error,
  // and the false is spelled out as text below, whereas type() already yields a string.
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"return require('Both')", "game"},
      {"return require('SlotsOnly.lua')", "slots"},
      {"return dofile('SlotsOnly')", "slots"},
      {"return require('Game.Deep')", "deep"},
      // The binding layer's own scripts come with the player, under the second pattern.
      {"return type(require('binding_tasks'))", "boolean"},
      {"return pcall(require, '..Outside')", "false"},
      {"return pcall(require, '../../Outside')", "false"},
  };
  for (const auto& c : cases) {
    auto r = module->lua()->DoString(c.code);
    ASSERT_FALSE(r.empty()) << c.code;
    std::string got = r[0].kind() == engine::lua::Value::Kind::Boolean ? (r[0].boolean() ? "true" : "false")
                                                                        : r[0].string();
    EXPECT_EQ(got, c.expected) << c.code;
  }
  // An empty name finds nothing, and the suffix is optional: both spellings give the same bytes.
  // The leading "@" is Lua's mark for a chunk loaded from a file, which makes error messages show
  // the path.
  EXPECT_FALSE(module->FindScript(""));
  auto a = module->FindScript("Both");
  auto b = module->FindScript("Both.lua");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bytes, b->bytes);
  EXPECT_EQ(a->name, "@Assets/Scripts_lua/Both.lua");
}

TEST_F(ScriptHostTest, AMissingMainIsReportedWithEveryCandidatePath) {
  engine::LogCapture log;
  // Start would write a Main.lua, so the module is built by hand over the empty folder. Keeping it
  // in the fixture's member lets TearDown release it even though Initialize throws.
  module = std::make_unique<LuaModule>(std::make_shared<ContentFolderScripts>(content.path()));
  EXPECT_THROW(module->Initialize(nullptr), engine::lua::ScriptError);
  // The script name comes first, then each search pattern in order with "?" replaced by Main, all
  // joined by "|".
  const std::string miss = "Lua Miss!>>Main|Assets/Scripts_lua/Main.lua|Assets/Engine/Lua/Main.lua|Assets/Slots/Main.lua";
  EXPECT_TRUE(log.Has(engine::LogType::Error, miss)) << log.All();
  // SetUp cleared the journal, so these entries come from this test. The search accepts the text
  // under any argument key.
  auto reports = engine::services::ServiceJournal::CallsOf("crash");
  ASSERT_FALSE(reports.empty());
  bool found = false;
  for (const auto& r : reports)
    for (const auto& [k, v] : r.args)
      if (v == "Lua Miss!") found = true;
  EXPECT_TRUE(found);
}

TEST_F(ScriptHostTest, ScriptErrorsReachTheCallerWithTheirStack) {
  // The extra text follows the prelude in the same file, so this definition replaces the prelude's
  // GameUpdate. Indexing the nil local then raises an error inside the frame call.
  Start("function LuaAPI.GameUpdate() local t = nil; return t.x end");
  try {
    module->OnUpdate(0.1f, 0.1f);
    // FAIL returns from the test, so a missing exception is reported without running the checks
    // below.
    FAIL() << "no error";
  } catch (const engine::lua::ScriptError& e) {
    EXPECT_NE(e.message().find("Assets/Scripts_lua/Main.lua"), std::string::npos) << e.message();
    EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos);
  }
  // An error in Main.lua ends the start-up with that error.
  content.Write("Assets/Scripts_lua/Main.lua", "error('bad start')");
  // A second module over the same folder, which now holds the rewritten Main.lua. The fixture's
  // own module stays up meanwhile.
  LuaModule broken(std::make_shared<ContentFolderScripts>(content.path()));
  try {
    broken.Initialize(nullptr);
    FAIL() << "no error";
  } catch (const engine::lua::ScriptError& e) {
    EXPECT_NE(e.message().find("bad start"), std::string::npos);
  }
  // TearDown knows only the fixture's module, so this one is released here, after its failed
  // start.
  broken.OnRelease();
}

TEST_F(ScriptHostTest, CallFunctionFormsPassValuesByKind) {
  // Bytes records the length and the second byte, as Lua counts from 1. For {0, 200, 3} that is 3
  // and 200: the leading zero does not cut the string short and 200 stays unsigned.
  Start("function Sum(a, b, c) return a + b, c end  function Bytes(id, s) record('Bytes', id, #s, s:byte(2)) end");
  auto r = module->CallFunction("Sum", {1, 2.5, std::string("x")});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].number(), 3.5);
  EXPECT_EQ(r[1].string(), "x");

  engine::LogCapture log;
  // In this form a name that cannot be resolved gives an empty result and a log entry. The
  // id-and-bytes form returns quietly too, but the packet form further down throws
  // std::runtime_error.
  EXPECT_TRUE(module->CallFunction("LuaAPI.Nope", {1}).empty());
  EXPECT_TRUE(log.Contains("LuaAPI.Nope"));
  module->CallFunction("Nope", "id", LuaModule::Bytes{1});  // nothing

  module->CallFunction("Bytes", "7", LuaModule::Bytes{0, 200, 3});
  EXPECT_EQ(Calls(), "Bytes 7 3 200");

  // Numbers are stored low byte first: 0xE9 0x03 reads as 1001, and 0xFE 0xFF as a signed 16-bit
  // value is -2. The remaining two bytes arrive as the string "hi".
  Brennic::TCP::InputPacket packet(Brennic::TCP::Bytes{12, 0, 0, 0, 0xE9, 0x03, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 'h', 'i'},
                                   false);
  module->CallFunction("LuaAPI.Tcp.OnSocket", packet);
  EXPECT_EQ(Calls(), "OnSocket 1001 -2 hi");
  EXPECT_THROW(module->CallFunction("LuaAPI.Tcp.Nope", packet), std::runtime_error);

  // The host's pause notice goes through IScriptCaller.
  static_cast<Brennic::IScriptCaller&>(*module).CallScriptFunction("LuaAPI.Tcp.OnSocket", {60004, 0, std::string("12.5")});
  EXPECT_EQ(Calls(), "OnSocket 60004 0 12.5");
}

TEST_F(ScriptHostTest, NativeEventsPassTheArrayAsOneArgumentAndNothingReachesScriptsAfterRelease) {
  Start();
  // The prelude's handler records the array's Length and its element 0, so the journal shows 2 and
  // the text but not the second value.
  NativeModule::CallBackNotify.Invoke("evt", {std::any(std::string("{\"Method\":\"x\"}")), std::any(2)});
  EXPECT_EQ(Calls(), "Native evt 2 {\"Method\":\"x\"}");
  LuaModule::HandleUIClickEvent(5, std::any(std::string("arg")));
  EXPECT_EQ(Calls(), "UIEvent 5 arg");
  engine::GameObject* loaded = engine::GameObject::Create("Loaded");
  // std::any remembers the exact static type it was given, so the pointer is converted to
  // engine::Object* before it is wrapped. The prelude prints userdata in angle brackets.
  Brennic::ResourceManager::InitCallBack.Invoke("UI/Panel", std::any(static_cast<engine::Object*>(loaded)));
  EXPECT_EQ(Calls(), "UINotify UI/Panel <GameObject: Loaded>");

  // The module object outlives its release, and TearDown calls OnRelease on it once more, so
  // releasing twice has to work.
  module->OnRelease();
  EXPECT_EQ(LuaModule::instance, nullptr);
  EXPECT_EQ(module->lua(), nullptr);
  EXPECT_NO_THROW(NativeModule::CallBackNotify.Invoke("evt", {}));
  EXPECT_NO_THROW(LuaModule::HandleUIClickEvent(5, std::any()));
  EXPECT_NO_THROW(module->OnUpdate(0.1f, 0.1f));
  EXPECT_NO_THROW(Brennic::ResourceManager::InitCallBack.Invoke("UI/Panel", std::any()));
  EXPECT_TRUE(NativeModule::CallBackNotify.Empty());
  EXPECT_TRUE(Brennic::ResourceManager::InitCallBack.Empty());
  EXPECT_FALSE(Orrinet::Util::scriptFullCollect);
}

TEST_F(ScriptHostTest, BridgeObjectsReportStartAndDestroyOnlyWhenTracked) {
  Start();
  engine::GameObject* untracked = engine::GameObject::Create("untracked");
  // LuaObjectID keeps its default here, and such an object reports neither Start nor Destroy.
  untracked->AddComponent<LuaGameObjectBridge>();
  engine::GameObject* tracked = engine::GameObject::Create("tracked");
  // The id is set before the first frame, because Start is reported from RunFrame.
  // DestroyImmediate reports at once, with no further frame.
  tracked->AddComponent<LuaGameObjectBridge>()->LuaObjectID = 42;
  engine::Player::RunFrame();
  EXPECT_EQ(Calls(), "Bridge 42 Start");
  engine::DestroyImmediate(untracked);
  engine::DestroyImmediate(tracked);
  EXPECT_EQ(Calls(), "Bridge 42 Destroy");

  // A script error in the notice is logged; the object still goes.
  module->lua()->DoString("function LuaAPI.VexmoorGameObjectNotify() error('notice broke') end");
  module->lua()->ForgetFunctions();  // handles are kept by name: drop the old one
  engine::LogCapture log;
  engine::GameObject* failing = engine::GameObject::Create("failing");
  failing->AddComponent<LuaGameObjectBridge>()->LuaObjectID = 7;
  engine::Player::RunFrame();
  // After the destruction the raw pointer must not be used; the Ref can still be asked and tests
  // false.
  engine::Ref<engine::GameObject> ref(failing);
  engine::DestroyImmediate(failing);
  EXPECT_FALSE(ref);
  // Two entries are expected, one from the Start notice and one from the Destroy notice.
  EXPECT_EQ(log.Count("script error in LuaAPI.VexmoorGameObjectNotify: (host):1: notice broke"), 2) << log.All();
}

TEST_F(ScriptHostTest, ScriptsReachTheBoundClassesAndTheCollectorThroughTheHost) {
  // Probe does not return ok1 and ok2; the exact error texts in e1 and e2 show that both calls
  // failed. The bytes 7, 0, 0, 0 read as the integer 7.
  Start(R"lua(
    function Probe()
      local tcp = Brennic.TCP.TcpClient.getInstance()
      local same = tcp == Brennic.TCP.TcpClient.getInstance()
      local ok1, e1 = pcall(Brennic.TCP.TcpClient.send, 'no')
      local ok2, e2 = pcall(Brennic.TCP.Packet.New, 1)
      local p = Brennic.TCP.InputPacket.New(1, '\7\0\0\0')
      return tostring(same), e1, e2, p:ReadInt(), Orrinet.Util.md5('abc')
    end)lua");
  auto r = module->CallFunction("Probe", {});
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].string(), "true");
  EXPECT_EQ(r[1].string(), "invalid arguments to method: Brennic.TCP.TcpClient.send");
  EXPECT_EQ(r[2].string(), "invalid arguments to ctor method: Brennic.TCP.Packet.New");
  EXPECT_EQ(r[3].number(), 7);
  // The well-known MD5 digest of "abc".
  EXPECT_EQ(r[4].string(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_NO_THROW(Orrinet::Util::ClearMemory());
}

TEST_F(ScriptHostTest, ScriptTasksRunOnTheAppTaskRunner) {
  Start("function Go() StartCoroutine(function() WaitForSeconds(1) record('woke') end) end");
  module->CallFunction("Go", {});
  // Thirty steps of 0.1 make about 3 seconds, well past the one-second wait, so rounding in the
  // sum cannot matter. The clock moves before each frame so that the frame sees the new time.
  for (int i = 0; i < 30; ++i) {
    clock->Advance(0.1);
    engine::Player::RunFrame();
  }
  EXPECT_EQ(Calls(), "woke");
  // The first Calls() emptied the journal, and this second task is stopped before any frame runs,
  // so the same 3 seconds must leave no "woke".
  module->CallFunction("Go", {});
  Brennic::TaskRunner::StopAllTasks();
  for (int i = 0; i < 30; ++i) {
    clock->Advance(0.1);
    engine::Player::RunFrame();
  }
  EXPECT_EQ(Calls(), "");
}

}  // namespace

namespace {

TEST_F(ScriptHostTest, AnimationTypesAreUsableThoughRegisteredOnlyOnFirstUse) {
  Start("function Play(a) local e = a.state:SetAnimation(0, 'idle', true) return e.animationName, e.loop end");
  auto* go = engine::GameObject::Create("hero");
  auto* anim = go->AddComponent<engine::anim::SkeletonAnimation>();
  // The script asks for "idle" by name, so the component gets that animation before Play is
  // called.
  anim->animations = {{"idle", 1.0f}};
  auto r = module->CallFunction("Play", {std::any(anim)});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].string(), "idle");
  EXPECT_TRUE(r[1].boolean());
  // Once Play has used the type through an object, its methods are also reachable by the global
  // name.
  auto t = module->lua()->DoString("return type(engine.AnimationState.GetCurrent)");
  EXPECT_EQ(t[0].string(), "function");
}

}  // namespace
