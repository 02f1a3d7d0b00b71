// The host's methods bound in the compile-time form (Transform's sibling and point methods) as a
// script writer meets them in the running player: results, the texts of wrong calls and destroyed
// objects, and a hot fix injected into one of them reaching a reference taken before it.
#include <gtest/gtest.h>

#include "tests/support/PlayerRun.h"

namespace {

using testsupport::PlayerOutcome;

constexpr const char* kLeanMain = R"(
LuaAPI = LuaAPI or {}
local function try(f) local ok, e = pcall(f) return ok and "ok" or tostring(e) end
local frames = 0
function Main()
  local root = engine.GameObject.New("Root").transform
  local a = engine.GameObject.New("A").transform
  local b = engine.GameObject.New("B").transform
  a:SetParent(root)
  b:SetParent(root)
  b:SetAsFirstSibling()
  Logger.Log("[l] siblings " .. a:GetSiblingIndex() .. b:GetSiblingIndex() .. " " .. tostring(a:IsChildOf(root)))
  local index = a.GetSiblingIndex
  Logger.Log("[l] wrong kind " .. try(function() a:SetSiblingIndex("1") end))
  Logger.Log("[l] wrong count " .. try(function() a:SetSiblingIndex(0, 1) end))
  Logger.Log("[l] no object " .. try(function() return index(42) end))
  LuaBinding.InjectionStation.Inject(engine.Transform, "GetSiblingIndex", function(original, t) return original(t) + 100 end,
    LuaBinding.InjectionKind.Wrap)
  Logger.Log("[l] injected " .. index(a))
  LuaBinding.InjectionStation.Clear()
  Logger.Log("[l] cleared " .. index(a))
  engine.GameObject.DestroyImmediate(a.gameObject)
  Logger.Log("[l] destroyed " .. try(function() return index(a) end))
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 3 then Logger.Log("[l] frames go on") end
end
)";

TEST(LeanCallsRun, CompileTimeBoundMethodsKeepTheirChecksAndInjections) {
  testsupport::ScriptFolder folder{PC_PLAYER, "pc-lean"};
  folder.WriteMain(kLeanMain);
  PlayerOutcome r = folder.Run({"--seconds", "4"}, 40);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exit, 0) << r.output;
  EXPECT_EQ(r.Missing({
                "[l] siblings 10 true",
                "[l] wrong kind invalid arguments to method: engine.Transform.SetSiblingIndex",
                "[l] wrong count invalid arguments to method: engine.Transform.SetSiblingIndex",
                "[l] no object invalid arguments to method: engine.Transform.GetSiblingIndex",
                "[l] injected 101",
                "[l] cleared 1",
                "[l] destroyed attempt to use a destroyed Transform (Transform.GetSiblingIndex)",
                "[l] frames go on",
            }),
            "")
      << r.output;
}

}  // namespace
