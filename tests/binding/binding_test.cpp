// The script binding surface through the script host module: the Lua suites under lua/ check
// every bound class's members and their kinds, and take the main paths (the TCP client against
// the game server, the HTTP client against a loopback server, preferences across a restart, the
// helpers, widgets and templates, a type registered on first use, the wrong-argument texts).
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "client/ui/IMO.h"
#include "client/content/ResourceManager.h"
#include "client/host/HostSetup.h"
#include "client/base/Util.h"
#include "client/net/Common.h"
#include "client/net/TcpClient.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "client/scripthost/LuaGameObjectBridge.h"
#include "client/scripthost/LuaModule.h"
#include "client/scripthost/NetModule.h"
#include "client/ui/PanelManager.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/anim/RealTimeAnimation.h"
#include "engine/core/Log.h"
#include "engine/lua/Collections.h"
#include "engine/lua/Runtime.h"
#include "engine/media/AudioClip.h"
#include "engine/native/Permissions.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/EventListener.h"
#include "engine/ui/UI.h"
#include "engine/ui/Widget.h"
#include "tests/binding/ScriptRig.h"
#include "tests/content/ContentFixture.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TcpClientReset.h"
#include "tests/support/TempDir.h"
#include "tools/gameserver/GameServer.h"

namespace {

namespace fs = std::filesystem;
using Brennic::Net::KelvoraHttpClient;
using Brennic::TCP::TcpClient;

class Binding : public contenttest::ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    engine::ui::RegisterComponents();
    RegisterHostComponents();
    engine::anim::RegisterAssetKinds();
    engine::anim::RegisterComponents();
    Orrinet::AppConst::DebugMode = true;  // templates from the built-in store
    PanelManager::OnRelease();
    IMO::OnRelease();
    KelvoraHttpClient::m_pInstance.reset();
    TcpClient::getInstance().disConnect();
  }
  void TearDown() override {
    rig.Stop();
    testsupport::ResetTcpClient();
    StopScripts();
    KelvoraHttpClient::m_pInstance.reset();
    PanelManager::OnRelease();
    IMO::OnRelease();
    ContentFixture::TearDown();
  }

  void StartScripts() { ASSERT_TRUE(rig.Start()); }
  void StopScripts() { rig.Stop(); }
  std::string Run(const std::string& fn, const std::vector<std::any>& args = {}) { return rig.Run(fn, args); }
  // One frame as the run state runs it: the world, then the script host and the net pumps.
  void RunFrame() {
    Frame();
    rig.Pump();
  }
  // Frames until `done` holds, ten seconds at most.
  bool FramesUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  bindingtest::ScriptRig rig;
};

TEST_F(Binding, EveryBoundClassHasItsListedMembersWithTheirKinds) {
  StartScripts();
  EXPECT_EQ(Run("Members.CheckAll"), "");
}

// Every field of every registered component that scripts are meant to see (all but those the
// registry marks as files only) is a member of the component's script class under the same name:
// read, then written back with the value read, through the binding the player sets up.
TEST_F(Binding, EveryRegisteredComponentFieldIsAScriptMemberOfTheSameName) {
  StartScripts();
  rig.module->lua()->DoString(R"lua(
    function UnreachableFields(go, typeName, names)
      local c = go:GetComponent(typeName)
      if c == nil then return typeName .. ' (no script object)' end
      local missing = {}
      for name in string.gmatch(names, '[^,]+') do
        local ok, v = pcall(function() return c[name] end)
        if ok then ok, v = pcall(function() c[name] = v end) end
        if not ok then missing[#missing + 1] = typeName .. '.' .. name .. ': ' .. tostring(v) end
      end
      return table.concat(missing, '; ')
    end
  )lua");
  std::vector<std::string> walked;
  for (const std::string& typeName : engine::ComponentRegistry::Names()) {
    const engine::ComponentType* type = engine::ComponentRegistry::Find(typeName);
    ASSERT_NE(type, nullptr) << typeName;
    std::string names;
    for (const engine::FieldInfo& f : type->fields)
      if (f.scripts) names += (names.empty() ? "" : ",") + f.name;
    if (names.empty()) continue;
    engine::GameObject* go = engine::GameObject::Create("Fields");
    go->AddComponent(type->make());
    EXPECT_EQ(Run("UnreachableFields", {go, typeName, names}), "");
    engine::DestroyImmediate(go);
    walked.push_back(typeName);
  }
  // The walk reached the toolkit, the scene kinds and the shell's own components.
  for (const char* expected : {"UIWidget", "UILabel", "UIPanel", "TweenPosition", "UIInput", "Camera", "AudioSource",
                               "BoxCollider2D", "Animation", "SkeletonAnimation", "LuaGameObjectBridge"})
    EXPECT_NE(std::find(walked.begin(), walked.end(), expected), walked.end()) << expected;
}

// The areas register in their fixed order: each marker class comes after the one before it.
TEST_F(Binding, AreasRegisterInTheirOrderAndTheTimeIsLogged) {
  engine::LogCapture log;
  StartScripts();
  EXPECT_TRUE(log.Contains("Register lua type cost time: ")) << log.All();
  std::vector<std::string> order;
  for (const auto& cls : rig.module->lua()->runtime().classes) order.push_back(cls->qualified);
  const char* markers[] = {
      "engine.Object", "engine.Transform", "engine.GameObject", "AppData", "CommonUtils", "IMO",
      "LuaGameObjectBridge", "UIWidget", "UILabel", "TweenAlpha", "UIRoot", "LuaBinding.InjectionStation", "Orrinet.Util", "Orrinet.AppConst",
      "UIText.Alignment", "Brennic.ResourceManager", "Brennic.TCP.Packet", "Brennic.TCP.InputPacket",
      "Brennic.TCP.TcpClient", "Brennic.TCP.NetRTT", "Brennic.TCP.TcpOutputDelegate", "Brennic.TCP.TcpInputDelegate",
      "Brennic.TCP.TcpEventDelegate", "Brennic.Net.KelvoraHttpClient", "Brennic.Net.KelvoraHttpArgument",
      "Brennic.Net.HttpErrorDelegate", "UIWidget.Pivot", "UICamera.MouseOrTouch", "System.Action",
      "System.Func_bool", "KelvoraDelegates.BoolGameObjectDelegate", "EventDelegate.Callback"};
  size_t at = 0;
  for (const char* m : markers) {
    auto it = std::find(order.begin() + static_cast<std::ptrdiff_t>(at), order.end(), m);
    ASSERT_NE(it, order.end()) << m << " is missing or registered too early";
    at = static_cast<size_t>(it - order.begin());
  }
  EXPECT_EQ(std::count(order.begin(), order.end(), "engine.AnimationState"), 0) << "the animation types wait";
}

TEST_F(Binding, WrongArgumentsNameTheScriptVisibleMethod) {
  StartScripts();
  EXPECT_EQ(Run("Paths.WrongArguments"), "");
}

TEST_F(Binding, ScriptsBuildWalkAndMisuseTheLanguagesCollections) {
  StartScripts();
  EXPECT_EQ(Run("Library.Collections"), "");
}

// A list and a dictionary the host hands over are the host's: the script's writes are seen here.
TEST_F(Binding, HostListsAndDictionariesReachScriptsAsThemselves) {
  StartScripts();
  engine::GameObject* seat = engine::GameObject::Create("Seat");
  engine::lua::List list;
  list.Add(1);
  list.Add("two");
  list.Add(seat);
  engine::lua::Dictionary dict;
  dict.Add("north", 3);
  dict.Add(seat, "occupied");
  EXPECT_EQ(Run("Library.FromHost", {list, dict, seat}),
            "0=1, 1=two, 2=GameObject: Seat, north:3, GameObject: Seat:occupied, "
            "System.Collections.Generic.List Dictionary, true occupied true");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(std::any_cast<std::string>(list.At(3).value()), "from script");
  ASSERT_TRUE(dict.Find("north") && dict.Find("seen"));
  EXPECT_EQ(std::any_cast<double>(dict.Find("north")->value()), 4);
  EXPECT_EQ(dict.entries().back().key.Describe(), "seen");
}

TEST_F(Binding, ScriptsReadTypesEnumerationNamesAndTheNullMarker) {
  StartScripts();
  EXPECT_EQ(Run("Library.Types"), "");
  EXPECT_EQ(Run("Library.Null"), "");
}

TEST_F(Binding, ScriptsTalkToTheGameServerThroughTheNetModulesClient) {
  gameserver::Options options;
  options.echo = true;
  gameserver::Server server(options);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  StartScripts();
  EXPECT_EQ(Run("Paths.TcpConnect", {server.Port()}), "");
  ASSERT_TRUE(FramesUntil([&] { return TcpClient::getInstance().isConnected(); }));
  EXPECT_EQ(Run("Paths.TcpSend", {4242}), "true true");
  ASSERT_TRUE(FramesUntil([&] { return Run("Paths.TcpSeen").find("4242") != std::string::npos; }));
  // The script's own TcpInputDelegate read the echoed body; the net module heard the same packet.
  EXPECT_EQ(Run("Paths.TcpSeen"), "connected 1; 4242 24 14 1 258 16909060 hello 5");
  EXPECT_NE(Run("NetEvents").find("4242"), std::string::npos) << Run("NetEvents");

  // A script's injection into the TCP client's send changes what reaches the server.
  EXPECT_EQ(Run("Paths.TcpSendInjected", {500}), "true 500 Brennic.TCP.TcpClient.sendPbf false");
  ASSERT_TRUE(FramesUntil([&] { return Run("Paths.TcpSeen").find("; 501 ") != std::string::npos; })) << Run("Paths.TcpSeen");
  EXPECT_EQ(Run("Paths.TcpSeen").find("; 500 "), std::string::npos) << Run("Paths.TcpSeen");

  // A packet handed to a send handler can be queued again as it is: the server echoes it twice.
  EXPECT_EQ(Run("Paths.TcpResend", {777}), "");
  ASSERT_TRUE(FramesUntil([&] { return Run("Paths.TcpSeen").find("; 777 ") != std::string::npos; }));
  EXPECT_EQ(Run("Paths.TcpResendNow"), "777 false true");
  auto twice = [&] {
    std::string seen = Run("Paths.TcpSeen");
    size_t first = seen.find("; 777 ");
    return first != std::string::npos && seen.find("; 777 ", first + 1) != std::string::npos;
  };
  ASSERT_TRUE(FramesUntil(twice)) << Run("Paths.TcpSeen");
}

TEST_F(Binding, ScriptsAskTheHttpServerAndGetAnswersAndFailures) {
  testsupport::HttpServer http;
  http.server().Get("/query", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_param_value("name") + "/" + req.get_param_value("n"), "text/plain");
  });
  ASSERT_TRUE(http.Start());
  StartScripts();
  std::string url = http.Url("/");
  std::string hostPort = url.substr(url.find("//") + 2);
  hostPort = hostPort.substr(0, hostPort.find('/'));
  std::string host = hostPort.substr(0, hostPort.find(':'));
  int port = std::stoi(hostPort.substr(hostPort.find(':') + 1));
  rig.module->CallFunction("Paths.HttpAsk", {host, port});
  ASSERT_TRUE(FramesUntil([&] { return !Run("Paths.HttpSeen").empty(); }));
  rig.module->CallFunction("Paths.HttpRequest", {http.Url("/nothing-here")});
  ASSERT_TRUE(FramesUntil([&] { return Run("Paths.HttpSeen").find(';') != std::string::npos; })) << Run("Paths.HttpSeen");
  EXPECT_EQ(Run("Paths.HttpSeen"), "failed 404; q1=ana b/3");
}

TEST_F(Binding, PreferencesWrittenByScriptsAreThereAfterARestart) {
  StartScripts();
  rig.module->CallFunction("Paths.PrefsWrite", {});
  StopScripts();
  engine::Prefs::Reset();
  ASSERT_TRUE(engine::Prefs::Load((root / "data/prefs.json").string()));
  StartScripts();
  EXPECT_EQ(Run("Paths.PrefsRead"), "ana 12 0.5 pw 1 false none -4");
}

TEST_F(Binding, HelpersAndRecordsWorkFromScripts) {
  std::string scratch = (root / "data/abc.txt").string();
  std::ofstream(scratch) << "abc";
  StartScripts();
  EXPECT_EQ(Run("Paths.Helpers", {scratch}), "");
}

TEST_F(Binding, ScriptsBuildWidgetsThatClickAndTween) {
  StartScripts();
  ASSERT_EQ(Run("Paths.Widgets"), "");
  Run("Paths.UiState");
  // A click told by the toolkit reaches the script's handler; the tween runs on the engine clock.
  auto* button = engine::GameObject::Find("button")->GetComponent<engine::ui::Button>();
  ASSERT_TRUE(button);
  button->OnClick();
  for (int i = 0; i < 45; ++i) RunFrame();
  EXPECT_EQ(Run("Paths.UiState"), "clicks 1 alpha 0.00 done true");
}

TEST_F(Binding, ScriptHandlersHearTogglesInputsBarsAndListenersAndTweensMove) {
  StartScripts();
  ASSERT_EQ(Run("Paths.Controls"), "");
  auto* listener = engine::GameObject::Find("target")->GetComponent<engine::ui::EventListener>();
  ASSERT_TRUE(listener);
  listener->OnClick();
  listener->OnPress(true);
  for (int i = 0; i < 30; ++i) RunFrame();
  EXPECT_EQ(Run("Paths.ControlsSeen"),
            "a true; a true; input 42; bar 0.25; click target; press true | x 10.0 scale 3.0");
}

TEST_F(Binding, ScriptsOpenPanelsAndInstanceTemplatesOfTheBuiltInStore) {
  fs::create_directories(root / "app/Resources/UI");
  std::ofstream(root / "app/Resources/UI/Card.tpl.json")
      << R"({"name": "Card", "children": [{"name": "Title", "components": [{"type": "UILabel", "fields": {"text": "Ace"}}]}]})";
  std::ofstream(root / "app/Resources/Data/Note.txt") << "note text";
  StartScripts();
  EXPECT_EQ(Run("Paths.Templates"), "");
}

TEST_F(Binding, ScriptsMoveNestAndDestroySceneObjectsAndReadTheEngine) {
  std::ofstream(root / "app/Resources/Data/Note.txt") << "note text";
  StartScripts();
  EXPECT_EQ(Run("Paths.EngineKinds"), "");
}

TEST_F(Binding, ScriptsAnchorWidgetsAndPanelsThatFollowTheirTarget) {
  StartScripts();
  ASSERT_EQ(Run("Paths.Anchors"), "");
  auto* bg = engine::GameObject::Find("anchor bg")->GetComponent<engine::ui::Widget>();
  ASSERT_TRUE(bg);
  bg->SetDimensions(800, 200);
  RunFrame();
  EXPECT_EQ(Run("Paths.AnchorsSeen"), "400 100 true") << "the edges at a quarter and three quarters";
  engine::Destroy(bg->gameObject());
  RunFrame();
  RunFrame();
  EXPECT_EQ(Run("Paths.AnchorsSeen"), "400 100 false") << "a destroyed target leaves the widget where it was";
}

TEST_F(Binding, ScriptsSetTheToolkitsHooksAndTheyFire) {
  StartScripts();
  ASSERT_EQ(Run("Hooks.Setup"), "");
  RunFrame();  // the key hook feeds "q" once; the replaced mouse hovers the target
  Run("Hooks.Hold", {true});
  RunFrame();
  Run("Hooks.Hold", {false});
  RunFrame();
  EXPECT_EQ(Run("Hooks.Seen"), "key q, click hooks target");

  auto list = engine::ui::BuildDrawList();
  auto amount = std::find_if(list.begin(), list.end(), [](const engine::ui::DrawEntry& e) {
    return e.widget->gameObject()->name() == "amount";
  });
  ASSERT_NE(amount, list.end());
  EXPECT_EQ(amount->material, "lua amount font:") << "the script chose the material";
  EXPECT_EQ(Run("Hooks.Seen"), "key q, click hooks target, postfill amount 4 1.0, queue 3000");
  engine::ui::BuildDrawList();
  EXPECT_EQ(Run("Hooks.Seen"), "key q, click hooks target, postfill amount 4 1.0, queue 3000, postfill amount 4 1.0")
      << "the queue did not change";

  EXPECT_EQ(Run("Hooks.Restore"), "nil");
  engine::Input::TapKey("w");
  RunFrame();
  EXPECT_EQ(Run("Hooks.Seen"), "key q, click hooks target, postfill amount 4 1.0, queue 3000, postfill amount 4 1.0, key w")
      << "keys come from the engine's input again";

  // A closed state takes its functions out of the camera's input; the host's own stay.
  Run("Hooks.Setup");
  engine::ui::Camera::GetAxis = [](const std::string&) { return 0.0f; };
  ASSERT_TRUE(engine::ui::Camera::GetMousePosition);
  // Objects that outlive the scripts drop their script functions with a result (a dead one would
  // answer with empty text, no hits, every toggle refused); the host's own functions stay.
  EXPECT_EQ(Run("Hooks.LeaveResultHooks", {std::string("survivor")}), "PLAIN");
  auto* survivor = engine::GameObject::Find("survivor");
  ASSERT_NE(survivor, nullptr);
  auto* label = survivor->GetComponent<engine::ui::Label>();
  auto* toggle = survivor->GetComponent<engine::ui::Toggle>();
  ASSERT_TRUE(label && toggle && label->modifier() && label->hitCheck && toggle->validator);
  auto* hostLabel = engine::GameObject::Create("host label")->AddComponent<engine::ui::Label>();
  hostLabel->set_modifier([](const std::string& t) { return t + "!"; });
  StopScripts();
  EXPECT_FALSE(engine::ui::Camera::GetMousePosition);
  EXPECT_FALSE(engine::ui::Camera::GetKeyDown);
  EXPECT_FALSE(engine::ui::Camera::GetKey);
  EXPECT_TRUE(engine::ui::Camera::GetAxis);
  engine::ui::Camera::GetAxis = nullptr;
  EXPECT_FALSE(label->modifier() || label->hitCheck || toggle->validator);
  EXPECT_EQ(label->processedText(), "plain") << "the label prints its own text again";
  EXPECT_TRUE(hostLabel->modifier());
}

TEST_F(Binding, ScriptsCheckAndAskForTheNetworkPermission) {
  using engine::native::Permissions;
  Permissions::Reset();
  engine::Application::set_platform(engine::RuntimePlatform::Android);
  StartScripts();
  EXPECT_EQ(Run("Paths.NetPermission"), "true true");
  EXPECT_TRUE(Permissions::requests().empty()) << "nothing to ask for while it is held";
  Permissions::Revoke(Permissions::kInternet);
  Permissions::set_allowRequests(false);
  EXPECT_EQ(Run("Paths.NetPermission"), "false false");
  Permissions::set_allowRequests(true);
  EXPECT_EQ(Run("Paths.NetPermission"), "false true");
  EXPECT_EQ(Permissions::requests().size(), 2u);
  Permissions::Reset();
}

TEST_F(Binding, ATypeRegisteredOnFirstUseIsUsable) {
  fs::create_directories(root / "app/Resources/Anim");
  std::ofstream(root / "app/Resources/Anim/Slide.anim.json")
      << R"({"curves": [{"property": "localPosition.x", "keys": [[0, 0], [1, 10]]}]})";
  StartScripts();
  EXPECT_EQ(Run("Paths.Lazy"), "");
}

// The engine's scene kinds through scripts: cameras, sound, particles, materials, triggers.
TEST_F(Binding, ScriptsProjectThroughCamerasAndUseParticlesAndMaterials) {
  StartScripts();
  EXPECT_EQ(Run("Scene.Projection"), "");
  EXPECT_EQ(Run("Scene.Particles"), "");
  EXPECT_EQ(Run("Scene.Materials"), "");
}

// The toolkit's static helpers on a live tree built by a script: children, widgets, activation,
// lookups, depths, layers, colliders, and the maths with screen and world points.
TEST_F(Binding, ScriptsUseTheToolkitHelpersAndUIMaths) {
  StartScripts();
  EXPECT_EQ(Run("UiTools.Tools"), "");
  EXPECT_EQ(Run("UiTools.Maths"), "");
}

TEST_F(Binding, AnAudioSourcePlaysOverTheFramesUntilItsClipEnds) {
  fs::create_directories(root / "app/Resources/Sound");
  std::ofstream(root / "app/Resources/Sound/Beep.wav", std::ios::binary)
      << engine::AudioClip::Create("Beep", 8000, 1, 8000)->EncodeWav();
  StartScripts();
  Frame();  // the clock's first reading
  ASSERT_EQ(Run("Scene.AudioStart"), "");
  std::vector<std::string> states;
  for (int i = 0; i < 8 && Run("Scene.AudioState").rfind("playing", 0) == 0; ++i) {
    Frame(0.25);
    rig.Pump();
    states.push_back(Run("Scene.AudioState"));
  }
  EXPECT_EQ(states, (std::vector<std::string>{"playing 0.25", "playing 0.50", "playing 0.75", "stopped 0.00"}));
}

TEST_F(Binding, ScriptHandlersHearTriggerContactsOfCollidersTheyMove) {
  StartScripts();
  ASSERT_EQ(Run("Scene.TriggerSetup"), "");
  RunFrame();
  EXPECT_EQ(Run("Scene.TriggerSeen"), "");
  Run("Scene.TriggerMove", {0.8});
  RunFrame();
  RunFrame();
  EXPECT_EQ(Run("Scene.TriggerSeen"), "enter pointer") << "once, however long they touch";
  Run("Scene.TriggerMove", {-3.0});
  RunFrame();
  EXPECT_EQ(Run("Scene.TriggerSeen"), "enter pointer, exit pointer");
}

}  // namespace
