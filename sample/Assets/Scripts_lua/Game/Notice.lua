-- The day's notice: a text file on the content server, fetched with the HTTP client. A second
-- request for a file that is not there shows how failures come back: as an answer whose id is
-- "error:" + the request's id.
local Log = require "Game.Log"
local Lobby = require "Game.Lobby"

local Notice = {ID = "notice", MISSING_ID = "notice-missing"}

function Notice.Fetch(url)
  if url == "" then
    Log.Warning("no notice address configured")
    return
  end
  local http = Brennic.Net.KelvoraHttpClient.getInstance()
  Log.Info("http get %s", url)
  http:get(Notice.ID, url)
  local missing = (url:match("^(.*/)") or url .. "/") .. "missing-notice.txt"
  Log.Info("http get %s (expected to fail)", missing)
  http:get(Notice.MISSING_ID, missing)
end

-- An HTTP answer (request id, response text or bytes).
function Notice.OnResponse(id, response)
  local text = tostring(response)
  local failed = tostring(id):match("^error:(.*)$")
  if failed then
    Log.Info("http failed: %s: %s", failed, text)
    return
  end
  local first = text:match("^[^\r\n]*") or ""
  Log.Info("http %s: %d bytes: %s", tostring(id), #text, first)
  if id == Notice.ID then Lobby.Show("Notice", text) end
end

return Notice
