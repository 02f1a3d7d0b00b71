// lua-protobuf's own suite (data/test.lua with luaunit and serpent, as shipped) in the script
// host's interpreter: engine::lua::State with the native libraries, as the player opens them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lua/BaseScripts.h"
#include "engine/lua/ScriptError.h"
#include "engine/lua/State.h"
#include "tests/support/TempDir.h"

namespace {

std::string ReadData(const std::string& name) {
  std::ifstream in(std::string(PB_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every luaunit test function of the suite passes; the report names each one that does not.
TEST(LuaProtobufSuite, EveryTestFunctionPassesInTheScriptHost) {
  namespace fs = std::filesystem;
  testsupport::TempDir dir("pc-pb-suite");
  // The suite writes its scratch files (and the report) into the working folder.
  const fs::path before = fs::current_path();
  fs::current_path(dir / "");
  struct Restore {
    fs::path to;
    ~Restore() { fs::current_path(to); }
  } restore{before};

  engine::lua::State s;
  s.SetLoader([](const std::string& name) -> std::optional<engine::lua::State::Chunk> {
    std::string base = std::string(engine::lua::BaseScripts::kDirectory) + "/" + name + ".lua";
    if (const std::string* text = engine::lua::BaseScripts::Find(base)) return engine::lua::State::Chunk{*text, "@" + base};
    if (name == "luaunit" || name == "serpent") return engine::lua::State::Chunk{ReadData(name + ".lua"), "@" + name + ".lua"};
    return std::nullopt;
  });
  s.Start();
  lua_State* L = s.L();
  // The suite's command line: a junit report; arg[-1] is the interpreter its pb.io test starts.
  lua_newtable(L);
  lua_pushstring(L, PB_SCRIPT_RUNNER);
  lua_rawseti(L, -2, -1);
  lua_pushstring(L, "test.lua");
  lua_rawseti(L, -2, 0);
  const char* options[] = {"-o", "junit", "-n", "report.xml"};
  for (int i = 0; i < 4; ++i) {
    lua_pushstring(L, options[i]);
    lua_rawseti(L, -2, i + 1);
  }
  lua_setglobal(L, "arg");
  // It ends with os.exit(failures): the count is kept and the script stops there.
  s.DoString(R"(
    suite_exit = nil
    os.exit = function(code) suite_exit = code; error("suite finished", 0) end
  )");
  try {
    s.DoString(ReadData("test.lua"), "@test.lua");
  } catch (const engine::lua::ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("suite finished"), std::string::npos) << e.what();
  }

  const std::string report = testsupport::ReadFile(dir / "report.xml");
  std::vector<std::string> passed, failed;
  const std::regex testcase(R"re(<testcase classname="([^"]*)"\s+name="([^"]*)"[^>]*?(/>|>))re");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), testcase); it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[2];
    bool closed = (*it)[3] == "/>";
    size_t end = report.find("</testcase>", it->position());
    bool bad = !closed && end != std::string::npos &&
               report.substr(it->position(), end - it->position()).find("<failure") != std::string::npos;
    bad = bad || (!closed && end != std::string::npos &&
                  report.substr(it->position(), end - it->position()).find("<error") != std::string::npos);
    (bad ? failed : passed).push_back(name);
  }
  for (const char* name : {"test_io", "test_depend", "test_extend", "test_type", "test_default", "test_enum",
                           "test_packed", "test_map", "test_oneof", "test_conv", "test_buffer", "test_slice",
                           "test_typefmt", "test_load", "test_hook", "test_encode_hook", "test_unsafe", "test_order",
                           "test_pack_unpack", "test_extend_pack"})
    EXPECT_TRUE(std::find_if(passed.begin(), passed.end(), [&](const std::string& p) { return p.find(name) == 0; }) !=
                passed.end())
        << name << " did not pass; passed: " << ::testing::PrintToString(passed);
  EXPECT_TRUE(failed.empty()) << ::testing::PrintToString(failed) << "\n" << report;
  lua_getglobal(L, "suite_exit");
  EXPECT_EQ(lua_tointeger(L, -1), 0) << "the suite's failure count";
  EXPECT_TRUE(lua_isnumber(L, -1)) << "the suite did not finish";
  lua_pop(L, 1);
}

}  // namespace
