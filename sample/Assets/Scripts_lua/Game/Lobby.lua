-- The lobby screen: a template of the content, instantiated once; its labels show who is logged
-- in, the connection and the day's notice.
local Log = require "Game.Log"

local Lobby = {path = "Assets/Arts/Lobby/LobbyPanel.tpl.json", root = nil}

function Lobby.Open()
  Lobby.root = Log.Try("opening the lobby", function()
    -- under the UI root, so the panel is laid out (and drawn) in the root's units
    local ui = engine.GameObject.Find("UIRoot")
    return VersionManager.LoadAndInstance(Lobby.path, "LobbyPanel", ui and ui.transform)
  end)
  if Lobby.root then
    Log.Info("lobby opened: %s", Lobby.root.name)
    Lobby.LogLanguage()
    -- The start-up's loading screen has done its work once the game's first screen is up.
    Log.Try("closing the loading screen", function()
      PanelManager.getInstance():OnDestroy(PokerConst.LoadingViewPath)
    end)
  else
    Log.Error("lobby template %s did not open", Lobby.path)
  end
  return Lobby.root ~= nil
end

-- The shell relabels the panel from the label file of the player's language
-- (Assets/Arts/Config/Runtime/Language/PrefabLabelIn_<CODE>.txt) as it is instanced; the title
-- shows which text it took ("Lobby" is the template's own, used when no file has the label).
function Lobby.LogLanguage()
  Log.Try("reading the lobby's language", function()
    local language = MultiLanguageUtil.GetPlayerLanguageShort()
    local title = Lobby.Label("Title").text
    Log.Info("lobby language %s: title \"%s\"", language, title)
  end)
end

-- The label component at `child` of the panel ("Title", "Status", "Player", "Notice"); raises when
-- it is missing.
function Lobby.Label(child)
  local go
  if UITools then
    go = UITools.GetGameObject(child, Lobby.root)
  else
    go = Lobby.root.transform:Find(child).gameObject
  end
  return go:GetComponent("UILabel")
end

-- Sets the text of the label at `child`.
function Lobby.Show(child, text)
  if not Lobby.root then return end
  Log.Try("showing " .. child, function()
    Lobby.Label(child).text = text
  end)
end

return Lobby
