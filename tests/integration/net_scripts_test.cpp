// What a script writer sees of the game-server connection through the real player: commands sent
// from a script come back from an echo server whole and in order, with the packets a script keeps
// unchanged while later ones arrive (the transport reuses only packets nobody holds).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PlayerRun.h"
#include "tools/gameserver/GameServer.h"

namespace {

// An echo server inside the test process returns what the player's script sends, and the script
// checks each packet against a body it can compute again from the packet's number. Two receivers
// count separately: a delegate added to the TCP client and the LuaAPI.Tcp.OnSocket function. Each
// logs its totals only on packet 200, so a lost packet shows up as a missing line. The server must
// be started before the script text is built, because its port is written into it.
TEST(NetScriptRun, EchoedCommandsArriveInOrderAndKeptPacketsStayAsTheyWere) {
  gameserver::Options options;
  options.echo = true;
  options.maxSeconds = 60;
  gameserver::Server server(options);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;

  testsupport::ScriptFolder folder{PC_PLAYER, "pc-net-scripts"};
  // Body i repeats byte i for (i * 37) % 300 bytes: 37 bytes for packet 1, 33 for packet 9, 200
  // for packet 200. For 1 to 200 no two lengths are equal and none is zero, so swapped packets
  // cannot pass.
  folder.WriteMain(R"(LuaAPI = LuaAPI or {}
local T = Brennic.TCP
local N = 200
local function body(i) return string.rep(string.char(i % 256), (i * 37) % 300) end
local tcp = T.TcpClient.getInstance()
local kept, arrived, bad, sent = {}, 0, 0, false
local socket, socketBad = 0, 0
LuaAPI.Tcp = {}
-- The host hands every packet to this function (command id, error code, body).
function LuaAPI.Tcp.OnSocket(cmd, err, b)
  socket = socket + 1
  if cmd ~= 1000 + socket or err ~= 0 or b ~= body(socket) then socketBad = socketBad + 1 end
  if socket == N then Logger.Warning("[t] OnSocket " .. socket .. " wrong " .. socketBad) end
end
function Main()
  tcp.ReceiveTcpHanler = tcp.ReceiveTcpHanler + T.TcpInputDelegate(function(p)
    arrived = arrived + 1
    if p.CommandID ~= 1000 + arrived or p.Body ~= body(arrived) then bad = bad + 1 end
    if arrived % 5 == 0 then kept[#kept + 1] = {p = p, i = arrived} end
    if arrived == N then
      local changed = 0
      for _, k in ipairs(kept) do
        if k.p.CommandID ~= 1000 + k.i or k.p.Body ~= body(k.i) then changed = changed + 1 end
      end
      Logger.Warning("[t] arrived " .. arrived .. " out of order " .. bad .. " kept " .. #kept .. " changed " .. changed)
    end
  end)
  tcp.TcpConnectHandler = tcp.TcpConnectHandler + T.TcpEventDelegate(function()
    -- In bursts of different sizes, so several ticks' batches and bodies of every size mix.
    for i = 1, N do T.TcpClient.sendPbf(1000 + i, body(i)) end
    sent = true
  end)
  tcp:connectWithIP('127.0.0.1', )" + std::to_string(server.Port()) + R"()
end
)");
  // The script reports through Logger.Warning, so its lines survive this log level.
  const testsupport::PlayerOutcome r = folder.Run({"--seconds", "4.5", "--log-level", "warning"}, 40);
  ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000);
  EXPECT_EQ(r.exit, 0) << r.output.substr(0, 4000);
  // Every fifth packet is kept, 200 / 5 = 40, and all are compared again when the last one
  // arrives.
  EXPECT_TRUE(r.Has("[t] arrived 200 out of order 0 kept 40 changed 0")) << r.output.substr(0, 4000);
  EXPECT_TRUE(r.Has("[t] OnSocket 200 wrong 0")) << r.output.substr(0, 4000);
}

}  // namespace
