// What a script writer sees of the native bridge: the real player on a small content folder with
// --native-events feeding native answers on given frames, the scripts registering for event
// names by their own ids through SDKMgr. The scripts start at about frame 75 (the splash holds
// two seconds); answers fed earlier wait in SDKMgr until the native module exists.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PlayerRun.h"

namespace {

using testsupport::PlayerOutcome;
using testsupport::ScriptFolder;

constexpr const char* kMain = R"(LuaAPI = LuaAPI or {}
LuaAPI.Native = LuaAPI.Native or {}
function Main()
  local mgr = SDKMgr.Instance
  mgr:RegisterOperateType("OnFBInit", "init-1")
  mgr:RegisterOperateType("OnFBLogin", "login-1")
  mgr:RegisterOperateType("OnFBLogin", "login-2")
  mgr:RegisterOperateType("OnDialogPress", "dialog-1")
  mgr:RegisterOperateType("OnPickContact", "contact-1")
  mgr:RegisterOperateType("OnAppleLogin", "apple-1")
  mgr:RegisterOperateType("Gone", "gone-1")
  mgr:RemoveOperateType("Gone", "gone-1")
  NativeUtils.CallBackToLua({Method = "OnDialogPress", res = true})
  NativeToolkit.ShowConfirm("Leave the table?", "Your seat is kept", "", "Yes", "No")
  Logger.Log("[n] system " .. tostring(NativeUtils.GetSystemInfo():find(" ") == nil))
  Logger.Log("[n] installed " .. tostring(SDKUtils.IsInstalled("com.example.none")))
  Logger.Log("[n] channel " .. tostring(SDKUtils.InitSDK("{}")))
  AppleToolkit.Login()
end
function LuaAPI.Native.OnNotify(id, args)
  Logger.Log("[n] " .. tostring(id) .. " " .. tostring(args.Length) .. " " .. tostring(args[0]))
end
function LuaAPI.GameUpdate() end
)";

TEST(NativeScripts, RegisteredIdsHearNativeAnswersFedOnTheirFrames) {
  ScriptFolder folder{PC_PLAYER, "pc-native"};
  folder.WriteMain(kMain);
  std::string feed = folder.Write("feed.jsonl",
                                   "# native answers for this run\n"
                                   R"({"frame": 80, "message": {"Method": "OnFBLogin", "info": "{\"user_id\":\"7\"}"}})"
                                   "\n"
                                   R"({"frame": 95, "object": "NativeToolkit", "method": "OnPickContactFinished", "arg": "{\"name\":\"Ann\"}"})"
                                   "\n"
                                   R"({"frame": 100, "message": {"Method": "Gone"}})"
                                   "\n");
  PlayerOutcome r = folder.Run(
      {"--seconds", "4.5", "--native-events", feed, "--auto-dialog", "confirm", "--open-urls", "record"}, 60);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exit, 0) << r.output;
  // The social SDK's init answer came at host start, before the scripts ran: it waited for them.
  EXPECT_TRUE(r.Has(R"([n] init-1 1 {"Method":"OnFBInit"})")) << r.output;
  EXPECT_TRUE(r.Has(R"([n] dialog-1 1 {"Method":"OnDialogPress","res":true})")) << r.output;
  EXPECT_TRUE(r.Has(R"([n] login-1 1 {"Method":"OnFBLogin","info":"{\"user_id\":\"7\"}"})")) << r.output;
  EXPECT_TRUE(r.Has(R"([n] login-2 1 {"Method":"OnFBLogin","info":"{\"user_id\":\"7\"}"})")) << r.output;
  EXPECT_LT(r.output.find("[n] login-1"), r.output.find("[n] login-2")) << "registration order";
  EXPECT_TRUE(r.Has(R"([n] contact-1 1 {"Method":"OnPickContact","name":"Ann","number":"","email":""})")) << r.output;
  EXPECT_FALSE(r.Has("[n] gone-1")) << r.output;
  EXPECT_TRUE(r.Has("[n] system true")) << r.output;
  EXPECT_TRUE(r.Has("[n] installed false")) << r.output;
  EXPECT_TRUE(r.Has("[n] channel -1")) << "the desktop has no channel SDK object\n" << r.output;
  EXPECT_TRUE(r.Has("[n] apple-1 1 ")) << r.output;
  EXPECT_TRUE(r.Has(R"(\"error\":\"Sign in with Apple is not available on this platform\")")) << r.output;
  EXPECT_FALSE(r.Has("invalid arguments")) << r.output;
  // The native confirm dialog, answered as --auto-dialog says: one press from the script's call,
  // and the one the script raised itself.
  EXPECT_EQ(r.Count(R"([n] dialog-1 1 {"Method":"OnDialogPress","res":true})"), 2) << r.output;
}

TEST(NativeScripts, ABadFeedStopsThePlayerWithOneLine) {
  ScriptFolder folder{PC_PLAYER, "pc-native-bad"};
  folder.WriteMain(kMain);
  std::string feed = folder.Write("feed.jsonl", "{\"frame\": 1}\n");
  PlayerOutcome r = folder.Run({"--frames", "5", "--native-events", feed}, 30);
  EXPECT_EQ(r.exit, 2) << r.output;
  EXPECT_TRUE(r.Has("--native-events: " + feed + ": line 1: give either")) << r.output;
}

}  // namespace
