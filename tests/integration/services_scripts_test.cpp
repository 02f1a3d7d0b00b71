// The outside services as a script writer reaches them: the real player on a small content folder,
// an in-process server standing in for the operator's collector and web files.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/HttpServer.h"
#include "tests/support/PlayerRun.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::PlayerOutcome;

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

TEST(ServicesScripts, ACollectorEventAWebTextAndALogFileFromAScript) {
  testsupport::HttpServer server;
  std::mutex mu;
  std::vector<std::string> posts;
  server.server().Post("/c/glean", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mu);
    posts.push_back(req.body);  // the server library inflates the gzip body
    res.set_content("ok", "text/plain");
  });
  server.server().Get("/note", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("welcome back", "text/plain");
  });
  ASSERT_TRUE(server.Start());
  testsupport::TempDir content("pc-services-content"), data("pc-services-data"), logs("pc-services-logs");
  content.Write("Main.lua", Replace(Replace(R"(LuaAPI = LuaAPI or {}
function Main()
  local tool = SolwenDataTool.GetInstance()
  tool:SetPostUrlSuffix("BASE/c")
  tool:InitializePlayerInfo("42", "Bo")
  tool:SendData("open", '{"screen":"lobby"}', "1", true)
  WWWFileUtil.DownloadText("BASE/note")
  GameLogUtil.RootPath = "LOGS/"
  GameLogUtil.Write("game.log", "hello")
  print("[t] log length " .. GameLogUtil.GetFileLength("game.log") .. " can log " .. tostring(ADLocalLog.IsCanLog()))
  print("[t] result codes " .. WWWFileUtil.WWWRequestResult.Success .. " " .. WWWFileUtil.WWWRequestResult.Error)
end
function LuaAPI.OnTextDownload(url, result, text) print("[t] text " .. tostring(result) .. " " .. text) end
function LuaAPI.GameUpdate() end
)", "BASE", server.Url("")), "LOGS", logs.path()));
  PlayerOutcome r = testsupport::RunPlayer(PC_PLAYER, {content.path(), "--data", data.path(), "--seconds", "4"}, 34);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(r.Has("[t] log length 6 can log true")) << r.output;
  EXPECT_TRUE(r.Has("[t] result codes 2 3")) << r.output;
  EXPECT_TRUE(r.Has("[t] text 2 welcome back")) << r.output;
  EXPECT_EQ(testsupport::ReadFile(logs / "game.log"), "hello\n");
  std::lock_guard<std::mutex> lock(mu);
  ASSERT_EQ(posts.size(), 1u) << r.output;
  EXPECT_EQ(posts[0].rfind("lt=open`dt=", 0), 0u) << posts[0];
  EXPECT_NE(posts[0].find("`uid=42`name=Bo`channel="), std::string::npos) << posts[0];
  EXPECT_NE(posts[0].find("`screen=lobby`val=1"), std::string::npos) << posts[0];
}

}  // namespace
