-- The game server's messages: the descriptor set made by protoc from sample/proto/sample.proto
-- when the content is published, loaded into "pb".
local Log = require "Game.Log"
local pb = require "pb"

local Proto = {path = "Assets/Arts/Config/Runtime/sample.pb", loaded = false}

-- Command ids of the game server.
Proto.LOGIN = 1001
Proto.HEARTBEAT = 1002
Proto.SPIN = 1003

function Proto.Load()
  local bytes = Log.Try("reading " .. Proto.path, function() return VersionManager.LoadBytes(Proto.path) end)
  if not bytes or #bytes == 0 then
    Log.Error("schema %s is missing", Proto.path)
    return false
  end
  local ok, at = pb.load(bytes)
  if not ok then
    Log.Error("schema %s does not load: not a descriptor set (stops at byte %s)", Proto.path, tostring(at))
    return false
  end
  Proto.loaded = pb.type("sample.LoginResp") ~= nil
  Log.Info("schema loaded: %d bytes, LoginReq %s", #bytes, pb.type("sample.LoginReq") and "known" or "unknown")
  return Proto.loaded
end

function Proto.Encode(name, value) return pb.encode("sample." .. name, value) end

-- The decoded table, or nil and the reason ("pb" raises for bytes that are not the message).
function Proto.Decode(name, bytes)
  local ok, result = pcall(pb.decode, "sample." .. name, bytes)
  if ok then return result end
  return nil, result
end

return Proto
