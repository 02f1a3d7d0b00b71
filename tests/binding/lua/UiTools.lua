-- The toolkit's static helpers from a script, on a small live tree: a UI root with its camera and
-- a panel "Screen" under it.
local Check = require 'Check'
local U = {}

local function V2(x, y) return engine.Vector2.New(x, y) end
local function V3(x, y, z) return engine.Vector3.New(x, y, z) end
local function near(a, b) return math.abs(a - b) < 1e-3 end

function U.Tools()
  local c = Check.new()
  local root = engine.GameObject.New('ToolsRoot')
  root:AddComponent('UIRoot')
  local cam = UIToolkit.AddChild(root, 'Camera'):AddComponent('UICamera')
  local screen = UIToolkit.AddChild(root, 'Screen')
  screen.layer = 5
  local panel = screen:AddComponent('UIPanel')

  local label = UIToolkit.AddLabel(screen, 'Fold')
  c:eq(label.text, 'Fold', 'label text')
  c:eq(label.gameObject.layer, 5, 'the parent layer')
  local sprite = UIToolkit.AddWidget(screen, 'UISprite')
  c:eq(sprite:GetTypeName(), 'UISprite', 'a widget by kind')
  c:eq(sprite.depth, label.depth + 1, 'in front of the label')
  c:eq(UIToolkit.AddWidget(screen, 'UIPanel'), nil, 'a panel is no widget')
  local like = UIToolkit.AddSprite(label, 'chip', sprite)
  c:eq(like.spriteName, 'chip', 'a sprite under a component stands for its object')
  c:eq(like.transform.parent, label.transform, 'under the label object')

  local icon = UIToolkit.AddChild(label)
  c:eq(UIToolkit.FindInParents(icon, 'UIWidget'), label, 'the nearest widget above')
  c:eq(UIToolkit.FindInParents(icon, 'engine.Behaviour'), label, 'a base by its qualified name')
  c:eq(UIToolkit.FindInParents(icon, 'UIPanel'), panel, 'the panel above')
  c:eq(UIToolkit.FindInParents(icon, 'UITexture'), nil, 'none of that kind')
  c:eq(UIToolkit.RootOf(icon), root, 'root of the tree')
  c:eq(UIToolkit.PathOf(icon), 'ToolsRoot/Screen/UILabel/GameObject', 'path text')
  c:eq(UIToolkit.CameraForLayer(5), cam, 'the camera of the layer')

  UIToolkit.SetActive(screen, false)
  c:eq(UIToolkit.IsActive(label), false, 'a widget under an inactive object')
  UIToolkit.SetActive(screen, true)
  c:eq(UIToolkit.IsActive(label.gameObject), true, 'active again')

  c:eq(UIToolkit.BringToFront(label), true, 'label to the front')
  c:that(label.depth > sprite.depth and like.depth > sprite.depth, 'the label and its child now in front')
  UIToolkit.NormalizeWidgetDepths(screen)
  c:eq(sprite.depth .. ' ' .. label.depth .. ' ' .. like.depth, '0 1 2', 'normalised')

  UIToolkit.SetLayer(screen, 3)
  c:eq(icon.layer, 3, 'the layer of the whole subtree')
  local box = UIToolkit.FitCollider(label)
  c:eq(box:GetTypeName(), 'BoxCollider', 'a box was added')
  c:that(near(box.size.x, label.width) and near(box.size.y, label.height), 'fitted to the label')
  local size = UIToolkit.ScreenSize()
  c:eq(size.x .. 'x' .. size.y, engine.Screen.width .. 'x' .. engine.Screen.height, 'screen size')
  c:raises('invalid arguments to method: UIToolkit.SetActive', 'SetActive without a flag',
           function() UIToolkit.SetActive(screen) end)
  engine.Object.DestroyImmediate(root)
  return c:result()
end

function U.Maths()
  local c = Check.new()
  c:eq(UIMath.WrapIndex(-1, 5), 4, 'wrap below')
  c:eq(UIMath.ClampIndex(9, 5), 4, 'clamp above')
  c:eq(UIMath.WrapAngle(270), -90, 'wrap an angle')
  c:eq(UIMath.Lerp(0, 10, 2), 10, 'lerp clamps')
  local v = UIMath.Lerp(V3(0, 0, 0), V3(10, 20, 0), 0.5)
  c:that(near(v.x, 5) and near(v.y, 10), 'lerp of vectors')
  local one = UIMath.SpringStep(0, 100, 8, 0.5)
  local many = 0
  for _ = 1, 50 do many = UIMath.SpringStep(many, 100, 8, 0.01) end
  c:that(math.abs(one - many) < 1e-2, 'a spring at two frame rates: ' .. one .. ' / ' .. many)
  c:eq(UIMath.OffsetToPivot(UIMath.PivotToOffset(UIWidget.Pivot.TopRight)), UIWidget.Pivot.TopRight, 'pivot round trip')

  local root = engine.GameObject.New('MathsRoot')
  root:AddComponent('UIRoot')
  local cam = UIToolkit.AddChild(root, 'Camera'):AddComponent('UICamera')
  local holder = UIToolkit.AddChild(root, 'Holder')
  holder.transform.localPosition = V3(100, 0, 0)
  local w = UIToolkit.AddWidget(holder)
  w:SetDimensions(40, 20)
  local b = UIMath.WidgetBounds(holder.transform, holder.transform)
  c:that(near(b.size.x, 40) and near(b.size.y, 20) and near(b.center.x, 0), 'bounds in the holder')
  local W, H = engine.Screen.width, engine.Screen.height
  local p = UIMath.ScreenToLocal(V2(W / 2 + 150, H / 2 + 30), holder.transform, cam)
  c:that(near(p.x, 50) and near(p.y, 30), string.format('screen to local: %.3f, %.3f', p.x, p.y))
  local eye = engine.GameObject.New('eye'):AddComponent('Camera')
  local at, inFront = UIMath.WorldToLocal(V3(0, 0, 10), eye, holder.transform, cam)
  c:that(inFront and near(at.x, -100) and near(at.y, 0), 'a world point ahead lands on the screen centre')
  local _, seen = UIMath.WorldToLocal(V3(0, 0, -10), eye, holder.transform, cam)
  c:eq(seen, false, 'a point behind the eye')
  c:raises('invalid arguments to method: UIMath.WrapIndex', 'WrapIndex of a text',
           function() return UIMath.WrapIndex('x') end)
  engine.Object.DestroyImmediate(eye.gameObject)
  engine.Object.DestroyImmediate(root)
  return c:result()
end

return U
