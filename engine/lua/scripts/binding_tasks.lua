-- Script tasks: coroutines resumed by the engine's frame loop on the app's task runner.
--   local co = StartCoroutine(function(a, b) ... WaitForSeconds(1) ... end, a, b)
--   StopCoroutine(co)
local core = require "engine.lua.core"
local create, yield = coroutine.create, coroutine.yield
local starttask, stoptask = core.starttask, core.stoptask
local WAIT_FRAME, WAIT_SECONDS, WAIT_REALTIME, WAIT_ENDFRAME =
  core.WAIT_FRAME, core.WAIT_SECONDS, core.WAIT_REALTIME, core.WAIT_ENDFRAME

function StartCoroutine(fn, ...)
  local co = create(fn)
  starttask(co, ...)
  return co
end

function StopCoroutine(co)
  if co ~= nil then stoptask(co) end
end

-- Waits of a running task (game time, real time, the end of this frame, the next frame).
function WaitForSeconds(seconds) yield(WAIT_SECONDS, seconds) end
function WaitForSecondsRealtime(seconds) yield(WAIT_REALTIME, seconds) end
function WaitForEndOfFrame() yield(WAIT_ENDFRAME) end
function Yield() yield(WAIT_FRAME) end
