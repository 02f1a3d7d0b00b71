-- The toolkit's hooks set from scripts on a real tree: a label's text modifier, a grid's
-- reposition handler, a panel's draw-list hooks, and the UI camera reading keys and the mouse
-- from script functions instead of the engine's input.
local Check = require 'Check'
local H = {seen = {}}

local function note(text) H.seen[#H.seen + 1] = text end

function H.Setup()
  local c = Check.new()
  local root = engine.GameObject.New('hooks ui')
  root:AddComponent('UIRoot')
  local camObj = engine.GameObject.New('hooks camera')
  camObj.transform.parent = root.transform
  camObj:AddComponent('UICamera')
  local panelObj = engine.GameObject.New('hooks panel')
  panelObj.transform.parent = root.transform
  local panel = panelObj:AddComponent('UIPanel')

  -- The label prints what its modifier makes of the text; its printed size follows.
  local labelObj = engine.GameObject.New('amount')
  labelObj.transform.parent = panelObj.transform
  local label = labelObj:AddComponent('UILabel')
  label.overflowMethod = UILabel.Overflow.ResizeFreely
  label.fontSize = 10
  label.text = '1234567'
  c:eq(label.width, 35, 'width before the modifier')
  label.modifier = UILabel.ModifierFunc(function(t)
    return (t:reverse():gsub('(%d%d%d)', '%1,'):reverse():gsub('^,', ''))
  end)
  c:eq(label.processedText, '1,234,567', 'the modified text is printed')
  c:eq(label.width, 45, 'the printed size follows the modified text')
  c:eq(label.text, '1234567', 'the text itself stays')
  label.text = '1000'
  c:eq(label.processedText, '1,000', 'a new text goes through the modifier')
  c:that(label.modifier ~= nil, 'the modifier reads back')
  label.modifier = function(t) return string.rep('*', #t) end
  c:eq(label.processedText, '****', 'a plain function as the modifier')
  label.modifier = nil
  c:eq(label.processedText, '1000', 'nil prints the text as set')

  -- A grid's reposition handler hears the layout.
  local gridObj = engine.GameObject.New('hooks grid')
  local grid = gridObj:AddComponent('UIGrid')
  for i = 1, 3 do engine.GameObject.New('hooks cell' .. i).transform:SetParent(gridObj.transform, false) end
  local repositions = 0
  grid.onReposition = UIGrid.OnReposition(function() repositions = repositions + 1 end)
  grid:Reposition()
  c:eq(repositions, 1, 'the reposition handler')
  c:eq(UITable.OnReposition, UIGrid.OnReposition, 'one handler type for both layouts')

  -- The panel's and the widget's draw-list hooks (the host builds the list).
  panel.onRenderQueueChanged = function(q) note('queue ' .. q) end
  panel.onCreateMaterial = UIPanel.OnCreateMaterial(function(w, material) return 'lua ' .. w.gameObject.name .. ' ' .. material end)
  label.onPostFill = label.onPostFill + function(w, corners, color)
    note(string.format('postfill %s %d %.1f', w.gameObject.name, #corners, color.a))
  end

  -- A target the replaced mouse clicks and the replaced keys reach.
  local target = engine.GameObject.New('hooks target')
  target.transform.parent = root.transform
  local w = target:AddComponent('UIWidget')
  w:SetDimensions(100, 100)
  w.raycastTarget = true
  local l = UIEventListener.Get(target)
  l.onClick = function(go) note('click ' .. go.name) end
  l.onKey = function(go, key) note('key ' .. key) end
  UICamera.selectedObject = target

  H.pendingKey = 'q'
  UICamera.GetKeyDown = UICamera.GetKeyStateFunc(function(name)
    if name ~= H.pendingKey then return false end
    H.pendingKey = nil
    return true
  end)
  H.mouseHeld = false
  UICamera.GetMousePosition = function() return engine.Vector2.New(engine.Screen.width / 2, engine.Screen.height / 2) end
  UICamera.GetKey = function(name) return name == 'mouse 0' and H.mouseHeld end
  c:that(UICamera.GetKeyDown ~= nil, 'an input hook reads back')
  return c:result()
end

function H.Hold(on) H.mouseHeld = on end

-- Back to the engine's input.
function H.Restore()
  UICamera.GetKeyDown = nil
  UICamera.GetKey = nil
  UICamera.GetMousePosition = nil
  return tostring(UICamera.GetKeyDown)
end

function H.Seen() return table.concat(H.seen, ', ') end

-- Hooks with a result left on objects that outlive the scripts: a text modifier, a hit check, a
-- toggle's validator.
function H.LeaveResultHooks(name)
  local go = engine.GameObject.New(name)
  local label = go:AddComponent('UILabel')
  label.text = 'plain'
  label.modifier = function(t) return t:upper() end
  label.hitCheck = function() return true end
  local toggle = go:AddComponent('UIToggle')
  toggle.validator = function() return true end
  return label.processedText
end

return H
