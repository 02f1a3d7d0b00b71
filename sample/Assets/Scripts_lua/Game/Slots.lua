-- The slots screen: a machine of three reels of three rows (SlotsController and SlotsReel from the
-- content's template), the strip its reels scroll, and a spin button. A spin starts the reels at
-- once and asks the game server (1003, SpinReq) for the result; when the answer is in, the reels
-- stop one after the other on it (each reel's results bottom row first). Offline, the scripts
-- draw the result themselves. The landed symbols are logged when the last reel rests. The screen
-- covers the lobby while it is open; its back button (or, after the automatic spin, a second of
-- showing the landed reels) returns to the lobby.
local Log = require "Game.Log"
local Proto = require "Game.Proto"
local Net = require "Game.Net"

local Slots = {
  path = "Assets/Arts/Slots/SlotsPanel.tpl.json",
  root = nil,
  machine = nil,
  reels = {},
  bet = 100,
  spinning = false,
  spins = 0,
  clock = 0,
  minSpin = 0.8,     -- seconds every spin shows before the first reel stops
  stagger = 0.3,     -- seconds between two reels' stops
  result = nil,      -- the nine symbols of the spin, reel after reel, bottom first
  win = 0,
  stopAt = nil,
  asked = {},        -- reels already handed their results this spin
  autoDone = false,
  lobby = nil,       -- the lobby's root, hidden while the slots show
  backAt = nil,      -- game time (on the spin clock) of the automatic return to the lobby
}

local REELS, ROWS = 3, 3
local SYMBOLS = {"Cherry", "Bell", "Seven", "Bar", "Lemon"}
local STRIP = {"Cherry", "Bell", "Seven", "Bar", "Lemon", "Bell", "Cherry", "Seven", "Lemon", "Bar", "Bell", "Lemon"}

local events = {}  -- event binding id -> what it means here

local function Show(child, text)
  if not Slots.root then return end
  Log.Try("showing slots " .. child, function()
    UITools.GetGameObject(child, Slots.root):GetComponent("UILabel").text = text
  end)
end

-- The lobby's "Slots" button opens the screen.
function Slots.BindLobby(lobbyRoot)
  if not lobbyRoot then return end
  Slots.lobby = lobbyRoot
  Log.Try("binding the lobby's slots button", function()
    events[UITools.AddEvtArg(lobbyRoot, "Slots", "slots", "onClick")] = "open"
  end)
end

local function ShowLobby(on)
  if Slots.lobby then Log.Try("switching the lobby", function() Slots.lobby:SetActive(on) end) end
end

function Slots.Open()
  if Slots.root then
    Slots.root:SetActive(true)
    ShowLobby(false)
    return true
  end
  -- Under the UI root, like the lobby, so it is laid out, drawn and hit at the UI's scale.
  Slots.root = Log.Try("opening the slots", function()
    local ui = engine.GameObject.Find("UIRoot")
    return VersionManager.LoadAndInstance(Slots.path, "SlotsPanel", ui and ui.transform)
  end)
  if not Slots.root then
    Log.Error("slots template %s did not open", Slots.path)
    return false
  end
  local ok = Log.Try("building the slots machine", function()
    local machineGo = UITools.GetGameObject("Machine", Slots.root)
    Slots.machine = machineGo:GetComponent("SlotsController")
    for c = 0, REELS - 1 do
      local reel = UITools.GetGameObject("Machine/Reel" .. c, Slots.root):GetComponent("SlotsReel")
      Slots.reels[c] = reel
      if not reel:InitData(STRIP, c) then error("reel " .. c .. " refused its strip") end
    end
    events[UITools.AddEvtArg(machineGo, "slots", "SlotSpinEnd")] = "end"
    events[UITools.AddEvtArg(Slots.root, "Spin", "slots", "onClick")] = "spin"
    events[UITools.AddEvtArg(Slots.root, "Back", "slots", "onClick")] = "back"
    return true
  end)
  if not ok then return false end
  ShowLobby(false)
  Show("Strip", "Strip: " .. table.concat(STRIP, " "))
  Log.Info("slots opened: %d reels of %d rows, strip of %d", REELS, Slots.machine.rowCount, #STRIP)
  return true
end

-- Back to the lobby; the machine stays built for the next visit.
function Slots.Close()
  if not Slots.root or Slots.spinning then return false end
  Slots.root:SetActive(false)
  ShowLobby(true)
  Log.Info("slots closed: back to the lobby")
  return true
end

local function Draw()
  local out = {}
  for i = 1, REELS * ROWS do out[i] = SYMBOLS[math.random(#SYMBOLS)] end
  return out
end

function Slots.Spin()
  if not Slots.root or Slots.spinning then return false end
  Slots.spinning, Slots.result, Slots.stopAt, Slots.clock, Slots.asked = true, nil, nil, 0, {}
  Slots.spins = Slots.spins + 1
  for c = 0, REELS - 1 do Slots.machine:StartReelSpin(Slots.reels[c]) end
  Show("Result", "Spinning...")
  if Net.loggedIn and Proto.loaded then
    Brennic.TCP.TcpClient.sendPbf(Proto.SPIN, Proto.Encode("SpinReq", {bet = Slots.bet}))
    Log.Info("slots spin %d: asked the server (bet %d)", Slots.spins, Slots.bet)
  else
    Slots.Land(Draw(), 0, "drawn offline")
  end
  return true
end

-- The game server's answer to a spin (error code, SpinResp body).
function Slots.OnAnswer(err, body)
  if not Slots.spinning or Slots.result then return end
  local resp, why = Proto.Decode("SpinResp", body)
  if err ~= 0 or not resp or #(resp.symbols or {}) ~= REELS * ROWS then
    Log.Error("slots answer refused (error %s, %s); landing on a drawn result", tostring(err), tostring(why))
    Slots.Land(Draw(), 0, "drawn after a refused answer")
    return
  end
  Slots.Land(resp.symbols, resp.win or 0, "from the server")
end

function Slots.Land(symbols, win, source)
  Slots.result, Slots.win = symbols, win
  Slots.stopAt = math.max(Slots.clock, Slots.minSpin)
  Log.Info("slots result %s: %s (win %d)", source, table.concat(symbols, ","), win)
end

-- Every frame (game time); `config.slotsAutoSpin` opens the screen and spins once after the log-in.
function Slots.Update(dt, config)
  if config then Slots.screenshot = config.slotsScreenshot end
  if config and config.slotsAutoSpin and Net.loggedIn and not Slots.autoDone then
    Slots.autoDone = true
    if Slots.Open() then Slots.Spin() end
  end
  if Slots.backAt then
    Slots.clock = Slots.clock + dt
    if Slots.clock >= Slots.backAt then
      Slots.backAt = nil
      Slots.Close()
    end
    return
  end
  if not Slots.spinning then return end
  Slots.clock = Slots.clock + dt
  if not Slots.stopAt then return end
  for c = 0, REELS - 1 do
    if not Slots.asked[c] and Slots.clock >= Slots.stopAt + c * Slots.stagger then
      local mine = {}
      for r = 1, ROWS do mine[r] = Slots.result[c * ROWS + r] end
      Slots.asked[c] = Slots.reels[c]:StopSpin(mine)
      if not Slots.asked[c] then Log.Error("slots reel %d refused its results", c) end
    end
  end
end

local function Landed()
  local columns = {}
  for c = 0, REELS - 1 do
    local names = {}
    for r = 1, ROWS do names[r] = Slots.reels[c].slotsCells[r].symbolName end
    columns[#columns + 1] = table.concat(names, ",")
  end
  return table.concat(columns, " | ")
end

-- UI events of the bindings made here; true when the event was one of them.
function Slots.OnEvent(id)
  local what = events[id]
  if not what then return false end
  if what == "open" then
    if Slots.Open() then Slots.Spin() end
  elseif what == "spin" then
    Slots.Spin()
  elseif what == "back" then
    Slots.Close()
  elseif what == "end" then
    Slots.spinning = false
    local landed = Landed()
    local expected = {}
    for c = 0, REELS - 1 do
      expected[#expected + 1] = table.concat({Slots.result[c * ROWS + 1], Slots.result[c * ROWS + 2],
                                              Slots.result[c * ROWS + 3]}, ",")
    end
    Log.Info("slots landed: %s (bottom row first; %s the result; win %d)", landed,
             landed == table.concat(expected, " | ") and "matches" or "DIFFERS FROM", Slots.win)
    Show("Result", Slots.win > 0 and ("You win " .. Slots.win) or "No win")
    if Slots.screenshot and Slots.screenshot ~= "" then
      -- Written at the end of this frame: the landed reels as the player sees them.
      NativeToolkit.SaveScreenshot(Slots.screenshot, "", "png", engine.Rect.New(0, 0, 0, 0))
      Log.Info("slots screenshot: %s.png in the data folder", Slots.screenshot)
    end
    -- After the automatic spin the landed reels show for a second, then the lobby comes back.
    if Slots.autoDone and Slots.spins == 1 then Slots.backAt = Slots.clock + 1 end
  end
  return true
end

return Slots
