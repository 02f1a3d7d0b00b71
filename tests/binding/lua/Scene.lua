-- Paths through the engine's scene kinds: projecting through cameras, playing a sound over the
-- host's frames, a particle system's modules, materials, and trigger contacts of 2D colliders.
local Check = require 'Check'
local S = {}

local function V3(x, y, z) return engine.Vector3.New(x, y, z) end
local function near(a, b) return math.abs(a - b) < 1e-3 end
local function nearV(c, got, x, y, z, what)
  c:that(near(got.x, x) and near(got.y, y) and near(got.z, z),
         string.format('%s: got (%.4f, %.4f, %.4f), want (%.4f, %.4f, %.4f)', what, got.x, got.y, got.z, x, y, z))
end

-- The screen is 1280 x 720 (aspect 16:9).
function S.Projection()
  local c = Check.new()
  local W, H = engine.Screen.width, engine.Screen.height
  c:that(W == 1280 and H == 720, 'screen size ' .. W .. 'x' .. H)

  local orthoGo = engine.GameObject.New('ortho')
  orthoGo.transform.position = V3(0, 0, -10)
  local ortho = orthoGo:AddComponent('Camera')
  ortho.orthographic = true
  ortho.orthographicSize = 5  -- 10 high, 17.78 wide
  nearV(c, ortho:WorldToScreenPoint(V3(0, 0, 0)), 640, 360, 10, 'ortho centre')
  nearV(c, ortho:WorldToViewportPoint(V3(80 / 18, 2.5, 0)), 0.75, 0.75, 10, 'ortho viewport')
  nearV(c, ortho:ScreenToWorldPoint(V3(960, 540, 10)), 80 / 18, 2.5, 0, 'ortho back to the world')
  nearV(c, ortho:ScreenToViewportPoint(V3(320, 720, 3)), 0.25, 1, 3, 'screen to viewport')

  local persp = engine.GameObject.New('persp'):AddComponent('Camera')
  persp.fieldOfView = 90  -- at depth 4 the view is 8 high and 14.22 wide
  nearV(c, persp:WorldToScreenPoint(V3(64 / 18, 2, 4)), 960, 540, 4, 'perspective')
  nearV(c, persp:ViewportToWorldPoint(V3(0, 0, 4)), -128 / 18, -4, 4, 'perspective corner')
  persp.rect = engine.Rect.New(0.5, 0, 0.5, 1)
  c:eq(persp.pixelRect.x, 640, 'pixelRect.x of the right half')
  nearV(c, persp:ViewportToScreenPoint(V3(0.5, 0.5, 1)), 960, 360, 1, 'centre of the right half')

  c:eq(engine.Camera.main, nil, 'no main camera before one is tagged')
  persp.gameObject.tag = 'MainCamera'
  c:eq(engine.Camera.main, persp, 'Camera.main')
  c:eq(orthoGo:GetComponent('Camera'), ortho, 'GetComponent by type name')
  ortho.depth = 5
  local all = engine.Camera.allCameras
  c:that(#all == 2 and all[1] == persp and all[2] == ortho, 'allCameras by depth')
  c:eq(engine.Camera.allCamerasCount, 2, 'allCamerasCount')

  ortho.renderingPath = engine.RenderingPath.Forward
  c:eq(ortho.renderingPath, engine.RenderingPath.Forward, 'renderingPath')
  ortho.clearFlags = engine.CameraClearFlags.SolidColor
  c:eq(ortho.clearFlags, 2, 'clearFlags')
  ortho.targetTexture = engine.Texture2D.New(200, 100)
  c:eq(ortho.pixelWidth, 200, 'a target texture gives the pixels')
  c:eq(ortho.aspect, 2, 'aspect of the target texture')

  local was = engine.Screen.orientation
  engine.Screen.orientation = engine.ScreenOrientation.Portrait
  c:eq(engine.Screen.orientation, engine.ScreenOrientation.Portrait, 'Screen.orientation')
  engine.Screen.orientation = was
  c:raises('invalid arguments', 'a camera method without its point', function() return ortho:WorldToScreenPoint() end)
  engine.Object.DestroyImmediate(orthoGo)
  c:eq(engine.Camera.allCamerasCount, 1, 'a destroyed camera leaves the list')
  return c:result()
end

local speaker
function S.AudioStart()
  local c = Check.new()
  local clip = engine.Resources.Load('Sound/Beep')
  if not c:that(clip ~= nil and near(clip.length, 1), 'the one-second clip') then return c:result() end
  speaker = engine.GameObject.New('speaker'):AddComponent('AudioSource')
  c:that(not speaker.isPlaying, 'no clip, nothing played on awake')
  speaker.clip = clip
  c:eq(speaker.clip, clip, 'clip')
  speaker.volume = 2
  c:eq(speaker.volume, 1, 'volume kept in 0..1')
  speaker:Play()
  c:that(speaker.isPlaying, 'playing')
  return c:result()
end

function S.AudioState()
  return string.format('%s %.2f', speaker.isPlaying and 'playing' or 'stopped', speaker.time)
end

function S.Particles()
  local c = Check.new()
  local ps = engine.GameObject.New('fx'):AddComponent('ParticleSystem')
  c:eq(ps.gameObject:GetComponent('ParticleSystem'), ps, 'GetComponent by type name')
  local red = engine.Color.New(1, 0, 0, 1)
  ps.main.startColor = red
  local got = ps.main.startColor
  c:that(got.color.r == 1 and got.color.g == 0 and got.mode == engine.ParticleSystemGradientMode.Color,
         'startColor set through main')
  local blue = engine.Color.New(0, 0, 1, 1)
  ps.main.startColor = engine.ParticleSystem.MinMaxGradient.New(red, blue)
  c:eq(ps.main.startColor.mode, engine.ParticleSystemGradientMode.TwoColors, 'two colours')
  c:eq(ps.main.startColor:Evaluate(0, 0.5).b, 0.5, 'Evaluate between the colours')

  local main = ps.main
  main.loop = true
  main.duration = 1
  main.startLifetime = 0.5
  main.startSize = engine.ParticleSystem.MinMaxCurve.New(1, 3)
  c:eq(ps.main.startSize.mode, engine.ParticleSystemCurveMode.TwoConstants, 'a range of sizes')
  c:eq(ps.main.startSize:Evaluate(0), 2, 'the middle of the range')
  c:eq(ps.main.startLifetime.constant, 0.5, 'a number sets a constant')
  ps.emission.rateOverTime = 8
  c:eq(ps.emission.rateOverTime.constant, 8, 'rateOverTime')
  c:that(ps.main == main and ps.main ~= ps.emission, 'modules are tracked references')

  ps:Simulate(1)
  c:eq(ps.particleCount, 4, 'a second of 8 births a second, each living half a second')
  c:that(ps.isPaused and not ps.isPlaying, 'Simulate leaves it paused')
  ps.main.maxParticles = 2
  ps:Simulate(1)
  c:eq(ps.particleCount, 2, 'capped')
  ps:Stop()
  ps:Clear()
  c:that(ps.isStopped and ps.particleCount == 0, 'stopped and cleared')

  engine.Object.DestroyImmediate(ps.gameObject)
  c:raises('destroyed', 'a module of a destroyed system', function() main.loop = false end)
  return c:result()
end

function S.Materials()
  local c = Check.new()
  local shader = engine.Shader.Find('Unlit/Transparent Colored')
  c:that(shader ~= nil and shader == engine.Shader.Find('Unlit/Transparent Colored'), 'one shader per name')
  c:eq(shader.renderQueue, 3000, 'renderQueue of a transparent shader')
  c:eq(engine.Shader.Find('Game/Made Up').name, 'Game/Made Up', 'any name is found')
  local mat = engine.Material.New(shader)
  mat.color = engine.Color.New(0, 1, 0, 1)
  local r = engine.GameObject.New('quad'):AddComponent('Renderer')
  r.sharedMaterial = mat
  local own = r.material
  c:that(own ~= mat and own.name == 'Unlit/Transparent Colored (Instance)', 'material is the renderer\'s own copy')
  own.color = engine.Color.New(1, 0, 0, 1)
  c:eq(mat.color.r, 0, 'the shared material is untouched')
  c:eq(r.material, own, 'made once')
  r.sortingOrder = 4
  c:eq(r.sortingOrder, 4, 'sortingOrder')
  c:eq(#r.materials, 1, 'materials')
  c:raises('invalid arguments to ctor method: engine.Material.New', 'Material.New without a shader',
           function() return engine.Material.New() end)
  return c:result()
end

local peg, pointer, heard = nil, nil, {}
function S.TriggerSetup()
  local c = Check.new()
  heard = {}
  peg = engine.GameObject.New('peg'):AddComponent('CircleCollider2D')
  peg.isTrigger = true
  peg.onTriggerEnter2D = function(other) heard[#heard + 1] = 'enter ' .. other.gameObject.name end
  peg.onTriggerExit2D = function(other) heard[#heard + 1] = 'exit ' .. other.gameObject.name end
  local go = engine.GameObject.New('pointer')
  go.transform.position = V3(3, 0, 0)
  pointer = go:AddComponent('BoxCollider2D')
  pointer.size = engine.Vector2.New(1, 1)
  c:eq(engine.Physics2D.OverlapPoint(engine.Vector2.New(0.2, 0.2)), peg, 'OverlapPoint')
  local all = engine.Physics2D.OverlapCircleAll(engine.Vector2.New(1.5, 0), 1.1)
  c:that(#all == 2 and all[1] == peg and all[2] == pointer, 'OverlapCircleAll finds both')
  c:eq(engine.Physics2D.OverlapCircle(engine.Vector2.New(9, 9), 1), nil, 'nothing far away')
  return c:result()
end

function S.TriggerMove(x) pointer.transform.position = V3(x, 0, 0) end
function S.TriggerSeen() return table.concat(heard, ', ') end

return S
