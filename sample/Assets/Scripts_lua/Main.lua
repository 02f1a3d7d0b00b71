-- The sample game. The shell runs this file, calls Main once, and from then on calls the LuaAPI
-- functions below: every frame, for every packet and host event, for HTTP answers and for native,
-- UI and asset notices.
local Log = require "Game.Log"
local Config = require "Game.Config"
local Proto = require "Game.Proto"
local Lobby = require "Game.Lobby"
local Net = require "Game.Net"
local Notice = require "Game.Notice"
local Slots = require "Game.Slots"

LuaAPI = LuaAPI or {}
LuaAPI.Tcp = LuaAPI.Tcp or {}
LuaAPI.Http = LuaAPI.Http or {}
LuaAPI.Native = LuaAPI.Native or {}
LuaAPI.UI = LuaAPI.UI or {}

-- Host events that arrive through LuaAPI.Tcp.OnSocket beside the packets.
local HOST_EVENTS = {
  [60002] = "connection lost",
  [60003] = "app resumed",
  [60004] = "app paused",
  [60005] = "http failed",
  [60006] = "network detection",
}

local frames = 0
local summaryEvery = 5  -- seconds between progress lines
local nextSummary = summaryEvery
local elapsed = 0

-- Native events the sample listens for: each is registered under a script id (here the event's own
-- name), and its messages come to LuaAPI.Native.OnNotify with that id. The download state's
-- "DownloadInitFinish" is raised at start-up and waits until the scripts can hear it.
local NATIVE_EVENTS = { "DownloadInitFinish" }

function Main()
  Log.Info("Main: the sample game starts")
  if SDKMgr and SDKMgr.Instance then
    for _, name in ipairs(NATIVE_EVENTS) do SDKMgr.Instance:RegisterOperateType(name, name) end
  end
  Config.Load()
  Proto.Load()
  Lobby.Open()
  Slots.BindLobby(Lobby.root)
  if VersionManager and VersionManager.IsDownloaded then
    Log.Try("group check", function()
      Log.Info("groups: Lobby downloaded=%s, Table downloaded=%s", tostring(VersionManager.IsDownloaded("Lobby")),
               tostring(VersionManager.IsDownloaded("Table")))
    end)
  end
  Net.Start(Config)
  Notice.Fetch(Config.noticeUrl)
end

function LuaAPI.GameUpdate(deltaTime, unscaledDeltaTime)
  frames = frames + 1
  elapsed = elapsed + unscaledDeltaTime
  Net.Update(unscaledDeltaTime)
  Slots.Update(deltaTime, Config)
  if elapsed >= nextSummary then
    nextSummary = nextSummary + summaryEvery
    Log.Info("running: %d frames, %.1fs, logged in %s, %d heartbeats", frames, elapsed, tostring(Net.loggedIn),
             Net.heartbeats)
  end
end

function LuaAPI.Tcp.OnStart()
  Log.Info("net bridge started")
end

function LuaAPI.Tcp.OnSocket(cmd, second, third)
  local name = HOST_EVENTS[cmd]
  if cmd == Proto.SPIN then
    Slots.OnAnswer(second, third)
    return
  end
  if not name then
    Net.OnPacket(cmd, second, third)
    return
  end
  Log.Info("host event %d (%s): %s, %s", cmd, name, tostring(second), tostring(third))
  if cmd == 60002 then
    Net.OnLost(third)
  elseif cmd == 60003 then
    Lobby.Show("Status", string.format("%s (back after %.1fs)", Net.loggedIn and "Logged in" or "Offline",
                                       tonumber(third) or 0))
  end
end

function LuaAPI.Http.OnNotify(id, response)
  Notice.OnResponse(id, response)
end

-- Native and download notices: (script event id, an array whose first element is the message).
function LuaAPI.Native.OnNotify(id, args)
  local first = Log.Try("reading a native notice", function() return args.Length > 0 and args[0] or nil end)
  Log.Info("native event %s: %s", tostring(id), tostring(first))
end

function LuaAPI.UI.OnNotify(id, a, b)
  Log.Info("ui notice %s", tostring(id))
end

function LuaAPI.UI.OnEvent(id, a, b, c)
  if Slots.OnEvent(id) then return end
  Log.Info("ui event %s", tostring(id))
end

function LuaAPI.VexmoorGameObjectNotify(id, what)
  Log.Info("object %s: %s", tostring(id), tostring(what))
end

function LuaAPI.OnTextDownload(url, code, text)
  Log.Info("text download %s: %s", tostring(url), tostring(code))
end

function LuaAPI.OnTextureDownload(url, code, texture)
  Log.Info("texture download %s: %s", tostring(url), tostring(code))
end
