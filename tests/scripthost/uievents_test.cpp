// UI events through the real script host: bindings made by scripts with UITools.AddEvtArg reach
// "LuaAPI.UI.OnEvent" when the toolkit raises them (pointer input injected), gestures reach
// "LuaAPI.UI.OnNotify", and nothing reaches the scripts once the module is released.
#include <gtest/gtest.h>

#include <any>
#include <string>

#include "ScriptHostFixture.h"
#include "client/ui/GuestureCheck.h"
#include "client/ui/UIEventHandle.h"
#include "client/ui/UITools.h"
#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Root.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UI.h"

namespace {

using engine::GameObject;

// Script functions that the cases call by name through the module. Rebind returns the id only when
// the second binding got the same one as the first, and -1 otherwise. Tools gathers its results in
// one line, separated by spaces, so a single string comparison checks them all.
constexpr const char* kBindings = R"lua(
function BindClick(go) return UITools.AddEvtArg(go, 7, "onClick") end
function BindPress(root) return UITools.AddEvtArg(root, "Panel/Buy", "tag", "onPress") end
function BindMissing(root) return UITools.AddEvtArg(root, "Panel/Nope", 1, "onClick") end
function Unbind(id) UITools.DelEvtArg(id) end
function Watch()
  local g = GuestureCheckSingleton.Instance
  g:Initialize()
  return GuestureCheckSingleton.IsValid
end
function Rebind(go)
  local a = UITools.AddEvtArg(go, 1, "onClick")
  UITools.DelEvtArg(a)
  local b = UITools.AddEvtArg(go, 2, "onClick")
  return a == b and b or -1
end
function DestroyBound(go) engine.GameObject.DestroyImmediate(go) end
function Tools(root)
  local out = {}
  local function add(v) out[#out + 1] = tostring(v) end
  add(UITools.GetGameObject("Panel/Buy", root).name)
  add(UITools.GetGameObject("", root) == root)
  add(UITools.GetGameObject("Panel//Buy", root))
  local p = UITools.GetGameObject("Panel", root):AddComponent("UIPanel")
  p.depth = 3
  add(UITools.ChangePanelDepth(root, 10))
  add(UITools.ChangePanelRenderQueue(root, 7))
  add(UITools.ChangePanelRenderQueue(root, 2))
  local w = UITools.GetGameObject("Panel/Buy", root):GetComponent("UIWidget")
  w.color = engine.Color.New(0.5, 0.5, 0.5, 0.5)
  UITools.SetRootDark(root)
  add(string.format("%.3f", w.color.r))
  UITools.SetRootNormal(root)
  add(string.format("%.3f %.3f", w.color.r, w.color.a))
  add(UITools.IsNullOrWhiteSpace(nil) and UITools.IsNullOrWhiteSpace(" \t") and not UITools.IsNullOrWhiteSpace(" x"))
  return table.concat(out, " ")
end
function PlaceNil() UITools.SetPosition2(nil, 1, 2) end
function Place(go) UITools.SetScale2(go, 3, 4) return go.transform.localScale.z end
)lua";

class UiEventsThroughScripts : public scripthosttest::ScriptHostTest {
 protected:
  // The input and camera state is static and outlives a case, so it is reset before the scene is
  // built. The screen is fixed at 1280 x 720 because Tap aims at its middle, where the 100 x 100
  // Buy sprite sits.
  void SetUp() override {
    ScriptHostTest::SetUp();
    engine::Input::Reset();
    engine::ui::Camera::ResetState();
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    engine::ui::RegisterComponents();
    root = GameObject::Create("UI Root");
    root->AddComponent<engine::ui::Root>();
    GameObject::Create("Camera", root->transform())->AddComponent<engine::ui::Camera>();
    GameObject* panel = GameObject::Create("Panel", root->transform());
    buy = GameObject::Create("Buy", panel->transform());
    auto* s = buy->AddComponent<engine::ui::Sprite>();
    s->SetDimensions(100, 100);
    s->raycastTarget = true;
  }
  // The binding map is static as well; without the clear, a binding left by one case would still
  // be listed in the next.
  void TearDown() override {
    ScriptHostTest::TearDown();
    UITools::UIEventHandleMap.clear();
    engine::Input::Reset();
    engine::ui::Camera::ResetState();
  }
  void Frame() {
    clock->Advance(1.0 / 30);
    engine::Player::RunFrame();
  }
  // Press and release are both injected before the frame runs, so that single frame delivers the
  // whole tap: press true, press false, then click.
  void Tap() {
    engine::Input::PointerDown({640, 360}, 0);
    engine::Input::PointerUp({640, 360}, 0);
    Frame();
  }
  // Gives -1 when the script function returns nothing, which stays distinct from the 0 that
  // AddEvtArg returns for a path it cannot find.
  int Call(const char* fn, GameObject* arg) {
    auto r = module->CallFunction(fn, {std::any(arg)});
    return r.empty() ? -1 : static_cast<int>(r[0].number());
  }
  GameObject* root = nullptr;
  GameObject* buy = nullptr;
};

TEST_F(UiEventsThroughScripts, ABindingMadeByAScriptReceivesItsEventsUntilItIsUndone) {
  Start(kBindings);
  int click = Call("BindClick", buy);
  int press = Call("BindPress", root);
  ASSERT_GT(click, 0);
  ASSERT_GT(press, 0);
  EXPECT_NE(click, press);
  Frame();
  Tap();
  std::string c = std::to_string(click), p = std::to_string(press);
  // Both press events come before the click although the click was bound first: the order follows
  // the input, not the bindings. The press was bound from the root by path, yet the object
  // reported is Buy.
  EXPECT_EQ(Calls(), "UIEvent " + p + " <GameObject: Buy> true; UIEvent " + p + " <GameObject: Buy> false; UIEvent " + c +
                         " <GameObject: Buy>");
  // Both bindings sit on the same object, so this also shows that undoing one leaves the other
  // working.
  module->CallFunction("Unbind", {std::any(click)});
  Tap();
  EXPECT_EQ(Calls(), "UIEvent " + p + " <GameObject: Buy> true; UIEvent " + p + " <GameObject: Buy> false");
  EXPECT_EQ(Call("BindMissing", root), 0);
}

TEST_F(UiEventsThroughScripts, GesturesReachOnNotifyAndNothingReachesScriptsAfterRelease) {
  Start(kBindings);
  auto r = module->CallFunction("Watch", {});
  ASSERT_FALSE(r.empty());
  EXPECT_TRUE(r[0].boolean());
  Call("BindClick", buy);
  Frame();
  Tap();
  std::string calls = Calls();
  // Searched for rather than compared whole, because the click binding records its own UIEvent in
  // the same text.
  EXPECT_NE(calls.find("UINotify GuestureEvent.OnPress true <GameObject: Buy>"), std::string::npos) << calls;
  EXPECT_NE(calls.find("UINotify GuestureEvent.OnPress false <GameObject: Buy>"), std::string::npos) << calls;

  module->OnRelease();
  // These handlers are static and outlive the module, so release has to unhook them; a handler
  // left behind would call into a module that is gone. The last tap still raises the events, with
  // no one listening.
  EXPECT_TRUE(UIEventHandle::objectHandle.Empty());
  EXPECT_TRUE(UIEventHandle::object2Handle.Empty());
  EXPECT_TRUE(UIEventHandle::objectVector2Handle.Empty());
  EXPECT_TRUE(GuestureCheck::pressNotify.Empty());
  EXPECT_TRUE(GuestureCheck::dragNotify.Empty());
  EXPECT_NO_THROW(Tap());
}

TEST_F(UiEventsThroughScripts, ARebindKeepsItsIdAndDestroyingTheObjectEndsItsBindings) {
  Start(kBindings);
  int id = Call("Rebind", buy);
  // Rebind gives -1 if the ids differ, so a positive value proves that the id was reused.
  ASSERT_GT(id, 0) << "the re-bind took the handle that was let go";
  EXPECT_EQ(UITools::UIEventHandleMap.count(id), 1u);
  module->CallFunction("DestroyBound", {std::any(buy)});
  // Checked before any frame runs: the immediate destroy has to remove the map entry itself. The
  // tap afterwards then finds nothing to report.
  EXPECT_EQ(UITools::UIEventHandleMap.count(id), 0u);
  Frame();
  Tap();
  EXPECT_EQ(Calls(), "");
}

TEST_F(UiEventsThroughScripts, ScriptsLookUpPathsChangePanelsAndTint) {
  Start(kBindings);
  auto r = module->CallFunction("Tools", {std::any(root)});
  ASSERT_FALSE(r.empty());
  // In order: the name found by path, the empty path giving the root itself, the doubled slash
  // finding nothing, panel depth 3 + 10 = 13, the two render queue results, red darkened from 0.5
  // to 0.300, red and alpha back at 0.5, and the blank text checks.
  EXPECT_EQ(r[0].string(), "Buy true nil 13 0 2 0.300 0.500 0.500 true");
}

TEST_F(UiEventsThroughScripts, ATransformSetterGivenNilIsAScriptError) {
  Start(kBindings);
  EXPECT_THROW(module->CallFunction("PlaceNil", {}), engine::lua::ScriptError);
  // The setter takes only x and y, so z keeps its 1.
  EXPECT_EQ(Call("Place", buy), 1);
}

}  // namespace
