// The script host as the run state holds it, over a content folder with the Lua suites of this
// folder: the Lua module, a registry holding it, and the net module on top.
#pragma once
#include <any>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/net/TcpClient.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "client/scripthost/LuaModule.h"
#include "client/scripthost/NetModule.h"
#include "tests/support/OneModuleRegistry.h"
#include "tests/support/TempDir.h"

namespace bindingtest {

inline std::string ReadSuite(const std::string& name) {
  std::ifstream in(std::string(PC_SOURCE_DIR) + "/tests/binding/lua/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ScriptRig {
  // Brings the script host up; false when Main.lua did not start.
  bool Start() {
    for (const char* name : {"Check.lua", "Members.lua", "Paths.lua", "Scene.lua", "Library.lua", "UiTools.lua",
                             "Hooks.lua"})
      scripts.Write(std::string("Assets/Scripts_lua/") + name, ReadSuite(name));
    scripts.Write("Assets/Scripts_lua/Main.lua", R"lua(
      LuaAPI = { Tcp = {}, Http = {}, Native = {}, UI = {} }
      netEvents = {}
      function LuaAPI.Tcp.OnSocket(id, code, text) netEvents[#netEvents + 1] = id .. ' ' .. tostring(text) end
      function LuaAPI.Tcp.OnStart() end
      function LuaAPI.Http.OnNotify() end
      function LuaAPI.GameUpdate() end
      Members = require 'Members'
      Paths = require 'Paths'
      Scene = require 'Scene'
      Library = require 'Library'
      UiTools = require 'UiTools'
      Hooks = require 'Hooks'
      function NetEvents() return table.concat(netEvents, '; ') end
      function Main() end
    )lua");
    module = std::make_unique<LuaModule>(std::make_shared<ContentFolderScripts>(scripts.path()));
    if (!module->Initialize(nullptr)) return false;
    registry = std::make_unique<testsupport::OneModuleRegistry>(module.get());
    return net.Initialize(registry.get());
  }
  void Stop() {
    net.OnRelease();
    if (module) module->OnRelease();
    module.reset();
  }
  // Calls a script function and gives its first result as text.
  std::string Run(const std::string& fn, const std::vector<std::any>& args = {}) {
    auto r = module->CallFunction(fn, args);
    return r.empty() ? "" : r[0].string();
  }
  // The host's per-frame steps after the world's frame: modules, the TCP pump, the HTTP pump.
  void Pump() {
    module->OnUpdate(1.0f / 30, 1.0f / 30);
    net.OnUpdate(1.0f / 30, 1.0f / 30);
    Brennic::TCP::TcpClient::getInstance().TickClient();
    Brennic::Net::KelvoraHttpClient::getInstance()->releaseMessage();
  }

  testsupport::TempDir scripts{"pc-binding"};
  std::unique_ptr<LuaModule> module;
  std::unique_ptr<testsupport::OneModuleRegistry> registry;  // the run state's, holding just the Lua module
  NetModule net;
};

}  // namespace bindingtest
