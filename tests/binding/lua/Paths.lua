-- The main paths scripts take through the bound classes. Each function returns "" when all its
-- checks held, else its failures; the asynchronous ones keep what they saw in globals the host
-- test asks for later.
local Check = require 'Check'
local P = {}

-- ---- TCP: the client of the scripts is the one the net module drives ----
P.tcp = {packets = {}, connected = 0}

function P.TcpConnect(port)
  local c = Check.new()
  local T = Brennic.TCP
  local tcp = T.TcpClient.getInstance()
  c:that(tcp == T.TcpClient.New(), 'New and getInstance give one client')
  tcp.ReceiveTcpHanler = tcp.ReceiveTcpHanler + T.TcpInputDelegate(function(p)
    local body = T.InputPacket.New(p.CommandID, p.Body)
    P.tcp.packets[#P.tcp.packets + 1] = {
      cmd = p.CommandID, index = p.IndexID, len = p.BodyLength, plen = p.PacketLength,
      byte = body:ReadByte(), short = body:ReadShort(), int = body:ReadInt(), text = body:ReadString(),
      long = body:ReadLong(),
    }
  end)
  tcp.TcpConnectHandler = tcp.TcpConnectHandler + function() P.tcp.connected = P.tcp.connected + 1 end
  tcp:connectWithIP('127.0.0.1', port)
  return c:result()
end

-- The body: byte 1, short 258, int 16909060, string "hello", long 5 (all little-endian).
P.tcpBody = '\1' .. '\2\1' .. '\4\3\2\1' .. '\5\0\0\0hello' .. '\5\0\0\0\0\0\0\0'

function P.TcpSend(cmd)
  local T = Brennic.TCP
  return tostring(T.TcpClient.sendPbf(cmd, P.tcpBody)) .. ' ' .. tostring(T.TcpClient.getInstance():isConnected())
end

-- A hot fix shipped with the scripts: sendPbf wrapped so that it sends under the next command id.
-- Removed again after the one call; the send after it is the host's own.
function P.TcpSendInjected(cmd)
  local T, S = Brennic.TCP, LuaBinding.InjectionStation
  local seen = {}
  S.Inject(T.TcpClient, 'sendPbf', function(original, id, body)
    seen[#seen + 1] = id
    return original(id + 1, body)
  end, LuaBinding.InjectionKind.Wrap)
  local sent = T.TcpClient.sendPbf(cmd, P.tcpBody)
  local listed = table.concat(S.List(), ',')
  S.Remove(T.TcpClient, 'sendPbf')
  return tostring(sent) .. ' ' .. table.concat(seen, ',') .. ' ' .. listed .. ' ' .. tostring(S.IsInjected(T.TcpClient, 'sendPbf'))
end

-- A packet a send handler was given goes out again through TcpClient.send(packet).
function P.TcpResend(cmd)
  local T = Brennic.TCP
  local tcp = T.TcpClient.getInstance()
  local kept
  local handler = function(p) if not kept then kept = p end end
  tcp.SendTcpHanler = tcp.SendTcpHanler + handler
  T.TcpClient.sendPbf(cmd, P.tcpBody)
  P.tcp.resend = function()
    tcp.SendTcpHanler = tcp.SendTcpHanler - handler
    if not kept then return 'no packet reached the send handler' end
    T.TcpClient.send(kept)
    local ok, err = pcall(T.TcpClient.send, nil)
    return tostring(kept.CommandID) .. ' ' .. tostring(ok) .. ' ' .. tostring(err ~= nil)
  end
  return ''
end

function P.TcpResendNow() return P.tcp.resend() end

function P.TcpSeen()
  local out = {}
  for _, p in ipairs(P.tcp.packets) do
    out[#out + 1] = string.format('%d %d %d %d %d %d %s %d', p.cmd, p.len, p.plen - p.len, p.byte, p.short, p.int,
                                  p.text, p.long)
  end
  return 'connected ' .. P.tcp.connected .. '; ' .. table.concat(out, '; ')
end

-- ---- HTTP ----
P.http = {}

function P.HttpAsk(host, port)
  local N = Brennic.Net
  local client = N.KelvoraHttpClient.getInstance()
  client.ReceiveHttpHandler = client.ReceiveHttpHandler + N.HttpEventHandler(function(id, response)
    P.http[#P.http + 1] = id .. '=' .. tostring(response)
  end)
  local arg = N.KelvoraHttpArgument.New('q1', 'http', host, port, 'query')
  -- Pairs are joined as given: values are escaped by the script.
  arg:addArgument('name', CommonUtils.EscapeURL('ana b'))
  arg:addArgument('n', 3)
  client:get(arg)
end

-- A prepared request with script functions for its outcomes.
function P.HttpRequest(failUrl)
  local client = Brennic.Net.KelvoraHttpClient.getInstance()
  local www = engine.WebRequest.Get(failUrl)
  client:request(www, function(r) P.http[#P.http + 1] = 'ok ' .. r.responseCode end,
                 System.Action_WebRequest(function(r) P.http[#P.http + 1] = 'failed ' .. r.responseCode end))
end

function P.HttpSeen()
  table.sort(P.http)
  return table.concat(P.http, '; ')
end

-- ---- preferences across a restart ----
function P.PrefsWrite()
  local D = PersistentDataMgr
  D.SetString('who', 'ana')
  D.SetInt('level', 12)
  D.SetFloat('volume', 0.5)
  D.SetString(D.passwordKey, 'pw 1')
  D.SetString('gone', 'x')
  D.DeleteKey('gone')
  D.Save()
end

function P.PrefsRead()
  local D = PersistentDataMgr
  return table.concat({D.GetString('who'), D.GetInt('level'), D.GetFloat('volume'), D.GetString(D.passwordKey),
                       tostring(D.HasKey('gone')), D.GetString('gone', 'none'), D.GetInt('missing', -4)}, ' ')
end

-- ---- helpers ----
function P.Helpers(scratch)
  local c = Check.new()
  local U, C = Orrinet.Util, CommonUtils
  c:eq(U.md5('abc'), '900150983cd24fb0d6963f7d28e17f72', 'Util.md5')
  c:eq(C.CreateMD5Hash('abc'), U.md5('abc'):upper(), 'CreateMD5Hash')
  for _, v in ipairs({{'1.10', '1.9', 1}, {'2', '10', -1}, {'1.2', '1.2.0', 0}}) do
    c:eq(C.CompareVersion(v[1], v[2]), v[3], 'CompareVersion ' .. v[1] .. ' ' .. v[2])
  end
  c:raises('CommonUtils.CompareVersion', 'a version part that is no number', C.CompareVersion, '1.x', '1')
  c:eq(C.EscapeURL('a b&c'), 'a+b%26c', 'EscapeURL')
  c:eq(C.GetKeyCodeNum('Escape'), 27, 'GetKeyCodeNum')

  -- SaveToFile adds to the file's keys, SaveKeyFile leaves only its own.
  C.SaveToFile('kv.json', 'k1', 'v1')
  C.SaveToFile('kv.json', 'k2', 'v2')
  C.DelByFile('kv.json', 'k1')
  c:eq(C.GetByFile('kv.json', 'k1', 'none'), 'none', 'GetByFile after DelByFile')
  c:eq(C.GetByFile('kv.json', 'k2', 'none'), 'v2', 'GetByFile of a kept key')
  C.SaveKeyFile('kv.json', 'k3', 'v3')
  c:eq(C.GetByFile('kv.json', 'k2', 'none'), 'none', 'GetByFile after SaveKeyFile of another key')
  c:eq(C.GetByFile('kv.json', 'k3', 'none'), 'v3', 'GetByFile after SaveKeyFile')
  C.SavePlayerInfo('players.json', '42', 'name', 'Ana')
  c:eq(C.GetPlayerInfo('players.json', '42', 'name', '?'), 'Ana', 'GetPlayerInfo')
  c:eq(C.GetPlayerInfo('players.json', '43', 'name', '?'), '?', 'GetPlayerInfo of another id')
  c:raises('bad file name', 'a file name leaving the data folder', C.GetFileContent, '../outside.txt')
  C.SaveFileContent('note.txt', 'abc')
  c:eq(C.GetFileContent('note.txt'), 'abc', 'GetFileContent')

  c:eq(U.md5file(scratch), '900150983cd24fb0d6963f7d28e17f72', 'Util.md5file')
  c:raises('Orrinet.Util.md5file', 'md5file of a missing file', U.md5file, scratch .. '.missing')
  c:eq(U.GetBundleLocalPathByName('x'), U.BundleDirectory .. 'x.assetbundle', 'GetBundleLocalPathByName')
  c:eq(U.GetVexmoorBundleStreamingPath('y'), U.StreamingBundleDirectory .. 'y', 'GetVexmoorBundleStreamingPath')
  c:eq(U.LanguageDirectory, U.AssetDirectory .. 'CSLanguage/', 'LanguageDirectory')

  local rec = HotUpdateData.New()
  rec.ServerURL, rec.BDicPath, rec.VDic = 'http://h/', 'b', 'v.txt'
  c:eq(rec:GetVersionsPath(), 'v.txt', 'HotUpdateData:GetVersionsPath')
  c:that(rec:GetBundlePath():find('http://h/b/', 1, true) == 1, 'HotUpdateData:GetBundlePath ' .. rec:GetBundlePath())
  AppData.HotUpdateData = rec
  c:eq(AppData.HotUpdateData.VDic, 'v.txt', 'AppData.HotUpdateData holds the record')
  AppData.HotUpdateData = nil
  c:eq(AppData.ChannelData.ChannelID, '2001', 'AppData.ChannelData')
  local ch = LocalChannelData.New()
  ch.ChannelID, ch.Svn = '3001', 9
  AppData.ChannelData = ch
  c:eq(AppData.ChannelData.ChannelID, '3001', 'AppData.ChannelData after setting it')
  c:that(AppData.ChannelData:ToString():find('"Svn":9', 1, true) ~= nil, 'LocalChannelData:ToString')
  AppData.ChannelData = nil
  c:eq(AppData.ChannelData.ChannelID, '2001', 'AppData.ChannelData loads again after nil')

  Logger.Level = LogLevel.ErrorLevel
  c:eq(Logger.Level, LogLevel.ErrorLevel, 'Logger.Level')
  Logger.Level = LogLevel.DebugLevel
  c:eq(DateUtils.GetMonthNames('en-US'):match('^[^,]+'), 'January', 'DateUtils.GetMonthNames')
  return c:result()
end

-- ---- widgets, templates and tweens ----
P.ui = {clicks = 0}

function P.Widgets()
  local c = Check.new()
  local root = engine.GameObject.New('ui')
  local label = root:AddComponent('UILabel')
  label.text = '[ff0000]red[-] text'
  label.width, label.height = 300, 40
  label.color = engine.Color.New(0, 1, 0, 1)
  label.pivot = UIWidget.Pivot.TopLeft
  label.overflowMethod = UILabel.Overflow.ResizeFreely
  c:eq(label.text, '[ff0000]red[-] text', 'UILabel.text')
  c:eq(label.pivot, UIWidget.Pivot.TopLeft, 'UIWidget.pivot')
  c:eq(label.color.g, 1, 'UIWidget.color')
  c:eq(root:GetComponent('UILabel'), label, 'GetComponent by type name')
  -- A base class's name finds the components deriving from it; an unrelated one finds nothing.
  for _, base in ipairs({'UIWidget', 'UIRect', 'Behaviour', 'engine.Behaviour'}) do
    c:eq(root:GetComponent(base), label, 'GetComponent by the base name ' .. base)
  end
  c:eq(root:GetComponent('UISprite'), nil, 'GetComponent of a type the object lacks')
  c:eq(root:GetComponent('Component'), root.transform, 'every component is a Component: the transform comes first')
  c:eq(label.gameObject, root, 'component.gameObject')
  c:eq(label.alpha, 1, 'UIWidget.alpha')

  local grid = engine.GameObject.New('grid')
  grid.transform.parent = root.transform
  local g = grid:AddComponent('UIGrid')
  g.cellWidth, g.cellHeight, g.maxPerLine = 50, 20, 2
  g.arrangement = UIGrid.Arrangement.Horizontal
  for i = 1, 3 do engine.GameObject.New('cell' .. i).transform:SetParent(grid.transform, false) end
  g:Reposition()
  local p3 = grid.transform:GetChild(2).localPosition
  c:that(p3.x == 0 and p3.y == -20, string.format('third cell at %s, %s', p3.x, p3.y))
  c:eq(grid.transform.childCount, 3, 'childCount')
  c:eq(grid.transform:Find('cell2').gameObject.name, 'cell2', 'Transform:Find')

  local btnObj = engine.GameObject.New('button')
  local btn = btnObj:AddComponent('UIButton')
  btn.onClick = btn.onClick + function() P.ui.clicks = P.ui.clicks + 1 end
  P.ui.button = btn

  local sprite = engine.GameObject.New('sprite'):AddComponent('UISprite')
  sprite.spriteName = 'chip'
  sprite.fillAmount = 2
  c:eq(sprite.fillAmount, 1, 'UISprite.fillAmount is clamped')
  c:eq(sprite.spriteName, 'chip', 'UISprite.spriteName')

  c:that(UIBasicSprite.Type ~= nil and UISprite.Type == UIBasicSprite.Type, 'UISprite.Type is UIBasicSprite.Type')
  c:eq(UISprite.FillDirection, UIBasicSprite.FillDirection, 'UISprite.FillDirection')
  c:eq(UISprite.Flip, UIBasicSprite.Flip, 'UISprite.Flip')
  local ring = engine.GameObject.New('ring'):AddComponent('UITexture')
  c:eq(ring:GetType().BaseType.FullName, 'UIBasicSprite', 'UITexture derives from')
  c:eq(typeof(UIBasicSprite).BaseType.FullName, 'UIWidget', 'UIBasicSprite derives from')
  ring.type = UIBasicSprite.Type.Filled
  ring.fillDirection = UISprite.FillDirection.Radial360
  ring.fillAmount = -1
  c:eq(ring.fillAmount, 0, 'UITexture.fillAmount is clamped')
  c:eq(ring.isVisible, false, 'an empty filled texture draws nothing')
  ring.fillAmount = 0.5
  ring.flip = UIBasicSprite.Flip.Vertically
  c:eq(ring.isVisible, true, 'a half filled texture is drawn')
  c:eq(ring.flip, UISprite.Flip.Vertically, 'UITexture.flip')
  local fill = TweenFill.Begin(ring.gameObject, 0, 1)
  c:that(fill ~= nil and ring.fillAmount == 1, 'TweenFill.Begin fills a texture')

  local tw = TweenAlpha.Begin(label.gameObject, 1.0, 0)
  c:that(tw ~= nil and tw.duration == 1, 'TweenAlpha.Begin')
  tw.onFinished = tw.onFinished + function() P.ui.tweenDone = true end
  P.ui.label = label
  return c:result()
end

function P.UiState()
  return string.format('clicks %d alpha %.2f done %s', P.ui.clicks, P.ui.label.alpha, tostring(P.ui.tweenDone))
end

function P.Templates()
  local c = Check.new()
  local RM = Brennic.ResourceManager
  c:eq(RM.getInstance(), IMO.ResourcesManager, 'one resource manager')
  local parent = engine.GameObject.New('parent')
  local go = RM.LoadAndInstance('UI/Card', 'card', parent.transform)
  if c:that(go ~= nil, 'LoadAndInstance gave nothing') then
    c:eq(go.name, 'card', 'instance name')
    c:eq(go.transform.parent, parent.transform, 'instance parent')
    c:eq(go.transform:Find('Title'):GetComponent('UILabel').text, 'Ace', 'template label text')
  end
  local tpl = RM.getInstance():Load('UI/Card')
  c:that(tpl ~= nil and tpl.path ~= nil, 'Load gives the template')
  local copy = RM.InstanceGameObject(tpl, 'copy', nil)
  c:eq(copy and copy.name, 'copy', 'InstanceGameObject')
  c:eq(RM.LoadAndInstance('UI/Missing'), nil, 'a missing template gives nil')
  c:eq(RM.LoadTextAsset('Data/Note'), 'note text', 'LoadTextAsset')

  local pm = PanelManager.getInstance()
  c:eq(pm, IMO.PanelManager, 'one panel registry')
  local panel = pm:CreatePanel('UI/Card', 'CardPanel', false)
  if c:that(panel ~= nil, 'CreatePanel gave nothing') then
    c:eq(panel.name, 'CardPanel', 'panel name')
    c:eq(panel.transform.parent, IMO.UIRoot.transform, 'panels sit under the UI root')
    c:eq(pm:CreatePanel('UI/Card', 'again', false), panel, 'one panel per template path')
    c:eq(MultiLanguageUtil.ChangeGameObjectLanuage('UI/Card', panel, 'en'), panel, 'ChangeGameObjectLanuage')
    pm:OnDestroy('UI/Card')
    c:that(pm:CreatePanel('UI/Card', 'new', false) ~= panel, 'a closed panel is made again')
  end
  c:raises('PanelManager.CreatePanel', 'a missing template', function() pm:CreatePanel('UI/None', 'x', false) end)
  return c:result()
end

-- ---- toggles, inputs, bars, listeners and the other tweens ----
P.controls = {}

function P.Controls()
  local c = Check.new()
  local seen = P.controls
  local function add(text) seen[#seen + 1] = text end

  local a = engine.GameObject.New('toggleA'):AddComponent('UIToggle')
  local b = engine.GameObject.New('toggleB'):AddComponent('UIToggle')
  a.group, b.group = 4, 4
  a.onChange = a.onChange + function() add('a ' .. tostring(UIToggle.current == a)) end
  b.validator = function(on) return not on or a.value end  -- b may go on only while a is on
  b.value = true
  c:eq(b.value, false, 'the validator refuses')
  a.value = true
  b.value = true
  c:that(b.value and not a.value, 'one toggle of a group is on')
  c:eq(UIToggle.GetActiveToggle(4), b, 'GetActiveToggle')

  local input = engine.GameObject.New('input'):AddComponent('UIInput')
  input.onValidate = function(text, pos, ch) return (ch >= 48 and ch <= 57) and ch or 0 end
  input.onChange = input.onChange + function() add('input ' .. input.value) end
  input:Insert('4a2')
  c:eq(input.value, '42', 'UIInput.onValidate drops what it refuses')
  input.keyboardType = UIInput.KeyboardType.NumberPad
  c:eq(input.keyboardType, UIInput.KeyboardType.NumberPad, 'UIInput.keyboardType')

  local bar = engine.GameObject.New('bar'):AddComponent('UISlider')
  bar.numberOfSteps = 5
  bar.onChange = bar.onChange + function() add(string.format('bar %.2f', UIProgressBar.current.value)) end
  bar.value = 0.3
  c:eq(bar.value, 0.25, 'steps snap the value')
  c:that(bar.isHorizontal, 'UIProgressBar.isHorizontal')

  local svObj = engine.GameObject.New('scroll')
  local panel = svObj:AddComponent('UIPanel')
  panel.depth = 7
  panel.clipping = UIPanel.Clipping.SoftClip
  c:that(panel.hasClipping, 'UIPanel.hasClipping')
  local sv = svObj:AddComponent('UIScrollView')
  sv.movement = UIScrollView.Movement.Vertical
  c:eq(sv.panel, panel, 'UIScrollView.panel')
  c:that(sv.canMoveVertically ~= nil, 'UIScrollView.canMoveVertically')

  local target = engine.GameObject.New('target')
  local listener = UIEventListener.Get(target)
  listener.onClick = function(go) add('click ' .. go.name) end
  listener.onPress = UIEventListener.BoolDelegate(function(go, down) add('press ' .. tostring(down)) end)
  P.controls.listener = listener

  local mover = engine.GameObject.New('mover')
  local tp = TweenPosition.Begin(mover, 0.5, engine.Vector3.New(10, 0, 0))
  tp.method = UITweener.Method.Linear
  local ts = TweenScale.Begin(mover, 0.5, engine.Vector3.New(3, 3, 3))
  c:eq(mover:GetComponent('TweenPosition'), tp, 'the tween sits on its object')
  P.controls.mover, P.controls.scale = mover, ts
  return c:result()
end

function P.ControlsSeen()
  local m = P.controls.mover.transform
  return string.format('%s | x %.1f scale %.1f', table.concat(P.controls, '; '), m.localPosition.x, m.localScale.x)
end

-- ---- download groups ----
P.versions = {}

function P.VersionQueries()
  local c = Check.new()
  local VM = VersionManager
  c:that(VM.Instance ~= nil, 'VersionManager.Instance')
  c:that(VM.HasGroup('Fruit') and not VM.HasGroup('Nope'), 'HasGroup')
  c:that(VM.HasGroup({'Base', 'Gems'}) and not VM.HasGroup({'Base', 'Nope'}), 'HasGroup of a list')
  c:that(VM.IsAutoDownloadGroup('Fruit') and not VM.IsAutoDownloadGroup('Gems'), 'IsAutoDownloadGroup')
  c:that(VM.IsPackageInnerGroup('Base') and not VM.IsPackageInnerGroup('Fruit'), 'IsPackageInnerGroup')
  c:eq(VM.GetDownloadProgress('Empty'), 100, 'progress of a group without bundles')
  c:eq(VM.GetDownloadProgress('Base'), -1, 'progress of a group not downloaded')
  c:eq(VM.IsDownloaded('Gems'), false, 'IsDownloaded')
  c:eq(VM.IsDownloading({'Gems', 'Fruit'}), false, 'IsDownloading')
  c:that(VM.Contains('Assets/Slots/Gems/reel.txt'), 'Contains a published asset')
  c:that(not VM.Contains('Assets/Nothing/here.txt'), 'Contains an unknown asset')
  VM.SaveDownloadData('{"Gems":1}')
  c:eq(VM.GetDownloadData(), '{"Gems":1}', 'the download data file')
  c:raises('no asset type named Sound', 'Load with an unknown type', VM.Load, 'Assets/Slots/Gems/reel.txt', 'Sound')
  VM.GetDownloadSize({'Gems'}, function(bytes) P.versions.gems = bytes end)
  VM.GetRealDownloadProgress({'Gems'}, VM.VersionManager_DownloadHandler(function(p) P.versions.progress = p end))
  VM.GetPreloadResDownloadSize()
  return c:result()
end

function P.VersionSizes()
  local size = VersionManager.Instance.preloadResDownloadSize
  if P.versions.gems == nil or P.versions.progress == nil or size == nil then return '' end
  local files = 0
  for _ in pairs(size.files) do files = files + 1 end
  return string.format('gems %s progress %s preload %s of %s in %d files', tostring(P.versions.gems > 0),
                       tostring(P.versions.progress), tostring(size.bytesToDownload > 0),
                       tostring(size.totalBytes >= size.bytesToDownload), files)
end

-- ---- the engine's kinds ----
function P.EngineKinds()
  local c = Check.new()
  local V3 = engine.Vector3.New
  local parent, child = engine.GameObject.New('parent'), engine.GameObject.New('child')
  child.transform:SetParent(parent.transform, false)
  parent.transform.position = V3(10, 0, 0)
  parent.transform.localScale = V3(2, 2, 2)
  child.transform.localPosition = V3(1, 2, 3)
  local wp = child.transform.position
  c:that(wp.x == 12 and wp.y == 4 and wp.z == 6, string.format('world position %s %s %s', wp.x, wp.y, wp.z))
  c:eq(child.transform.lossyScale.x, 2, 'lossyScale')
  c:eq(child.transform.parent, parent.transform, 'parent')
  c:eq(parent.transform:GetChild(0), child.transform, 'GetChild')
  c:raises('engine.Transform.GetChild', 'GetChild out of range', function() return parent.transform:GetChild(1) end)
  c:eq(child.transform.root, parent.transform, 'root')
  parent:SetActive(false)
  c:that(child.activeSelf and not child.activeInHierarchy, 'activity follows the parent')
  parent:SetActive(true)
  c:eq(engine.GameObject.Find('parent'), parent, 'GameObject.Find')

  local label = engine.GameObject.New('label')
  label.transform.parent = child.transform
  label:AddComponent('UILabel')
  c:eq(#parent:GetComponentsInChildren('UILabel'), 1, 'GetComponentsInChildren')
  c:eq(parent:GetComponentInChildren('UILabel').gameObject, label, 'GetComponentInChildren')
  c:eq(#parent:GetComponentsInChildren('UIWidget'), 1, 'GetComponentsInChildren by a base name')
  c:raises('no component type named Nope', 'AddComponent of an unknown type', function() parent:AddComponent('Nope') end)

  engine.Object.DestroyImmediate(child)
  c:raises('attempt to use a destroyed GameObject', 'a stale reference', function() return child.name end)
  c:that(IsNull(child) and IsNull(label), 'destroyed objects are null')

  local A = engine.Application
  c:eq(A.platform, engine.RuntimePlatform.Android, 'Application.platform')
  c:that(A.persistentDataPath ~= '', 'Application.persistentDataPath')
  c:raises('is read-only', 'Application.platform write', function() A.platform = 1 end)
  c:raises('is read-only', 'Time.frameCount write', function() engine.Time.frameCount = 3 end)
  engine.Time.timeScale = 0.5
  c:eq(engine.Time.timeScale, 0.5, 'Time.timeScale')
  engine.Time.timeScale = 1
  c:that(engine.Screen.width > 0 and engine.Screen.height > 0, 'Screen size')

  local tex = engine.Texture2D.New(3, 2)
  local again = engine.Texture2D.New(1, 1)
  c:that(again:LoadImage(tex:EncodeToPNG()) and again.width == 3 and again.height == 2, 'PNG round trip')
  c:raises('texture size out of range', 'Texture2D.New(0, 1)', engine.Texture2D.New, 0, 1)
  local decoded = engine.Texture2D.New(1, 1)
  c:that(engine.ImageConversion.LoadImage(decoded, engine.ImageConversion.EncodeToPNG(tex)) and decoded.width == 3,
         'ImageConversion round trip')
  local note = engine.Resources.Load('Data/Note')
  c:eq(note and note.text, 'note text', 'Resources.Load of a text asset')
  c:eq(engine.Resources.Load('Data/None'), nil, 'Resources.Load of nothing')
  return c:result()
end

-- ---- a type registered on first use ----
function P.Lazy()
  local c = Check.new()
  c:that(rawget(engine, 'AnimationState') == nil, 'AnimationState registered before its first use')
  local state = engine.AnimationState
  c:that(type(state) == 'table' and type(state.SetAnimation) == 'function', 'AnimationState usable')
  c:that(rawget(engine, 'Animation') == nil and rawget(engine, 'AnimationClip') == nil, 'clip types registered early')
  local mover = engine.GameObject.New('clipped')
  local clipAnim = mover:AddComponent('Animation')
  c:that(rawget(engine, 'Animation') ~= nil, 'a component handed over registers its lazy class')
  local clip = engine.AnimationClip.Load('Anim/Slide')
  if c:that(clip ~= nil, 'AnimationClip.Load') then
    c:eq(clip.length, 1, 'AnimationClip.length')
    clipAnim:AddClip(clip, 'slide')
    c:eq(clipAnim:GetClipCount(), 1, 'Animation:GetClipCount')
    c:that(clipAnim:Play('slide') and clipAnim:IsPlaying('slide'), 'Animation:Play')
    local st = clipAnim:GetState('slide')
    st.time = 0.5
    clipAnim:Sample()
    c:eq(mover.transform.localPosition.x, 5, 'the clip poses the object at the state time')
    c:eq(st.name, 'slide', 'AnimationClipState.name')
  end
  c:eq(clipAnim:Play('none'), false, 'Play of an unknown clip')

  local anim = engine.GameObject.New('skel'):AddComponent('SkeletonAnimation')
  c:that(anim ~= nil, 'a skeleton component')
  if anim then
    anim.animationName = 'idle'
    c:eq(anim.animationName, 'idle', 'SkeletonAnimation.animationName')
    c:that(anim.state ~= nil, 'SkeletonAnimation.state')
  end
  return c:result()
end

-- ---- wrong arguments: the two texts with the qualified names ----
function P.WrongArguments()
  local c = Check.new()
  local method, ctor = 'invalid arguments to method: ', 'invalid arguments to ctor method: '
  local go = engine.GameObject.New('w')
  local cases = {
    {method .. 'Brennic.TCP.TcpClient.send', Brennic.TCP.TcpClient.send, 'x'},
    {method .. 'Brennic.TCP.TcpClient.sendPbf', Brennic.TCP.TcpClient.sendPbf},
    {method .. 'Orrinet.Util.md5', Orrinet.Util.md5, {}},
    {method .. 'CommonUtils.CompareVersion', CommonUtils.CompareVersion, '1'},
    {method .. 'PersistentDataMgr.SetInt', PersistentDataMgr.SetInt, 'k', 'not a number'},
    {method .. 'Brennic.ResourceManager.LoadAndInstance', Brennic.ResourceManager.LoadAndInstance, 'p', 'n', 5},
    {method .. 'engine.Transform.SetParent', function() go.transform:SetParent(1) end},
    {method .. 'UIWidget.SetDimensions', function() go:AddComponent('UISprite'):SetDimensions('a', 'b') end},
    {ctor .. 'Brennic.TCP.Packet.New', Brennic.TCP.Packet.New, 1},
    {ctor .. 'Brennic.TCP.InputPacket.New', Brennic.TCP.InputPacket.New, 'x', 'y'},
    {ctor .. 'Brennic.Net.KelvoraHttpArgument.New', Brennic.Net.KelvoraHttpArgument.New, 1},
    {ctor .. 'HotUpdateData.New', HotUpdateData.New, 'x'},
  }
  for _, case in ipairs(cases) do
    local text, fn = case[1], case[2]
    local ok, err = pcall(fn, unpack(case, 3))
    if ok then
      c:fail(text .. ': no error')
    else
      -- The error is the text itself, with nothing after the name.
      local at = tostring(err):find(text, 1, true)
      c:that(at and tostring(err):sub(at) == text, 'want "' .. text .. '", got "' .. tostring(err) .. '"')
    end
  end
  return c:result()
end

-- ---- rectangles anchored to others ----
P.anchors = {}

function P.Anchors()
  local c = Check.new()
  local bgObj = engine.GameObject.New('anchor bg')
  local bg = bgObj:AddComponent('UIWidget')
  bg:SetDimensions(400, 200)
  local w = engine.GameObject.New('anchored'):AddComponent('UISprite')
  w:SetAnchor(bgObj, 10, 20, -30, -40)
  c:eq(w.width, 360, 'SetAnchor(go, offsets) width')
  c:eq(w.height, 140, 'SetAnchor(go, offsets) height')
  c:eq(w.leftAnchor.absolute, 10, 'leftAnchor.absolute')
  c:eq(w.topAnchor.relative, 1, 'topAnchor.relative')
  c:eq(w.leftAnchor.target, bgObj.transform, 'leftAnchor.target')
  c:eq(w.leftAnchor.rect, bg, 'AnchorPoint.rect')
  c:that(w.isFullyAnchored, 'isFullyAnchored')

  -- The anchor read is the rectangle's own: writing its fields moves the edge.
  w.leftAnchor.absolute = 50
  w:UpdateAnchors()
  c:eq(w.width, 320, 'after leftAnchor.absolute = 50')
  -- A script's anchor put in place of the right one stays shared with the rectangle.
  local mid = UIRect.AnchorPoint.New()
  mid:Set(bgObj.transform, 0.5, 0)
  w.rightAnchor = mid
  mid.absolute = 10
  w:UpdateAnchors()
  c:eq(w.width, 160, 'right edge at the middle plus 10')

  w:SetAnchor(bgObj, 0.25, 0, 0, 0, 0.75, 0, 1, -100)
  c:eq(w.width, 200, 'SetAnchor(go, relative and absolute parts) width')
  c:eq(w.height, 100, 'SetAnchor(go, relative and absolute parts) height')
  local corners = w.worldCorners
  c:eq(#corners, 4, 'worldCorners')
  c:that(corners[1].x == -100 and corners[1].y == -100, 'bottom-left corner')
  local sides = w.rightAnchor:GetSides(nil)
  c:that(sides ~= nil and sides[3].x == 200, 'AnchorPoint:GetSides')
  w.updateAnchors = UIRect.AnchorUpdate.OnUpdate
  c:eq(w.updateAnchors, UIRect.AnchorUpdate.OnUpdate, 'updateAnchors')
  P.anchors.w = w

  local free = engine.GameObject.New('free'):AddComponent('UIWidget')
  free:SetAnchor(bgObj)
  c:eq(free.width, 400, 'SetAnchor(go) fills the target')
  free:SetAnchor(nil)
  c:that(not free.isAnchored, 'SetAnchor(nil) lets go')
  free.leftAnchor = nil
  c:that(free.leftAnchor ~= nil and free.leftAnchor.relative == 0, 'a nil anchor is a fresh one')

  local panel = engine.GameObject.New('anchored panel'):AddComponent('UIPanel')
  panel.clipping = UIPanel.Clipping.SoftClip
  panel:SetAnchor(bgObj.transform)
  c:eq(panel.worldCorners[3].x, 200, 'a panel region follows its target')
  c:that(panel.canBeAnchored, 'UIPanel.canBeAnchored')
  return c:result()
end

function P.AnchorsSeen()
  local w = P.anchors.w
  return string.format('%d %d %s', w.width, w.height, tostring(w.leftAnchor.target ~= nil))
end

-- ---- the network permission ----
function P.NetPermission()
  local before = NetWorkUtils.HasNetWorkPermission()
  NetWorkUtils.RequestNetWorkPermission()
  return tostring(before) .. ' ' .. tostring(NetWorkUtils.HasNetWorkPermission())
end

return P
