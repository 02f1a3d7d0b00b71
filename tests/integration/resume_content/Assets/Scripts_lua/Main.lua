-- A minimal game for the download-resume test: Main loads the large preloaded asset and logs its
-- size, so the log shows that the scripts run and that the resumed bundle loads.
LuaAPI = LuaAPI or {}
LuaAPI.Tcp = LuaAPI.Tcp or {}
LuaAPI.Http = LuaAPI.Http or {}
LuaAPI.Native = LuaAPI.Native or {}
LuaAPI.UI = LuaAPI.UI or {}

function Main()
  local ok, blob = pcall(VersionManager.LoadBytes, "Assets/Arts/Big/blob.bin")
  if ok then
    Logger.Log(string.format("[resume] Main: blob %d bytes", #blob))
  else
    Logger.Error("[resume] Main: blob raised: " .. tostring(blob))
  end
end

function LuaAPI.GameUpdate() end
function LuaAPI.Tcp.OnStart() end
function LuaAPI.Tcp.OnSocket() end
function LuaAPI.Http.OnNotify() end
function LuaAPI.Native.OnNotify() end
function LuaAPI.UI.OnNotify() end
function LuaAPI.UI.OnEvent() end
