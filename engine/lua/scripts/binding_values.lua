-- The engine's value types as tables with number fields (engine.Vector2, engine.Vector3,
-- engine.Quaternion, engine.Color, engine.Rect). The host reads and writes the fields; these
-- methods and operators are the script side.
local core = require "engine.lua.core"
local sqrt, sin, cos, abs, min, max = math.sqrt, math.sin, math.cos, math.abs, math.min, math.max
local setmetatable, rawget, type, format = setmetatable, rawget, type, string.format
local deg2rad = math.pi / 180

engine = engine or {}

-- A value type: methods in `class`, computed read-only members in `computed`, fresh constants
-- in `constants` (a new value on every read, so scripts may change what they get).
local function valuetype(name, make, computed, constants)
  local mt = core.valuetype(name)
  local class = {}
  mt.__index = function(t, k)
    local m = class[k]
    if m ~= nil then return m end
    local c = computed[k]
    if c ~= nil then return c(t) end
    return nil
  end
  setmetatable(class, {
    __call = function(_, ...) return class.New(...) end,
    __index = function(_, k)
      local c = constants[k]
      if c ~= nil then return make(c[1], c[2], c[3], c[4]) end
      return nil
    end,
  })
  engine[name] = class
  return class, mt
end

-- ---- Vector3 ----
local V3mt
local function v3(x, y, z) return setmetatable({x = x, y = y, z = z}, V3mt) end
local Vector3
Vector3, V3mt = valuetype("Vector3", v3, {
  magnitude = function(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z) end,
  sqrMagnitude = function(v) return v.x * v.x + v.y * v.y + v.z * v.z end,
  normalized = function(v) return Vector3.Normalize(v) end,
}, {
  zero = {0, 0, 0}, one = {1, 1, 1}, up = {0, 1, 0}, down = {0, -1, 0},
  left = {-1, 0, 0}, right = {1, 0, 0}, forward = {0, 0, 1}, back = {0, 0, -1},
})
function Vector3.New(x, y, z) return v3(x or 0, y or 0, z or 0) end
function Vector3:Set(x, y, z) self.x, self.y, self.z = x or 0, y or 0, z or 0 return self end
function Vector3:Clone() return v3(self.x, self.y, self.z) end
function Vector3:Get() return self.x, self.y, self.z end
function Vector3.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
function Vector3.Cross(a, b) return v3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) end
function Vector3.Distance(a, b) local x, y, z = a.x - b.x, a.y - b.y, a.z - b.z return sqrt(x * x + y * y + z * z) end
function Vector3.Lerp(a, b, t)
  t = min(max(t, 0), 1)
  return v3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t)
end
function Vector3.Scale(a, b) return v3(a.x * b.x, a.y * b.y, a.z * b.z) end
function Vector3.Normalize(v)
  local m = sqrt(v.x * v.x + v.y * v.y + v.z * v.z)
  if m > 1e-5 then return v3(v.x / m, v.y / m, v.z / m) end
  return v3(0, 0, 0)
end
function Vector3.Magnitude(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z) end
V3mt.__add = function(a, b) return v3(a.x + b.x, a.y + b.y, a.z + b.z) end
V3mt.__sub = function(a, b) return v3(a.x - b.x, a.y - b.y, a.z - b.z) end
V3mt.__mul = function(a, b)
  if type(a) == "number" then return v3(b.x * a, b.y * a, b.z * a) end
  return v3(a.x * b, a.y * b, a.z * b)
end
V3mt.__div = function(a, d) return v3(a.x / d, a.y / d, a.z / d) end
V3mt.__unm = function(a) return v3(-a.x, -a.y, -a.z) end
V3mt.__eq = function(a, b)
  local x, y, z = a.x - b.x, a.y - b.y, a.z - b.z
  return x * x + y * y + z * z < 1e-10
end
V3mt.__tostring = function(v) return format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z) end

-- ---- Vector2 ----
local V2mt
local function v2(x, y) return setmetatable({x = x, y = y}, V2mt) end
local Vector2
Vector2, V2mt = valuetype("Vector2", v2, {
  magnitude = function(v) return sqrt(v.x * v.x + v.y * v.y) end,
  sqrMagnitude = function(v) return v.x * v.x + v.y * v.y end,
  normalized = function(v)
    local m = sqrt(v.x * v.x + v.y * v.y)
    if m > 1e-5 then return v2(v.x / m, v.y / m) end
    return v2(0, 0)
  end,
}, {zero = {0, 0}, one = {1, 1}, up = {0, 1}, down = {0, -1}, left = {-1, 0}, right = {1, 0}})
function Vector2.New(x, y) return v2(x or 0, y or 0) end
function Vector2:Set(x, y) self.x, self.y = x or 0, y or 0 return self end
function Vector2:Clone() return v2(self.x, self.y) end
function Vector2:Get() return self.x, self.y end
function Vector2.Dot(a, b) return a.x * b.x + a.y * b.y end
function Vector2.Distance(a, b) local x, y = a.x - b.x, a.y - b.y return sqrt(x * x + y * y) end
function Vector2.Lerp(a, b, t)
  t = min(max(t, 0), 1)
  return v2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t)
end
V2mt.__add = function(a, b) return v2(a.x + b.x, a.y + b.y) end
V2mt.__sub = function(a, b) return v2(a.x - b.x, a.y - b.y) end
V2mt.__mul = function(a, b)
  if type(a) == "number" then return v2(b.x * a, b.y * a) end
  return v2(a.x * b, a.y * b)
end
V2mt.__div = function(a, d) return v2(a.x / d, a.y / d) end
V2mt.__unm = function(a) return v2(-a.x, -a.y) end
V2mt.__eq = function(a, b)
  local x, y = a.x - b.x, a.y - b.y
  return x * x + y * y < 1e-10
end
V2mt.__tostring = function(v) return format("(%.2f, %.2f)", v.x, v.y) end

-- ---- Quaternion (Euler angles in degrees, applied Z, then X, then Y) ----
local Qmt
local function quat(x, y, z, w) return setmetatable({x = x, y = y, z = z, w = w}, Qmt) end
local Quaternion
Quaternion, Qmt = valuetype("Quaternion", quat, {}, {identity = {0, 0, 0, 1}})
function Quaternion.New(x, y, z, w) return quat(x or 0, y or 0, z or 0, w or 1) end
local function axis(deg, ax, ay, az)
  local r = deg * deg2rad / 2
  local s = sin(r)
  return quat(ax * s, ay * s, az * s, cos(r))
end
function Quaternion.Euler(x, y, z)
  if type(x) == "table" then x, y, z = x.x, x.y, x.z end
  return axis(y or 0, 0, 1, 0) * axis(x or 0, 1, 0, 0) * axis(z or 0, 0, 0, 1)
end
function Quaternion.AngleAxis(deg, v)
  local m = sqrt(v.x * v.x + v.y * v.y + v.z * v.z)
  if m == 0 then return quat(0, 0, 0, 1) end
  return axis(deg, v.x / m, v.y / m, v.z / m)
end
function Quaternion.Inverse(q) return quat(-q.x, -q.y, -q.z, q.w) end
Qmt.__mul = function(a, b)
  if rawget(b, "w") == nil then  -- rotate a vector
    local qx, qy, qz = a.x, a.y, a.z
    local tx, ty, tz = 2 * (qy * b.z - qz * b.y), 2 * (qz * b.x - qx * b.z), 2 * (qx * b.y - qy * b.x)
    return v3(b.x + a.w * tx + (qy * tz - qz * ty), b.y + a.w * ty + (qz * tx - qx * tz), b.z + a.w * tz + (qx * ty - qy * tx))
  end
  return quat(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
              a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
end
Qmt.__eq = function(a, b) return abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) > 1 - 1e-6 end
Qmt.__tostring = function(q) return format("(%.3f, %.3f, %.3f, %.3f)", q.x, q.y, q.z, q.w) end

-- ---- Color ----
local Cmt
local function color(r, g, b, a) return setmetatable({r = r, g = g, b = b, a = a}, Cmt) end
local Color
Color, Cmt = valuetype("Color", color, {}, {
  white = {1, 1, 1, 1}, black = {0, 0, 0, 1}, red = {1, 0, 0, 1}, green = {0, 1, 0, 1},
  blue = {0, 0, 1, 1}, yellow = {1, 0.92156863, 0.015686275, 1}, gray = {0.5, 0.5, 0.5, 1},
  clear = {0, 0, 0, 0},
})
function Color.New(r, g, b, a) return color(r or 0, g or 0, b or 0, a or 1) end
function Color:Clone() return color(self.r, self.g, self.b, self.a) end
function Color.Lerp(x, y, t)
  t = min(max(t, 0), 1)
  return color(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t)
end
Cmt.__mul = function(x, y)
  if type(y) == "number" then return color(x.r * y, x.g * y, x.b * y, x.a * y) end
  if type(x) == "number" then return color(y.r * x, y.g * x, y.b * x, y.a * x) end
  return color(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a)
end
Cmt.__add = function(x, y) return color(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a) end
Cmt.__eq = function(x, y) return x.r == y.r and x.g == y.g and x.b == y.b and x.a == y.a end
Cmt.__tostring = function(c) return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a) end

-- ---- Rect ----
local Rmt
local function rect(x, y, w, h) return setmetatable({x = x, y = y, width = w, height = h}, Rmt) end
local Rect
Rect, Rmt = valuetype("Rect", rect, {
  xMin = function(r) return r.x end, yMin = function(r) return r.y end,
  xMax = function(r) return r.x + r.width end, yMax = function(r) return r.y + r.height end,
  center = function(r) return v2(r.x + r.width / 2, r.y + r.height / 2) end,
  size = function(r) return v2(r.width, r.height) end,
}, {zero = {0, 0, 0, 0}})
function Rect.New(x, y, w, h) return rect(x or 0, y or 0, w or 0, h or 0) end
function Rect:Contains(p) return p.x >= self.x and p.x < self.x + self.width and p.y >= self.y and p.y < self.y + self.height end
function Rect:Overlaps(o)
  return o.x + o.width > self.x and o.x < self.x + self.width and o.y + o.height > self.y and o.y < self.y + self.height
end
Rmt.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.width == b.width and a.height == b.height end
Rmt.__tostring = function(r) return format("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height) end
