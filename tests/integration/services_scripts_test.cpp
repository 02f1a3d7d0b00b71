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

// Both tests write a Main.lua into a temporary content folder, run the player on it for four
// seconds and judge the printed lines. The first also starts an in-process server whose address is
// pasted into the script, so the server has to be up before the script text is made. After the run
// it reads the posted bodies and the log file the script wrote. The second needs no server: it
// checks the link data, the refusal of incomplete input and the order of the script's answers.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement that contains the searched word
  // is not replaced again. The searched text must not be empty: it would match at each new
  // position and the loop would not end.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

TEST(ServicesScripts, ACollectorEventAWebTextAndALogFileFromAScript) {
  testsupport::HttpServer server;
  std::mutex mu;
  std::vector<std::string> posts;
  server.server().Post("/c/glean", [&](const httplib::Request& req, httplib::Response& res) {
    // The handler runs on a thread of the server library while the test's thread waits for the
    // player, so both sides take the lock to touch the list.
    std::lock_guard<std::mutex> lock(mu);
    posts.push_back(req.body);  // the server library inflates the gzip body
    res.set_content("ok", "text/plain");
  });
  server.server().Get("/note", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("welcome back", "text/plain");
  });
  ASSERT_TRUE(server.Start());
  testsupport::TempDir content("pc-services-content"), data("pc-services-data"), logs("pc-services-logs");
  // The script names "BASE/c" as its suffix while the handler listens on "/c/glean": the last path
  // part is added by the player.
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
  // "hello" is five characters and the written line break makes six, so the length asked for right
  // after the write already counts it.
  EXPECT_TRUE(r.Has("[t] log length 6 can log true")) << r.output;
  EXPECT_TRUE(r.Has("[t] result codes 2 3")) << r.output;
  // The 2 is the Success code printed by the line checked above.
  EXPECT_TRUE(r.Has("[t] text 2 welcome back")) << r.output;
  EXPECT_EQ(testsupport::ReadFile(logs / "game.log"), "hello\n");
  std::lock_guard<std::mutex> lock(mu);
  // This one stops the test on failure, because the checks below index the first post.
  ASSERT_EQ(posts.size(), 1u) << r.output;
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test.
  EXPECT_EQ(posts[0].rfind("lt=open`dt=", 0), 0u) << posts[0];
  EXPECT_NE(posts[0].find("`uid=42`name=Bo`channel="), std::string::npos) << posts[0];
  // The event's JSON is flattened into the same name=value list: {"screen":"lobby"} becomes
  // screen=lobby, and the separate argument "1" becomes val=1.
  EXPECT_NE(posts[0].find("`screen=lobby`val=1"), std::string::npos) << posts[0];
}

// A short link asked for by a script comes back as the native event the script registered for,
// one frame or more later, through the native module's one entry point.
TEST(ServicesScripts, AShortLinkReachesTheIdRegisteredForOnCreateDeepLink) {
  testsupport::TempDir content("pc-links-content"), data("pc-links-data");
  content.Write("Main.lua", R"(LuaAPI = LuaAPI or {}
LuaAPI.Native = LuaAPI.Native or {}
function Main()
  SDKMgr.Instance:RegisterOperateType("OnCreateDeepLink", "link-1")
  local links = FirebaseUtils.Instance
  local d = links:CreateDynamicLinkComponents('{"url":"https://game.example/i","DomainUriPrefix":"https://go.example","AndroidMinimumVersion":"3","Title":"T","Description":"D"}')
  print("[t] description " .. d["link"] .. " " .. d["android.minimumVersion"])
  local ok, err = pcall(function() links:CreateDynamicLinkComponents('{"url":"x"}') end)
  print("[t] incomplete " .. tostring(ok) .. " " .. tostring(tostring(err):find("DomainUriPrefix") ~= nil))
  links:CreateAndDisplayShortLinkAsync('{"url":"https://game.example/i","DomainUriPrefix":"https://go.example","AndroidMinimumVersion":"0","Title":"T","Description":"D"}')
  print("[t] asked")
end
function LuaAPI.Native.OnNotify(id, args)
  print("[t] heard " .. tostring(id) .. " " .. tostring(args.Length) .. " " .. tostring(args[0]))
end
function LuaAPI.GameUpdate() end
)");
  PlayerOutcome r = testsupport::RunPlayer(PC_PLAYER, {content.path(), "--data", data.path(), "--seconds", "4"}, 34);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(r.Has("[t] description https://game.example/i 3")) << r.output;
  // Input with just a url raises a script error that pcall catches, and the error text names the
  // absent DomainUriPrefix.
  EXPECT_TRUE(r.Has("[t] incomplete false true")) << r.output;
  // One argument arrives, a JSON text. The link is compared up to its host, which leaves its
  // ending free; the next check covers the closing error field.
  EXPECT_TRUE(r.Has(R"([t] heard link-1 1 {"Method":"OnCreateDeepLink","url":"https://go.example/)")) << r.output;
  EXPECT_TRUE(r.Has(R"(","error":0})")) << r.output;
  EXPECT_EQ(r.Count("[t] heard link-1"), 1) << r.output;
  // "asked" is printed once the call has returned, so this order shows that the answer is not
  // delivered inside the call. A missing answer would also pass here, as its position would be the
  // largest value; the checks above rule that out.
  EXPECT_LT(r.output.find("[t] asked"), r.output.find("[t] heard link-1")) << r.output;
}

}  // namespace
