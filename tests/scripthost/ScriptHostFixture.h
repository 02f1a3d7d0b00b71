// A content folder with scripts and a Lua module over it, on an empty world with a manual clock.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/scripthost/LuaModule.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/services/Services.h"
#include "tests/support/TempDir.h"

namespace scripthosttest {

// Scripts every test's Main.lua starts with: LuaAPI and a call journal the tests read.
inline constexpr const char* kPrelude = R"lua(
calls = {}
local function record(name, ...)
  local parts = {name}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[#parts + 1] = type(v) == 'userdata' and ('<' .. tostring(v) .. '>') or tostring(v)
  end
  calls[#calls + 1] = table.concat(parts, ' ')
end
LuaAPI = { Tcp = {}, Http = {}, Native = {}, UI = {} }
function LuaAPI.Tcp.OnSocket(...) record('OnSocket', ...) end
function LuaAPI.Tcp.OnStart(...) record('OnStart', ...) end
function LuaAPI.Http.OnNotify(...) record('Http', ...) end
function LuaAPI.Native.OnNotify(id, args) record('Native', id, args.Length, args.Length > 0 and args[0] or nil) end
function LuaAPI.UI.OnEvent(...) record('UIEvent', ...) end
function LuaAPI.UI.OnNotify(...) record('UINotify', ...) end
function LuaAPI.VexmoorGameObjectNotify(...) record('Bridge', ...) end
function LuaAPI.GameUpdate(dt, ut) record('Update', dt, ut) end
function Main() record('Main') end
function TakeCalls() local c = table.concat(calls, '; ') calls = {} return c end
)lua";

class ScriptHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
    engine::services::ServiceJournal::Clear();
  }
  void TearDown() override {
    if (module) module->OnRelease();
    module.reset();
    engine::Player::ResetWorld();
  }
  // Writes Main.lua (the prelude plus `extra`) and brings the module up.
  void Start(const std::string& extra = "") {
    content.Write("Assets/Scripts_lua/Main.lua", std::string(kPrelude) + extra);
    module = std::make_unique<LuaModule>(std::make_shared<ContentFolderScripts>(content.path()));
    ASSERT_TRUE(module->Initialize(nullptr));
    startCalls = Calls();
  }
  std::string Calls() {
    auto r = module->CallFunction("TakeCalls", {});
    return r.empty() ? "" : r[0].string();
  }

  testsupport::TempDir content{"pc-scripthost"};
  std::shared_ptr<engine::ManualClock> clock;
  std::unique_ptr<LuaModule> module;
  std::string startCalls;  // what the scripts heard while starting
};

}  // namespace scripthosttest
