// The binding as a script writer meets it in the running player: the host's own classes, their
// inherited members, properties read and written, objects handed back (the same object is the
// same value), and the errors a wrong call, a missing member and a destroyed object raise.
#include <gtest/gtest.h>

#include "tests/support/PlayerRun.h"

namespace {

using testsupport::PlayerOutcome;

constexpr const char* kBindingMain = R"(
LuaAPI = LuaAPI or {}
local function try(f) local ok, e = pcall(f) return ok and "ok" or tostring(e) end
local frames, label = 0, nil
function Main()
  local go = engine.GameObject.New("Bound")
  label = go:AddComponent("UILabel")
  label.text = "first"
  label.text = label.text .. " second"
  Logger.Log("[b] text " .. label.text)
  Logger.Log("[b] inherited " .. tostring(label.gameObject == go) .. " " .. label.gameObject.name)
  Logger.Log("[b] same object " .. tostring(rawequal(label.gameObject, label.gameObject)))
  Logger.Log("[b] object method " .. tostring(label:GetType() ~= nil))
  Logger.Log("[b] missing " .. try(function() return label.noSuchMember end))
  Logger.Log("[b] wrong arguments " .. try(function() return go:AddComponent(12, 13, 14) end))
  Logger.Log("[b] wrong value " .. try(function() label.text = {} end))
  engine.GameObject.DestroyImmediate(go)
  Logger.Log("[b] destroyed " .. try(function() return label.text end))
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 3 then Logger.Log("[b] frames go on") end
end
)";

TEST(BindingRun, HostClassesTheirMembersAndTheirErrorsReachScripts) {
  testsupport::ScriptFolder folder{PC_PLAYER, "pc-binding"};
  folder.WriteMain(kBindingMain);
  PlayerOutcome r = folder.Run({"--seconds", "4"}, 40);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exit, 0) << r.output;
  EXPECT_EQ(r.Missing({
                "[b] text first second",
                "[b] inherited true Bound",
                "[b] same object true",
                "[b] object method true",
                "[b] missing field or property 'noSuchMember' does not exist in UILabel",
                "[b] wrong arguments invalid arguments to method: engine.GameObject.AddComponent",
                "[b] wrong value invalid value for property: UILabel.text",
                "[b] destroyed attempt to use a destroyed UILabel (UILabel.text)",
                "[b] frames go on",
            }),
            "")
      << r.output;
}

}  // namespace
