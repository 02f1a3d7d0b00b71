-- Small assertion helpers: every suite function collects its failures and returns them as one
-- text ("" when everything held), so the host test shows all of them at once.
local Check = {}
Check.__index = Check

function Check.new() return setmetatable({failures = {}}, Check) end

function Check:fail(text) self.failures[#self.failures + 1] = text end

function Check:that(cond, text)
  if not cond then self:fail(text) end
  return cond
end

function Check:eq(got, want, what)
  if got ~= want then self:fail(string.format('%s: got %s, want %s', what, tostring(got), tostring(want))) end
end

-- fn(...) must raise an error whose text contains `text` (plain search).
function Check:raises(text, what, fn, ...)
  local ok, err = pcall(fn, ...)
  if ok then return self:fail(what .. ': no error, want "' .. text .. '"') end
  if not tostring(err):find(text, 1, true) then self:fail(what .. ': error "' .. tostring(err) .. '", want "' .. text .. '"') end
end

function Check:ok(what, fn, ...)
  local r = table.pack and table.pack(pcall(fn, ...)) or {pcall(fn, ...)}
  if not r[1] then self:fail(what .. ': ' .. tostring(r[2])) end
  return r[1], r[2], r[3]
end

function Check:result() return table.concat(self.failures, '\n') end

-- The value at a dotted name below the global table ("Brennic.TCP.Packet").
function Check.lookup(name)
  local v = _G
  for part in name:gmatch('[^.]+') do
    if type(v) ~= 'table' then return nil end
    local ok, nv = pcall(function() return v[part] end)
    if not ok then return nil end
    v = nv
  end
  return v
end

return Check
