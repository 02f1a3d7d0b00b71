-- The lobby screen: a template of the content, instantiated once; its labels show who is logged
-- in, the connection and the day's notice.
local Log = require "Game.Log"

local Lobby = {path = "Assets/Arts/Lobby/LobbyPanel.tpl.json", root = nil}

function Lobby.Open()
  Lobby.root = Log.Try("opening the lobby", function()
    return VersionManager.LoadAndInstance(Lobby.path, "LobbyPanel")
  end)
  if Lobby.root then
    Log.Info("lobby opened: %s", Lobby.root.name)
  else
    Log.Error("lobby template %s did not open", Lobby.path)
  end
  return Lobby.root ~= nil
end

-- Sets the text of the label at `child` ("Status", "Player", "Notice").
function Lobby.Show(child, text)
  if not Lobby.root then return end
  Log.Try("showing " .. child, function()
    local go
    if UITools then
      go = UITools.GetGameObject(child, Lobby.root)
    else
      go = Lobby.root.transform:Find(child).gameObject
    end
    go:GetComponent("UILabel").text = text
  end)
end

return Lobby
