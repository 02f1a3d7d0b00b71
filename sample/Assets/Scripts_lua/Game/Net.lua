-- The game-server session: connect, log in with a protocol-buffer body, keep the connection
-- alive with a heartbeat, reconnect a few times after a loss.
local Log = require "Game.Log"
local Proto = require "Game.Proto"
local Lobby = require "Game.Lobby"

local Net = {
  config = nil,
  connected = false,
  loggedIn = false,
  uid = nil,
  clock = 0,          -- seconds of unscaled game time since Main
  nextHeartbeat = nil,
  heartbeats = 0,
  reconnectAt = nil,
  reconnects = 0,
  maxReconnects = 3,
}

local function tcp() return Brennic.TCP.TcpClient.getInstance() end

local function nowMs() return math.floor(Net.clock * 1000) end

function Net.Start(config)
  Net.config = config
  if config.port <= 0 then
    Log.Warning("no game server configured (port 0); playing offline")
    Lobby.Show("Status", "Offline")
    return
  end
  local client = tcp()
  client.TcpConnectHandler = client.TcpConnectHandler + function() Net.OnConnected() end
  Net.Connect()
end

function Net.Connect()
  Log.Info("connecting to %s:%d", Net.config.host, Net.config.port)
  Lobby.Show("Status", "Connecting to " .. Net.config.host .. ":" .. Net.config.port)
  tcp():connectWithIP(Net.config.host, Net.config.port)
end

function Net.OnConnected()
  Net.connected = true
  Log.Info("connected to %s:%d", Net.config.host, Net.config.port)
  Lobby.Show("Status", "Connected")
  Net.Login()
end

function Net.Login()
  if not Proto.loaded then
    Log.Error("cannot log in: the schema is not loaded")
    return
  end
  local body = Proto.Encode("LoginReq", {account = Net.config.account, token = "sample-token", version = 1})
  local queued = Brennic.TCP.TcpClient.sendPbf(Proto.LOGIN, body)
  Log.Info("login sent: account=%s, %d bytes%s", Net.config.account, #body, queued and "" or " (not queued)")
end

function Net.SendHeartbeat()
  Net.heartbeats = Net.heartbeats + 1
  Brennic.TCP.TcpClient.sendPbf(Proto.HEARTBEAT, Proto.Encode("HeartbeatReq", {client_time = nowMs()}))
end

-- A packet from the game server (command id, error code, body as a byte string).
function Net.OnPacket(cmd, err, body)
  if cmd == Proto.LOGIN then
    local resp, why = Proto.Decode("LoginResp", body)
    if not resp then
      Log.Error("login answer does not decode: %s", tostring(why))
    elseif err ~= 0 then
      Log.Error("login refused: error %d, %s", err, tostring(resp.motd))
      Lobby.Show("Status", "Login refused")
    else
      Net.loggedIn = true
      Net.uid = resp.uid
      Net.nextHeartbeat = Net.clock + Net.config.heartbeatSeconds
      Log.Info("login ok: uid=%s nickname=%s server_time=%s motd=%s", tostring(resp.uid), tostring(resp.nickname),
               tostring(resp.server_time), tostring(resp.motd))
      Lobby.Show("Player", resp.nickname .. " (" .. tostring(resp.uid) .. ")")
      Lobby.Show("Status", "Logged in")
    end
  elseif cmd == Proto.HEARTBEAT then
    local resp, why = Proto.Decode("HeartbeatResp", body)
    if not resp then
      Log.Error("heartbeat answer does not decode: %s", tostring(why))
      return
    end
    Log.Info("heartbeat %d: server_time=%s rtt=%dms", Net.heartbeats, tostring(resp.server_time),
             nowMs() - (resp.client_time or 0))
  else
    Log.Warning("unexpected packet %d (error %d, %d bytes)", cmd, err, #body)
  end
end

-- The connection closed or failed (host event 60002).
function Net.OnLost(reason)
  Net.connected, Net.loggedIn, Net.nextHeartbeat = false, false, nil
  Lobby.Show("Status", "Connection lost")
  if Net.reconnects < Net.maxReconnects then
    Net.reconnects = Net.reconnects + 1
    Net.reconnectAt = Net.clock + 2
    Log.Warning("connection lost (%s); reconnect %d of %d in 2s", tostring(reason), Net.reconnects, Net.maxReconnects)
  else
    Log.Error("connection lost (%s); giving up after %d reconnects", tostring(reason), Net.maxReconnects)
  end
end

function Net.Update(unscaledDelta)
  Net.clock = Net.clock + unscaledDelta
  if Net.nextHeartbeat and Net.clock >= Net.nextHeartbeat then
    Net.nextHeartbeat = Net.clock + Net.config.heartbeatSeconds
    Net.SendHeartbeat()
  end
  if Net.reconnectAt and Net.clock >= Net.reconnectAt then
    Net.reconnectAt = nil
    Net.Connect()
  end
end

return Net
