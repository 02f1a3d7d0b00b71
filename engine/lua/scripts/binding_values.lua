-- The engine's value types as tables with number fields (engine.Vector2, engine.Vector3,
-- engine.Vector4, engine.Quaternion, engine.Color, engine.Rect). The host reads and writes the
-- fields; these methods and operators are the script side. The functions the engine's C++ math
-- also has (engine/core/Math.h) follow it step for step, thresholds included, so a script and the
-- engine agree on a rotation. Lerp and Slerp clamp t to 0..1; their Unclamped forms do not.
local core = require "engine.lua.core"
local sqrt, sin, cos, abs, min, max = math.sqrt, math.sin, math.cos, math.abs, math.min, math.max
local acos, atan2, fmod, huge = math.acos, math.atan2, math.fmod, math.huge
local setmetatable, rawget, type, format = setmetatable, rawget, type, string.format
local deg2rad = math.pi / 180
local rad2deg = 180 / math.pi

local function clamp(v, lo, hi) return min(max(v, lo), hi) end
local function clamp01(v) return min(max(v, 0), 1) end
-- The frame's game time, for SmoothDamp called without a time step.
local function frametime()
  local T = engine.Time
  return T and T.deltaTime or 0
end

engine = engine or {}

-- A value type: methods in `class`, computed read-only members in `computed`, fresh constants
-- in `constants` (a new value on every read, so scripts may change what they get).
-- `mt` is given for a type the host does not convert (its tables stay on the script side).
local function valuetype(name, make, computed, constants, mt)
  mt = mt or core.valuetype(name)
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
function Vector3.LerpUnclamped(a, b, t)
  return v3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t)
end
function Vector3.Lerp(a, b, t) return Vector3.LerpUnclamped(a, b, clamp01(t)) end
function Vector3.Scale(a, b) return v3(a.x * b.x, a.y * b.y, a.z * b.z) end
function Vector3.Min(a, b) return v3(min(a.x, b.x), min(a.y, b.y), min(a.z, b.z)) end
function Vector3.Max(a, b) return v3(max(a.x, b.x), max(a.y, b.y), max(a.z, b.z)) end
function Vector3.Normalize(v)
  local m = sqrt(v.x * v.x + v.y * v.y + v.z * v.z)
  if m > 1e-5 then return v3(v.x / m, v.y / m, v.z / m) end
  return v3(0, 0, 0)
end
function Vector3.Magnitude(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z) end
function Vector3.SqrMagnitude(v) return v.x * v.x + v.y * v.y + v.z * v.z end
-- v shortened to maxLength when longer; a copy otherwise.
function Vector3.ClampMagnitude(v, maxLength)
  local sq = v.x * v.x + v.y * v.y + v.z * v.z
  if sq > maxLength * maxLength then
    local k = maxLength / sqrt(sq)
    return v3(v.x * k, v.y * k, v.z * k)
  end
  return v3(v.x, v.y, v.z)
end
-- A step of at most maxDelta from current straight towards target (a negative step moves away);
-- target itself once it is that close.
function Vector3.MoveTowards(current, target, maxDelta)
  local x, y, z = target.x - current.x, target.y - current.y, target.z - current.z
  local d = sqrt(x * x + y * y + z * z)
  if d == 0 or d <= maxDelta then return v3(target.x, target.y, target.z) end
  local k = maxDelta / d
  return v3(current.x + x * k, current.y + y * k, current.z + z * k)
end
-- v's part along onNormal (any length); zero for a normal without a direction.
function Vector3.Project(v, onNormal)
  local sq = onNormal.x * onNormal.x + onNormal.y * onNormal.y + onNormal.z * onNormal.z
  if sq < 1e-15 then return v3(0, 0, 0) end
  local k = (v.x * onNormal.x + v.y * onNormal.y + v.z * onNormal.z) / sq
  return v3(onNormal.x * k, onNormal.y * k, onNormal.z * k)
end
function Vector3.ProjectOnPlane(v, planeNormal)
  local p = Vector3.Project(v, planeNormal)
  return v3(v.x - p.x, v.y - p.y, v.z - p.z)
end
-- inDirection mirrored by the plane of inNormal (a unit normal).
function Vector3.Reflect(inDirection, inNormal)
  local k = -2 * (inNormal.x * inDirection.x + inNormal.y * inDirection.y + inNormal.z * inDirection.z)
  return v3(inNormal.x * k + inDirection.x, inNormal.y * k + inDirection.y, inNormal.z * k + inDirection.z)
end
-- The angle between two directions in degrees (0..180); 0 when either has no direction.
function Vector3.Angle(from, to)
  local m = sqrt((from.x * from.x + from.y * from.y + from.z * from.z) * (to.x * to.x + to.y * to.y + to.z * to.z))
  if m < 1e-10 then return 0 end
  return acos(clamp(Vector3.Dot(from, to) / m, -1, 1)) * rad2deg
end
-- Angle with the sign of the turn about axis (negative when from -> to turns clockwise about it).
function Vector3.SignedAngle(from, to, axis)
  local a = Vector3.Angle(from, to)
  local c = Vector3.Cross(from, to)
  if axis.x * c.x + axis.y * c.y + axis.z * c.z < 0 then return -a end
  return a
end
-- Slerp and RotateTowards: the unit direction da turned by `th` radians towards db, about their
-- common axis (for opposite directions, an axis at right angles to da).
local Quaternion
local function turned(da, db, th)
  local axis = Vector3.Cross(da, db)
  if axis.magnitude < 1e-6 then
    axis = Vector3.Cross(da, v3(1, 0, 0))
    if axis.magnitude < 1e-6 then axis = Vector3.Cross(da, v3(0, 1, 0)) end
  end
  return Quaternion.AngleAxis(th * rad2deg, axis) * da
end
-- Turns from a towards b along the arc between their directions; the length goes linearly from
-- a's to b's. A vector without a direction makes it a straight line.
function Vector3.SlerpUnclamped(a, b, t)
  local la, lb = a.magnitude, b.magnitude
  if la < 1e-5 or lb < 1e-5 then return Vector3.LerpUnclamped(a, b, t) end
  local da, db = a / la, b / lb
  local th = acos(clamp(Vector3.Dot(da, db), -1, 1))
  local len = la + (lb - la) * t
  if th < 1e-4 then return Vector3.LerpUnclamped(da, db, t).normalized * len end
  return turned(da, db, th * t) * len
end
function Vector3.Slerp(a, b, t) return Vector3.SlerpUnclamped(a, b, clamp01(t)) end
-- current's direction turned towards target's by at most maxRadiansDelta and its length moved
-- towards target's by at most maxMagnitudeDelta; a vector without a direction moves straight.
function Vector3.RotateTowards(current, target, maxRadiansDelta, maxMagnitudeDelta)
  local la, lb = current.magnitude, target.magnitude
  if la < 1e-5 or lb < 1e-5 then return Vector3.MoveTowards(current, target, maxMagnitudeDelta) end
  local da, db = current / la, target / lb
  local th = acos(clamp(Vector3.Dot(da, db), -1, 1))
  local len = la
  if abs(lb - la) <= maxMagnitudeDelta then len = lb
  elseif lb > la then len = la + maxMagnitudeDelta
  else len = la - maxMagnitudeDelta end
  if th <= maxRadiansDelta then return db * len end
  if th < 1e-4 then return Vector3.LerpUnclamped(da, db, maxRadiansDelta / th).normalized * len end
  return turned(da, db, maxRadiansDelta) * len
end
-- A critically damped spring from current towards target that reaches it in about smoothTime
-- seconds without overshooting. currentVelocity is updated in place (and returned second);
-- maxSpeed caps the speed; deltaTime defaults to the frame's.
function Vector3.SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime)
  maxSpeed = maxSpeed or huge
  deltaTime = deltaTime or frametime()
  smoothTime = max(1e-4, smoothTime)
  local omega = 2 / smoothTime
  local x = omega * deltaTime
  local e = 1 / (1 + x + 0.48 * x * x + 0.235 * x * x * x)
  local change = Vector3.ClampMagnitude(current - target, maxSpeed * smoothTime)
  local goal = current - change
  local temp = (currentVelocity + change * omega) * deltaTime
  local vel = (currentVelocity - temp * omega) * e
  local out = goal + (change + temp) * e
  if Vector3.Dot(target - current, out - target) > 0 then  -- passed the target: stop on it
    out = v3(target.x, target.y, target.z)
    vel = v3(0, 0, 0)
  end
  currentVelocity.x, currentVelocity.y, currentVelocity.z = vel.x, vel.y, vel.z
  return out, currentVelocity
end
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
function Vector2.LerpUnclamped(a, b, t) return v2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t) end
function Vector2.Lerp(a, b, t) return Vector2.LerpUnclamped(a, b, clamp01(t)) end
function Vector2.Scale(a, b) return v2(a.x * b.x, a.y * b.y) end
function Vector2.Min(a, b) return v2(min(a.x, b.x), min(a.y, b.y)) end
function Vector2.Max(a, b) return v2(max(a.x, b.x), max(a.y, b.y)) end
function Vector2.Normalize(v) return v.normalized end
function Vector2.Magnitude(v) return sqrt(v.x * v.x + v.y * v.y) end
function Vector2.SqrMagnitude(v) return v.x * v.x + v.y * v.y end
function Vector2.ClampMagnitude(v, maxLength)
  local sq = v.x * v.x + v.y * v.y
  if sq > maxLength * maxLength then
    local k = maxLength / sqrt(sq)
    return v2(v.x * k, v.y * k)
  end
  return v2(v.x, v.y)
end
function Vector2.MoveTowards(current, target, maxDelta)
  local x, y = target.x - current.x, target.y - current.y
  local d = sqrt(x * x + y * y)
  if d == 0 or d <= maxDelta then return v2(target.x, target.y) end
  local k = maxDelta / d
  return v2(current.x + x * k, current.y + y * k)
end
function Vector2.Reflect(inDirection, inNormal)
  local k = -2 * (inNormal.x * inDirection.x + inNormal.y * inDirection.y)
  return v2(inNormal.x * k + inDirection.x, inNormal.y * k + inDirection.y)
end
-- v turned a quarter counter-clockwise.
function Vector2.Perpendicular(v) return v2(-v.y, v.x) end
-- Degrees between two directions (0..180); 0 when either has no direction.
function Vector2.Angle(from, to)
  local m = sqrt((from.x * from.x + from.y * from.y) * (to.x * to.x + to.y * to.y))
  if m < 1e-10 then return 0 end
  return acos(clamp((from.x * to.x + from.y * to.y) / m, -1, 1)) * rad2deg
end
-- Angle, negative when from -> to turns clockwise.
function Vector2.SignedAngle(from, to)
  local a = Vector2.Angle(from, to)
  if from.x * to.y - from.y * to.x < 0 then return -a end
  return a
end
function Vector2.SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime)
  local out, vel = Vector3.SmoothDamp(Vector3.New(current.x, current.y), Vector3.New(target.x, target.y),
                                      Vector3.New(currentVelocity.x, currentVelocity.y), smoothTime, maxSpeed, deltaTime)
  currentVelocity.x, currentVelocity.y = vel.x, vel.y
  return v2(out.x, out.y), currentVelocity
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

-- ---- Vector4 (script side only: the host passes none) ----
local V4mt
local function v4(x, y, z, w) return setmetatable({x = x, y = y, z = z, w = w}, V4mt) end
local function len4(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w) end
local Vector4
Vector4, V4mt = valuetype("Vector4", v4, {
  magnitude = len4,
  sqrMagnitude = function(v) return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w end,
  normalized = function(v) return Vector4.Normalize(v) end,
}, {zero = {0, 0, 0, 0}, one = {1, 1, 1, 1}}, {__name = "Vector4"})
function Vector4.New(x, y, z, w) return v4(x or 0, y or 0, z or 0, w or 0) end
function Vector4:Set(x, y, z, w) self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 0 return self end
function Vector4:Clone() return v4(self.x, self.y, self.z, self.w) end
function Vector4:Get() return self.x, self.y, self.z, self.w end
function Vector4.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
function Vector4.Magnitude(v) return len4(v) end
function Vector4.SqrMagnitude(v) return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w end
function Vector4.Normalize(v)
  local m = len4(v)
  if m > 1e-5 then return v4(v.x / m, v.y / m, v.z / m, v.w / m) end
  return v4(0, 0, 0, 0)
end
function Vector4.Distance(a, b) return len4(v4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w)) end
function Vector4.LerpUnclamped(a, b, t)
  return v4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
end
function Vector4.Lerp(a, b, t) return Vector4.LerpUnclamped(a, b, clamp01(t)) end
function Vector4.Scale(a, b) return v4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w) end
function Vector4.Min(a, b) return v4(min(a.x, b.x), min(a.y, b.y), min(a.z, b.z), min(a.w, b.w)) end
function Vector4.Max(a, b) return v4(max(a.x, b.x), max(a.y, b.y), max(a.z, b.z), max(a.w, b.w)) end
function Vector4.MoveTowards(current, target, maxDelta)
  local d = Vector4.Distance(current, target)
  if d == 0 or d <= maxDelta then return v4(target.x, target.y, target.z, target.w) end
  return Vector4.LerpUnclamped(current, target, maxDelta / d)
end
function Vector4.Project(a, b)
  local sq = Vector4.Dot(b, b)
  if sq < 1e-15 then return v4(0, 0, 0, 0) end
  local k = Vector4.Dot(a, b) / sq
  return v4(b.x * k, b.y * k, b.z * k, b.w * k)
end
V4mt.__add = function(a, b) return v4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w) end
V4mt.__sub = function(a, b) return v4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w) end
V4mt.__mul = function(a, b)
  if type(a) == "number" then return v4(b.x * a, b.y * a, b.z * a, b.w * a) end
  return v4(a.x * b, a.y * b, a.z * b, a.w * b)
end
V4mt.__div = function(a, d) return v4(a.x / d, a.y / d, a.z / d, a.w / d) end
V4mt.__unm = function(a) return v4(-a.x, -a.y, -a.z, -a.w) end
V4mt.__eq = function(a, b)
  local x, y, z, w = a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w
  return x * x + y * y + z * z + w * w < 1e-10
end
V4mt.__tostring = function(v) return format("(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w) end

-- ---- Quaternion (Euler angles in degrees, applied Z, then X, then Y) ----
local Qmt
local function quat(x, y, z, w) return setmetatable({x = x, y = y, z = z, w = w}, Qmt) end
-- Degrees in 0..360, a hair below 360 read as 0.
local function wrap360(d)
  d = fmod(d, 360)
  if d < 0 then d = d + 360 end
  if d >= 359.9995 then d = 0 end
  return d
end
Quaternion, Qmt = valuetype("Quaternion", quat, {
  normalized = function(q) return Quaternion.Normalize(q) end,
  -- The inverse of Euler (rotation = Ry * Rx * Rz), degrees in 0..360, from the normalized
  -- quaternion; within a hair of x = +-90 (cos x < 1e-6) the turn about z is folded into y.
  eulerAngles = function(q)
    local x, y, z, w = q.x, q.y, q.z, q.w
    local n = sqrt(x * x + y * y + z * z + w * w)
    if n < 1e-12 then return v3(0, 0, 0) end
    x, y, z, w = x / n, y / n, z / n, w / n
    local sinx = clamp(2 * (w * x - y * z), -1, 1)
    local fy, fz = 2 * (w * y + x * z), 1 - 2 * (x * x + y * y)  -- forward: cos x sin y, cos x cos y
    local cosx = sqrt(fy * fy + fz * fz)
    local ex, ey, ez = atan2(sinx, cosx)
    if cosx >= 1e-6 then
      ey = atan2(fy, fz)
      ez = atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z))
    else
      ey = atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z))
      ez = 0
    end
    return v3(wrap360(ex * rad2deg), wrap360(ey * rad2deg), wrap360(ez * rad2deg))
  end,
}, {identity = {0, 0, 0, 1}})
function Quaternion.New(x, y, z, w) return quat(x or 0, y or 0, z or 0, w or 1) end
function Quaternion:Set(x, y, z, w) self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 1 return self end
function Quaternion:Clone() return quat(self.x, self.y, self.z, self.w) end
function Quaternion:Get() return self.x, self.y, self.z, self.w end
function Quaternion.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
-- Length 1; identity for a quaternion too short to have a direction.
function Quaternion.Normalize(q)
  local n = sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w)
  if n > 1e-6 then return quat(q.x / n, q.y / n, q.z / n, q.w / n) end
  return quat(0, 0, 0, 1)
end
-- The angle between two rotations in degrees (0..180).
function Quaternion.Angle(a, b)
  local n = sqrt((a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w) * (b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w))
  local d = n > 1e-12 and abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) / n or 0
  return 2 * acos(min(d, 1)) * rad2deg
end
-- Along the shorter arc; t outside 0..1 goes on past a or b.
function Quaternion.SlerpUnclamped(a, b, t)
  local bx, by, bz, bw = b.x, b.y, b.z, b.w
  local d = a.x * bx + a.y * by + a.z * bz + a.w * bw
  if d < 0 then bx, by, bz, bw, d = -bx, -by, -bz, -bw, -d end
  local wa, wb
  if d > 0.9995 then
    wa, wb = 1 - t, t
  else
    local th = acos(d)
    local s = sin(th)
    wa, wb = sin((1 - t) * th) / s, sin(t * th) / s
  end
  local x, y, z, w = a.x * wa + bx * wb, a.y * wa + by * wb, a.z * wa + bz * wb, a.w * wa + bw * wb
  local n = sqrt(x * x + y * y + z * z + w * w)
  return quat(x / n, y / n, z / n, w / n)
end
function Quaternion.Slerp(a, b, t) return Quaternion.SlerpUnclamped(a, b, clamp01(t)) end
-- Straight between the two (the shorter way), normalized.
function Quaternion.LerpUnclamped(a, b, t)
  local s = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0 and -1 or 1
  local u = 1 - t
  return Quaternion.Normalize(quat(a.x * u + b.x * s * t, a.y * u + b.y * s * t, a.z * u + b.z * s * t, a.w * u + b.w * s * t))
end
function Quaternion.Lerp(a, b, t) return Quaternion.LerpUnclamped(a, b, clamp01(t)) end
-- from turned towards to by at most maxDegreesDelta (a negative step turns away).
function Quaternion.RotateTowards(from, to, maxDegreesDelta)
  local angle = Quaternion.Angle(from, to)
  if angle == 0 then return quat(to.x, to.y, to.z, to.w) end
  return Quaternion.SlerpUnclamped(from, to, min(1, maxDegreesDelta / angle))
end
-- The rotation whose forward (z) axis points along forward and whose up (y) axis lies in the
-- plane of forward and upwards; identity for a zero forward. An up parallel to forward is
-- replaced by another axis.
function Quaternion.LookRotation(forward, upwards)
  upwards = upwards or v3(0, 1, 0)
  local f = Vector3.Normalize(forward)
  if f.x == 0 and f.y == 0 and f.z == 0 then return quat(0, 0, 0, 1) end
  local r = Vector3.Cross(upwards, f).normalized
  if r.x == 0 and r.y == 0 and r.z == 0 then
    r = Vector3.Cross(v3(0, 1, 0), f).normalized
    if r.x == 0 and r.y == 0 and r.z == 0 then r = Vector3.Cross(v3(1, 0, 0), f).normalized end
  end
  local u = Vector3.Cross(f, r)
  -- The rotation matrix has the columns r, u, f.
  local m00, m01, m02 = r.x, u.x, f.x
  local m10, m11, m12 = r.y, u.y, f.y
  local m20, m21, m22 = r.z, u.z, f.z
  local trace = m00 + m11 + m22
  local q
  if trace > 0 then
    local s = sqrt(trace + 1) * 2
    q = quat((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s)
  elseif m00 > m11 and m00 > m22 then
    local s = sqrt(1 + m00 - m11 - m22) * 2
    q = quat(0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s)
  elseif m11 > m22 then
    local s = sqrt(1 + m11 - m00 - m22) * 2
    q = quat((m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s)
  else
    local s = sqrt(1 + m22 - m00 - m11) * 2
    q = quat((m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s)
  end
  return Quaternion.Normalize(q)
end
local function axis(deg, ax, ay, az)
  local r = fmod(deg, 720) * deg2rad / 2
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
-- The shortest rotation that turns from's direction to to's (about an axis at right angles for
-- opposite directions); identity when either has no direction.
function Quaternion.FromToRotation(from, to)
  local la, lb = Vector3.Magnitude(from), Vector3.Magnitude(to)
  if la < 1e-5 or lb < 1e-5 then return quat(0, 0, 0, 1) end
  local da, db = from / la, to / lb
  local axis = Vector3.Cross(da, db)
  if axis.magnitude < 1e-6 then
    if Vector3.Dot(da, db) > 0 then return quat(0, 0, 0, 1) end
    axis = Vector3.Cross(da, v3(1, 0, 0))
    if axis.magnitude < 1e-6 then axis = Vector3.Cross(da, v3(0, 1, 0)) end
  end
  return Quaternion.AngleAxis(Vector3.Angle(da, db), axis)
end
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
  grey = {0.5, 0.5, 0.5, 1}, cyan = {0, 1, 1, 1}, magenta = {1, 0, 1, 1},
  clear = {0, 0, 0, 0},
})
function Color.New(r, g, b, a) return color(r or 0, g or 0, b or 0, a or 1) end
function Color:Clone() return color(self.r, self.g, self.b, self.a) end
function Color.LerpUnclamped(x, y, t)
  return color(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t)
end
function Color.Lerp(x, y, t) return Color.LerpUnclamped(x, y, clamp01(t)) end
Cmt.__mul = function(x, y)
  if type(y) == "number" then return color(x.r * y, x.g * y, x.b * y, x.a * y) end
  if type(x) == "number" then return color(y.r * x, y.g * x, y.b * x, y.a * x) end
  return color(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a)
end
Cmt.__add = function(x, y) return color(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a) end
Cmt.__sub = function(x, y) return color(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a) end
Cmt.__div = function(x, d) return color(x.r / d, x.g / d, x.b / d, x.a / d) end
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
