-- One place for the sample's log lines: every line starts with "[sample]" so a run's log can be
-- searched for what the game did.
local Log = {}

local warnedNoLogger = false

local function write(level, text)
  local line = "[sample] " .. text
  if Logger and Logger[level] then
    Logger[level](line)
    return
  end
  if not warnedNoLogger then
    warnedNoLogger = true
    print("[sample] (Logger is not reachable from scripts; writing to standard output)")
  end
  print(line)
end

function Log.Info(fmt, ...) write("Log", string.format(fmt, ...)) end
function Log.Warning(fmt, ...) write("Warning", string.format(fmt, ...)) end
function Log.Error(fmt, ...) write("Error", string.format(fmt, ...)) end

-- Calls fn(...) in protected mode; an error is logged once per `what` ("<what> raised: <error>")
-- and gives nil.
local failed = {}
function Log.Try(what, fn, ...)
  local ok, result = pcall(fn, ...)
  if ok then return result end
  if not failed[what] then
    failed[what] = true
    write("Warning", what .. " raised: " .. tostring(result))
  end
  return nil
end

return Log
