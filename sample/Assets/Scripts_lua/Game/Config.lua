-- The sample's settings: a JSON text asset in the content. The demo publishes a copy with the
-- game server's port and the notice address of its run; port 0 means no game server.
local Log = require "Game.Log"
local json = require "cjson.safe"

local Config = {
  path = "Assets/Arts/Config/Runtime/SampleServer.json",
  host = "127.0.0.1",
  port = 0,
  account = "demo",
  noticeUrl = "",
  heartbeatSeconds = 3,
  slotsAutoSpin = false,  -- open the slots screen and spin once after the log-in (the demo)
  slotsScreenshot = "",   -- a file name: a PNG of the screen in the data folder once the reels land
}

function Config.Load()
  local text = Log.Try("reading " .. Config.path, function() return VersionManager.LoadTextAsset(Config.path) end)
  if not text or text == "" then
    Log.Warning("config %s is missing; using the defaults", Config.path)
    return Config
  end
  local values, err = json.decode(text)
  if type(values) ~= "table" then
    Log.Error("config %s is not JSON: %s", Config.path, tostring(err))
    return Config
  end
  for _, key in ipairs({"host", "port", "account", "noticeUrl", "heartbeatSeconds", "slotsAutoSpin", "slotsScreenshot"}) do
    if values[key] ~= nil and type(values[key]) == type(Config[key]) then Config[key] = values[key] end
  end
  if Config.heartbeatSeconds < 1 then Config.heartbeatSeconds = 1 end
  Log.Info("config: server %s:%d, account %s, notice %s, heartbeat every %ds", Config.host, Config.port,
           Config.account, Config.noticeUrl ~= "" and Config.noticeUrl or "(none)", Config.heartbeatSeconds)
  return Config
end

return Config
