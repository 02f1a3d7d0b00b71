-- Every bound class of the shell with its listed members and their kinds: 'm' method, 'r'
-- read-only, 'rw' read-write, 'w' write-only; 's:' marks a class-level property on a class
-- whose other members are read on an instance. `new`: scripts may construct it. `make`: how to
-- get an instance (members are read on the class table without one). `later`: listed members
-- whose host side has not landed yet; they must not be reachable until it has.
local M = {}

M.classes = {
  ['AppData'] = {new = true, members = {HotUpdateData = 'rw', ChannelData = 'rw'}},
  ['CommonUtils'] = {new = true, members = {
    SaveToFile = 'm', SaveKeyFile = 'm', GetByFile = 'm', SaveFileContent = 'm', GetFileContent = 'm',
    DelByFile = 'm', GetKeyCodeNum = 'm', TransformNetSpeedStr = 'm', CompareVersion = 'm', EscapeURL = 'm',
    GetPlayerInfo = 'm', SavePlayerInfo = 'm', CreateMD5Hash = 'm', IsWifiConnect = 'm', ReportException = 'm'}},
  ['DateUtils'] = {new = true, members = {TimeStamp2YMD = 'm', TimeStamp2ShortDate = 'm', GetMonthNames = 'm'}},
  ['HotUpdateData'] = {new = true, make = function() return HotUpdateData.New() end, members = {
    ToString = 'm', GetBundlePath = 'm', GetVersionsPath = 'm', MinVersion = 'rw', Version = 'rw',
    MinSvnVersion = 'rw', SvnVersion = 'rw', DownLoadURL = 'rw', ServerURL = 'rw', BDicPath = 'rw', VDic = 'rw'}},
  ['IMO'] = {new = true, members = {
    OnRelease = 'm', _3dCamera = 'rw', ResourcesManager = 'r', UIRoot = 'r', pixelSize = 'r', guiCamera = 'r',
    ChildCamera = 'r', EFCamera = 'r', SceneCamera = 'r', GlobalGenerateGameObject = 'r', PanelManager = 'r',
    LoadsManager = 'r'}},
  ['Brennic.Net.KelvoraHttpArgument'] = {new = true,
    make = function() return Brennic.Net.KelvoraHttpArgument.New('c1', 'example.com', 'api') end, members = {
    addArgument = 'm', Protocol = 'rw', Host = 'rw', Port = 'rw', API = 'rw', CommandID = 'r', Args = 'r'}},
  ['Brennic.Net.KelvoraHttpClient'] = {new = true, make = function() return Brennic.Net.KelvoraHttpClient.getInstance() end,
    members = {
    getInstance = 'm', post = 'm', postChinese = 'm', HttpPostRequest = 'm', get = 'm', getRedirectURL = 'm',
    request = 'm', releaseMessage = 'm', TestLuaToCs = 'm', HttpErrorHandler = 'rw', ReceiveHttpHandler = 'rw',
    ReceiveHttpBytesHandler = 'rw', ReceiveNetDetectionHandler = 'rw', __id = 'rw', __name = 'rw'}},
  ['Brennic.ResourceManager'] = {new = true, members = {
    getInstance = 'm', OnRelease = 'm', LoadAudio = 'm', LoadTexture2D = 'm', LoadTextAsset = 'm',
    LoadTextAssetBundle = 'm', Load = 'm', LoadAndInstance = 'm', LoadAndInstanceInBundle = 'm',
    InstanceGameObject = 'm', GCPrefab = 'm', LoadAsync = 'm', LoadTexture = 'm', GetRealAssetPath = 'm',
    Update = 'm', UnloadAssetbundles = 'm', InitCallBack = 'rw', LoadAnimation = 'm', PlayAnimation = 'm'}},
  ['Brennic.TCP.InputPacket'] = {new = true, make = function() return Brennic.TCP.InputPacket.New(7, 'abc') end,
    members = {ReadByte = 'm', ReadByteBuffer = 'm', ReadShort = 'm', ReadInt = 'm', ReadLong = 'm', ReadString = 'm'}},
  ['Brennic.TCP.NetRTT'] = {new = true, members = {
    OnDestroy = 'm', Enable = 'm', Disable = 'm', _Register = 'm', Unregister = 'm', GetRttList = 'm',
    GetRTTListString = 'm', ClearRTTList = 'm', CheckDiscardList = 'm', Instance = 'r'}},
  ['Brennic.TCP.Packet'] = {new = true, make = function() return Brennic.TCP.Packet.New() end, members = {
    PacketLength = 'r', BodyLength = 'r', CommandID = 'r', ErrorCode = 'rw', Body = 'r', IndexID = 'r', MarkCode = 'r'}},
  ['Brennic.TCP.TcpClient'] = {new = true, make = function() return Brennic.TCP.TcpClient.getInstance() end, members = {
    getInstance = 'm', SetEncrypt = 'm', connectWithIP = 'm', connectWithName = 'm', disConnect = 'm',
    isConnected = 'm', send = 'm', sendPbf = 'm', Encrypt = 'm', TickClient = 'm', SendTcpHanler = 'rw',
    ReceiveTcpHanler = 'rw', TcpErrorHandler = 'rw', TcpConnectHandler = 'rw'}},
  ['InputManager'] = {new = true, members = {
    RegisterKey = 'm', RemoveKey = 'm', RegisterInputAxis = 'm', RemoveInputAxis = 'm', Instance = 'r'}},
  ['LocalChannelData'] = {new = true, make = function() return LocalChannelData.New() end, members = {
    ToString = 'm', ChannelID = 'rw', Version = 'rw', Branch = 'rw', Svn = 'rw', LuaVersion = 'rw',
    LuaSvnVersion = 'rw', ModuleCtl = 'rw', AppName = 'rw'}},
  ['Logger'] = {new = true, members = {
    Trace = 'm', Log = 'm', Infor = 'm', Warning = 'm', Error = 'm', Fatal = 'm', Level = 'rw'}},
  ['Orrinet.AppConst'] = {new = true, members = {
    DebugMode = 'rw', AppName = 'r', LuaTempDir = 'r', ExtName = 'r', AppPrefix = 'r', WebUrl = 'r',
    UserId = 'rw', SocketPort = 'rw', SocketAddress = 'rw', FrameworkRoot = 'r'}},
  ['Orrinet.Util'] = {new = true, members = {
    md5 = 'm', md5file = 'm', ClearChild = 'm', ClearMemory = 'm', AppContentPath = 'm',
    GetBundleLocalPathByName = 'm', GetVexmoorBundleLocalPath = 'm', GetVexmoorBundleStreamingPath = 'm',
    CheckEnvironment = 'm', DataPath = 'r', HotUpdateInfoUrl = 'r', BundleDirectory = 'r',
    StreamingBundleDirectory = 'r', AssetDirectory = 'r', LanguageDirectory = 'r', TempCachePath = 'r',
    CacheFilePath = 'r'}},
  ['LuaGameObjectBridge'] = {new = false,
    make = function() return engine.GameObject.New('bridge'):AddComponent('LuaGameObjectBridge') end,
    members = {LuaObjectID = 'rw', luaModule = 'rw', gameobjectNotify = 's:rw'}},
  ['MultiLanguageUtil'] = {new = true, members = {
    FindLableInfoByPath = 'm', ReadLanguageLabelInfo = 'm', GetCSLocalizableText = 'm',
    GetPlayerLanguageShort = 'm', GetSupportLanguage = 'm', GetCommonLanguage = 'm', GetSystemLanguageShort = 'm',
    FindLanguageShort = 'm', ReadLanguageLabelInfo_Theme = 'm', ChangeGameObjectLanuage = 'm'}},
  ['NetWorkUtils'] = {new = true, members = {
    OpenNetworkDetection = 'm', IsConnectedNetwork = 'm', HasNetWorkPermission = 'm', RequestNetWorkPermission = 'm',
    PingCheck = 'm', ResolveHostNameToIP = 'm'}},
  ['PanelManager'] = {new = true, make = function() return PanelManager.getInstance() end, members = {
    getInstance = 'm', OnRelease = 'm', CreatePanel = 'm', OnRequestResource = 'm', OnDestroy = 'm'}},
  ['PersistentDataMgr'] = {new = true, members = {
    DeleteAll = 'm', DeleteKey = 'm', GetFloat = 'm', GetInt = 'm', GetString = 'm', SetFloat = 'm', SetInt = 'm',
    SetString = 'm', HasKey = 'm', Save = 'm', autoTypeKey = 'rw', accountKey = 'rw', passwordKey = 'rw'}},
  ['PokerConst'] = {new = true, members = {
    GetServerCode = 'm', IsSupportASTC = 'm', SvnVersionKey = 'rw', HotUpdateInfoFile = 'rw',
    ServerInfoBundleName = 'rw', LocalInfoBundleName = 'rw', LocalFileVersionName = 'rw', LanguageBundleName = 'rw',
    CSLanguageZipName = 'rw', SupportLanguage = 'rw', SupportLanguageFileName = 'rw',
    CSLanguageVersionFileName = 'rw', SupportLanguageBundleName = 'rw', PrefabLabelLanguage = 'rw',
    PrefabLabelLanguageBundleName = 'rw', DeviceTimeStampKey = 'rw', RunningKey = 'rw', LoadingViewPath = 'rw',
    TipsViewPath = 'rw', NetDetectionViewPath = 'rw', CSLanguageVersionKey = 'rw', HotUpdateURLProtocolKey = 'rw',
    HotUpdateURLHostKey = 'rw', HotUpdateURLPathKey = 'rw', HotUpdateURLValidCount = 'rw',
    LocalHotUpdateVersionKey = 'rw', HotUpdateURLProtocol = 'rw', HotUpdateURLHost = 'rw', HotUpdateURLPath = 'rw',
    CDNHotUpdateURL = 'rw'}},
  ['SceneUtils'] = {new = true, members = {LoadScene = 'm'}},
  ['VersionManager'] = {new = false,
    make = function() return engine.GameObject.New('versions'):AddComponent('VersionManager') end, members = {
    Init = 'm', SetDownloadURL = 'm', GetDownloadURL = 'm', GetDownloadData = 'm', SaveDownloadData = 'm',
    SetOfflineMode = 'm', UpdateVersionAsync = 'm', CheckUpdateVersionWithProgress = 'm', CheckUpdateGroupConfig = 'm',
    InitDownloadStatusAndCallBack = 'm', InitDownloadStatus = 'm', RefreshDownloadStatus = 'm',
    HandleAutoDownload = 'm', HasGroup = 'm', Download = 'm', StopDownload = 'm', PauseDownload = 'm',
    ResumeDownload = 'm', IsDownloading = 'm', ClearDownloadData = 'm', GetDownloadProgress = 'm',
    GetRealDownloadProgress = 'm', GetPreloadResDownloadSize = 'm', GetDownloadSize = 'm', IsDownloaded = 'm',
    Contains = 'm', IsAutoDownloadGroup = 'm', Load = 'm', LoadAsync = 'm', UnloadAll = 'm', LoadTextAsset = 'm',
    LoadBytes = 'm', LoadAudioClipAsync = 'm', LoadUITextureAsync = 'm', LoadAndInstanceAsync = 'm',
    LoadAudioClip = 'm', LoadUITexture = 'm', LoadAndInstance = 'm', PlayAnimation = 'm', IsPackageInnerGroup = 'm',
    ClearResByGroupNames = 'm', CheckHotUpdateStateInRunTime = 'm', VersionManager_DownloadHandler = 'm',
    InitCallBack = 's:rw', preloadResDownloadSize = 'rw', GroupConfigPath = 's:r', Instance = 's:r'}},
}

-- ---- UI events and the UI utility library ----
M.classes['GuestureCheck'] = {new = false, make = function() return GuestureCheckSingleton.Instance end,
  members = {Initialize = 'm', pressNotify = 's:rw', dragNotify = 's:rw'}}
M.classes['GuestureCheckSingleton'] = {new = false, members = {Initialize = 'm', IsValid = 'r', Instance = 'r'}}
M.classes['UITools'] = {new = true, members = {
  ChangePanelDepth = 'm', ChangePanelRenderQueue = 'm', GetPanelList = 'm', GetGameObject = 'm', GetChildObject = 'm',
  AddEvtArg = 'm', DelEvtArg = 'm', DelGameEvtArg = 'm', ShowHide = 'm', SetParent = 'm', SetParentNoReset = 'm',
  SetGameObjectName = 'm', SetAlphaVal = 'm', SetWidgetDepth = 'm', SetGameObjectLayer = 'm', SetUIWidgetSize = 'm',
  SetRootGrey = 'm', SetRootNorFromGrey = 'm', SetRootNorFixed = 'm', SetRootDarkFixed = 'm', SetRootDark = 'm',
  SetRootNormal = 'm', AddWidgetDepth = 'm', GetGameObjectPath = 'm', SetPosition2 = 'm', SetPosition = 'm',
  SetPositionByObject = 'm', SetLocalPosition2 = 'm', SetLocalPosition = 'm', SetLocalPositionByObject = 'm',
  SetScale2 = 'm', SetScale = 'm', SetScaleByObject = 'm', SetRotation3 = 'm', SetRotation = 'm',
  PlaySkeletonAnim = 'm', StopSkeletonAnim = 'm', SkeletonAnimTime = 'm', AddSkeletonAnim = 'm',
  GetSkeletonAnimName = 'm', IsNullOrWhiteSpace = 'm', UIDebugStringUpdate = 'm', WidgetSetFlip = 'm', debugString = 'rw',
  CloneGameObject = 'm', SetComponentEnable = 'm', SetParticleStartColor = 'm', NumLabelChange = 'm'}}

-- ---- the toolkit's static helpers ----
M.classes['UIToolkit'] = {new = false, members = {
  AddChild = 'm', AddWidget = 'm', AddLabel = 'm', AddSprite = 'm', SetActive = 'm', IsActive = 'm',
  FindInParents = 'm', RootOf = 'm', CameraForLayer = 'm', CameraFor = 'm', NextDepth = 'm', BringToFront = 'm',
  SendToBack = 'm', NormalizeWidgetDepths = 'm', NormalizePanelDepths = 'm', SetLayer = 'm', ParentChanged = 'm',
  PathOf = 'm', FitCollider = 'm', ScreenSize = 'm'}}
M.classes['UIMath'] = {new = false, members = {
  Lerp = 'm', InverseLerp = 'm', ClampIndex = 'm', WrapIndex = 'm', WrapAngle = 'm', DeltaAngle = 'm',
  SpringFactor = 'm', SpringStep = 'm', Dampen = 'm', DampedMove = 'm', WidgetBounds = 'm', WorldWidgetBounds = 'm',
  PivotToOffset = 'm', OffsetToPivot = 'm', ScreenToLocal = 'm', WorldToLocal = 'm'}}

-- ---- the toolkit's rectangle base and its anchors, on a widget and on a panel ----
local rectMembers = {
  leftAnchor = 'rw', rightAnchor = 'rw', bottomAnchor = 'rw', topAnchor = 'rw', updateAnchors = 'rw', alpha = 'rw',
  finalAlpha = 'r', isAnchored = 'r', isAnchoredHorizontally = 'r', isAnchoredVertically = 'r', isFullyAnchored = 'r',
  canBeAnchored = 'r', parent = 'r', root = 'r', anchorCamera = 'r', cameraRayDistance = 'r', cachedGameObject = 'r',
  cachedTransform = 'r', localCorners = 'r', worldCorners = 'r',
  GetSides = 'm', SetAnchor = 'm', ResetAnchors = 'm', UpdateAnchors = 'm', ResetAndUpdateAnchors = 'm'}
M.classes['UIRect'] = {new = false,
  make = function() return engine.GameObject.New('rect'):AddComponent('UIWidget') end, members = rectMembers}
M.classes['UIPanel'] = {new = false,
  make = function() return engine.GameObject.New('rect panel'):AddComponent('UIPanel') end, members = rectMembers}
-- ---- the image widgets' common base (read on a texture) and the sprite that derives from it ----
M.classes['UIBasicSprite'] = {new = false,
  make = function() return engine.GameObject.New('basic texture'):AddComponent('UITexture') end, members = {
  type = 'rw', fillDirection = 'rw', fillAmount = 'rw', invert = 'rw', flip = 'rw', fillCenter = 'rw'}}
M.classes['UISprite'] = {new = false,
  make = function() return engine.GameObject.New('basic sprite'):AddComponent('UISprite') end,
  members = {spriteName = 'rw', type = 'rw', fillDirection = 'rw', fillAmount = 'rw', invert = 'rw', flip = 'rw',
    fillCenter = 'rw'}}
M.classes['UIRect.AnchorPoint'] = {new = true, make = function() return UIRect.AnchorPoint.New(0.5) end, members = {
  target = 'rw', relative = 'rw', absolute = 'rw', rect = 'r', Set = 'm', SetHorizontal = 'm', SetVertical = 'm',
  GetSides = 'm'}}

-- ---- the language library in System ----
-- ---- the binding layer's own table ----
M.classes['LuaBinding.InjectionStation'] = {new = false, members = {
  Inject = 'm', Remove = 'm', IsInjected = 'm', Clear = 'm', List = 'm'}}

local generic = 'System.Collections.Generic.'
local function oneElementList() local l = System.Collections.Generic.List.New() l:Add('only') return l end
local function oneEntryDictionary() local d = System.Collections.Generic.Dictionary.New() d:Add('k', 1) return d end
M.classes['System.Object'] = {new = false, members = {Equals = 'm', ReferenceEquals = 'm', ToString = 'm', GetType = 'm'}}
M.classes['System.Array'] = {new = true, make = function() return System.Array.New(2) end, members = {
  Length = 'r', ToTable = 'm', GetEnumerator = 'm', Pairs = 'm', GetType = 'm', Equals = 'm', ToString = 'm'}}
M.classes['System.Type'] = {new = false, make = function() return typeof(UIWidget) end, members = {
  Name = 'r', FullName = 'r', BaseType = 'r', ToString = 'm', GetType = 'm'}}
M.classes['System.Enum'] = {new = false, members = {
  ToInt = 'm', Parse = 'm', GetName = 'm', GetNames = 'm', GetValues = 'm', IsDefined = 'm'}}
M.classes['System.String'] = {new = false, members = {
  IsNullOrEmpty = 'm', IsNullOrWhiteSpace = 'm', Format = 'm', Join = 'm', Split = 'm'}}
M.classes['System.Delegate'] = {new = false, members = {Combine = 'm', Remove = 'm'}}
M.classes['System.NullObject'] = {new = false, make = function() return System.Null end, members = {GetType = 'm'}}
M.classes[generic .. 'List'] = {new = true, make = oneElementList, members = {
  Count = 'r', Add = 'm', Insert = 'm', Remove = 'm', RemoveAt = 'm', Clear = 'm', Contains = 'm', IndexOf = 'm',
  get_Item = 'm', set_Item = 'm', ToArray = 'm', ToTable = 'm', GetEnumerator = 'm', AsReadOnly = 'm', Pairs = 'm'}}
M.classes[generic .. 'Dictionary'] = {new = true, make = oneEntryDictionary, members = {
  Count = 'r', Keys = 'r', Values = 'r', Add = 'm', Remove = 'm', Clear = 'm', ContainsKey = 'm', ContainsValue = 'm',
  TryGetValue = 'm', get_Item = 'm', set_Item = 'm', GetEnumerator = 'm', Pairs = 'm'}}
M.classes[generic .. 'Dictionary.KeyCollection'] = {new = false, make = function() return oneEntryDictionary().Keys end,
  members = {Count = 'r', Contains = 'm', ToTable = 'm', GetEnumerator = 'm', Pairs = 'm'}}
M.classes[generic .. 'Dictionary.ValueCollection'] = {new = false,
  make = function() return oneEntryDictionary().Values end,
  members = {Count = 'r', Contains = 'm', ToTable = 'm', GetEnumerator = 'm', Pairs = 'm'}}
M.classes[generic .. 'KeyValuePair'] = {new = true,
  make = function() return System.Collections.Generic.KeyValuePair.New('k', 1) end, members = {Key = 'r', Value = 'r'}}
M.classes[generic .. 'Enumerator'] = {new = false,
  make = function() local e = oneElementList():GetEnumerator() e:MoveNext() return e end,
  members = {MoveNext = 'm', Current = 'r', Reset = 'm'}}
M.classes['System.Collections.ObjectModel.ReadOnlyCollection'] = {new = false,
  make = function() return oneElementList():AsReadOnly() end, members = {
  Count = 'r', Contains = 'm', IndexOf = 'm', get_Item = 'm', ToArray = 'm', ToTable = 'm', GetEnumerator = 'm',
  Pairs = 'm', Add = 'm', Insert = 'm', Remove = 'm', RemoveAt = 'm', Clear = 'm', set_Item = 'm'}}

-- The handler types scripts may build from functions, by script name.
M.callbacks = {
  'KelvoraDelegates.ObjectDelegate', 'KelvoraDelegates.BoolGameObjectDelegate', 'KelvoraDelegates.GameObjectDelegate',
  'Brennic.TCP.TcpOutputDelegate', 'Brennic.TCP.TcpInputDelegate', 'Brennic.TCP.TcpEventDelegate',
  'Brennic.Net.HttpErrorDelegate', 'Brennic.Net.HttpEventHandler', 'Brennic.Net.NetDetectionHandler',
  'System.Action', 'System.Action_int', 'System.Action_bool', 'System.Action_string', 'System.Action_int_string',
  'System.Action_WebRequest', 'System.Action_GameObject', 'System.Predicate_int', 'System.Comparison_int',
  'System.Comparison_Transform', 'System.Func_int_int', 'System.Func_bool',
  'EventDelegate.Callback', 'UIEventListener.VoidDelegate', 'UIEventListener.BoolDelegate',
  'UIEventListener.FloatDelegate', 'UIEventListener.VectorDelegate', 'UIEventListener.ObjectDelegate',
  'UIEventListener.KeyDelegate', 'UIPanel.OnClippingMoved', 'UIScrollView.OnSpringDirection', 'UIInput.OnValidate',
  'UIToggle.Validate', 'UIWidget.HitCheck', 'UIWidget.OnDimensionsChanged', 'UIWidget.OnPostFill',
  'UILabel.ModifierFunc', 'UIPanel.OnRenderQueueChanged', 'UIPanel.OnGeometryUpdated', 'UIPanel.OnCreateMaterial',
  'UIGrid.OnReposition', 'UITable.OnReposition', 'UIScrollView.OnDragNotification', 'UIProgressBar.OnDragFinished',
  'SpringPanel.OnFinished', 'UICenterOnChild.OnCenterCallback', 'UICamera.OnScreenResize',
  'UICamera.GetKeyStateFunc', 'UICamera.GetAxisFunc', 'UICamera.GetMousePositionFunc', 'UICamera.GetTouchCountFunc',
  'UICamera.GetTouchAtFunc', 'VersionManager.DownloadHandler',
}

-- The engine's scene kinds: cameras, sound, colliders and 2D physics, render and particles.
do
  local function on(name, typeName) return engine.GameObject.New(name):AddComponent(typeName) end
  local scene = {
    ['engine.Screen'] = {new = false, members = {width = 'r', height = 'r', dpi = 'r', orientation = 'rw'}},
    ['engine.Camera'] = {new = false, make = function() return on('cam', 'Camera') end, members = {
      enabled = 'rw', depth = 'rw', orthographic = 'rw', orthographicSize = 'rw', fieldOfView = 'rw',
      nearClipPlane = 'rw', farClipPlane = 'rw', cullingMask = 'rw', clearFlags = 'rw', backgroundColor = 'rw',
      rect = 'rw', renderingPath = 'rw', targetTexture = 'rw', pixelRect = 'r', pixelWidth = 'r',
      pixelHeight = 'r', aspect = 'r', ScreenToWorldPoint = 'm', WorldToScreenPoint = 'm',
      ViewportToWorldPoint = 'm', WorldToViewportPoint = 'm', ScreenToViewportPoint = 'm',
      ViewportToScreenPoint = 'm', main = 's:r', allCameras = 's:r', allCamerasCount = 's:r'}},
    ['engine.AudioSource'] = {new = false, make = function() return on('speaker', 'AudioSource') end, members = {
      enabled = 'rw', clip = 'rw', volume = 'rw', pitch = 'rw', loop = 'rw', mute = 'rw', playOnAwake = 'rw',
      time = 'rw', isPlaying = 'r', Play = 'm', Stop = 'm', Pause = 'm', UnPause = 'm', PlayOneShot = 'm'}},
    ['engine.Bounds'] = {new = true, make = function() return engine.Bounds.New(engine.Vector3.New(0, 0, 0),
      engine.Vector3.New(1, 1, 1)) end, members = {
      center = 'r', size = 'r', extents = 'r', min = 'r', max = 'r', Contains = 'm', Intersects = 'm'}},
    ['engine.BoxCollider'] = {new = false, make = function() return on('box', 'BoxCollider') end, members = {
      enabled = 'rw', isTrigger = 'rw', bounds = 'r', center = 'rw', size = 'rw'}},
    ['engine.BoxCollider2D'] = {new = false, make = function() return on('box2d', 'BoxCollider2D') end, members = {
      enabled = 'rw', isTrigger = 'rw', offset = 'rw', size = 'rw', OverlapPoint = 'm', onTriggerEnter2D = 'rw',
      onTriggerExit2D = 'rw'}},
    ['engine.CircleCollider2D'] = {new = false, make = function() return on('circle', 'CircleCollider2D') end,
      members = {enabled = 'rw', isTrigger = 'rw', offset = 'rw', radius = 'rw', OverlapPoint = 'm'}},
    ['engine.Physics2D'] = {new = false, members = {OverlapPoint = 'm', OverlapCircleAll = 'm', OverlapCircle = 'm'}},
    ['engine.Shader'] = {new = false, make = function() return engine.Shader.Find('Unlit/Texture') end, members = {
      Find = 'm', name = 'rw', renderQueue = 'r', isSupported = 'r'}},
    ['engine.Material'] = {new = true, make = function() return engine.Material.New(engine.Shader.Find('Unlit/Texture')) end,
      members = {name = 'rw', shader = 'rw', renderQueue = 'rw', color = 'rw', mainTexture = 'rw'}},
    ['engine.Renderer'] = {new = false, make = function() return on('renderer', 'Renderer') end, members = {
      enabled = 'rw', isVisible = 'r', sortingOrder = 'rw', sortingLayerName = 'rw', material = 'rw',
      sharedMaterial = 'rw', materials = 'rw', sharedMaterials = 'rw'}},
    ['engine.ParticleSystem'] = {new = false, make = function() return on('fx', 'ParticleSystem') end, members = {
      enabled = 'rw', main = 'r', emission = 'r', Play = 'm', Stop = 'm', Pause = 'm', Clear = 'm', Simulate = 'm',
      isPlaying = 'r', isPaused = 'r', isStopped = 'r', isEmitting = 'r', particleCount = 'r', time = 'r'}},
    ['engine.ParticleSystem.MainModule'] = {new = false, make = function() return on('fx', 'ParticleSystem').main end,
      members = {duration = 'rw', loop = 'rw', startLifetime = 'rw', startSpeed = 'rw', startSize = 'rw',
      startColor = 'rw', maxParticles = 'rw', playOnAwake = 'rw', simulationSpeed = 'rw'}},
    ['engine.ParticleSystem.EmissionModule'] = {new = false,
      make = function() return on('fx', 'ParticleSystem').emission end, members = {enabled = 'rw', rateOverTime = 'rw'}},
    ['engine.ParticleSystem.MinMaxCurve'] = {new = true, make = function() return engine.ParticleSystem.MinMaxCurve.New(1, 2) end,
      members = {mode = 'rw', constant = 'rw', constantMin = 'rw', constantMax = 'rw', Evaluate = 'm'}},
    ['engine.ParticleSystem.MinMaxGradient'] = {new = true,
      make = function() return engine.ParticleSystem.MinMaxGradient.New(engine.Color.New(1, 0, 0, 1)) end,
      members = {mode = 'rw', color = 'rw', colorMin = 'rw', colorMax = 'rw', Evaluate = 'm'}},
    ['engine.TrackedReference'] = {new = false, members = {}},
  }
  for qname, entry in pairs(scene) do M.classes[qname] = entry end
  M.callbacks[#M.callbacks + 1] = 'engine.TriggerDelegate2D'
end

local Check = require 'Check'

local function readable(holder, name) return pcall(function() return holder[name] end) end
local function writable(holder, name, v) return pcall(function() holder[name] = v end) end

-- Lists (plain tables) read back as fresh tables: they match when their entries do.
local function same(a, b)
  if type(a) == 'table' and type(b) == 'table' and getmetatable(a) == nil and getmetatable(b) == nil then
    if #a ~= #b then return false end
    for i = 1, #a do
      if a[i] ~= b[i] then return false end
    end
    return true
  end
  return a == b
end

local function checkMember(c, qname, cls, instance, name, kind)
  local what = qname .. '.' .. name
  local holder = instance or cls
  if kind:sub(1, 2) == 's:' then holder, kind = cls, kind:sub(3) end
  if kind == 'm' then
    -- Class-level methods are called on the class table, instance methods on an instance.
    local ok, v = readable(holder, name)
    if not (ok and type(v) == 'function') then ok, v = readable(cls, name) end
    c:that(ok and type(v) == 'function', what .. ' is not a method')
    return
  end
  local okRead, value = readable(holder, name)
  if kind == 'w' then
    c:raises('is write-only', what .. ' read', function() return holder[name] end)
    return
  end
  if not c:that(okRead, what .. ' cannot be read: ' .. tostring(value)) then return end
  if type(value) == 'function' then return c:fail(what .. ' is a method, not a property') end
  if kind == 'r' then
    c:raises('is read-only', what .. ' write', function() holder[name] = value end)
  elseif kind == 'rw' then
    local ok, err = writable(holder, name, value)
    if c:that(ok, what .. ' cannot be written: ' .. tostring(err)) and type(value) ~= 'userdata' then
      c:that(same(holder[name], value), what .. ' after writing it back: got ' .. tostring(holder[name]))
    end
  else
    c:fail(what .. ': unknown kind ' .. kind)
  end
end

function M.CheckAll()
  local c = Check.new()
  for qname, entry in pairs(M.classes) do
    local cls = Check.lookup(qname)
    if c:that(type(cls) == 'table', qname .. ' is not registered') then
      local hasNew = select(2, readable(cls, 'New'))
      if entry.new then
        c:that(type(hasNew) == 'function', qname .. '.New is missing')
      else
        c:that(hasNew == nil, qname .. '.New must not exist')
      end
      local instance = nil
      if entry.make then
        local ok, v = pcall(entry.make)
        if c:that(ok and v ~= nil, qname .. ': no instance: ' .. tostring(v)) then instance = v end
      end
      if instance or not entry.make then
        for name, kind in pairs(entry.members) do checkMember(c, qname, cls, instance, name, kind) end
      end
      for _, name in ipairs(entry.later or {}) do
        local ok, v = readable(instance or cls, name)
        c:that(not ok or v == nil, qname .. '.' .. name .. ' is bound now: move it into the members')
      end
    end
  end
  for _, qname in ipairs(M.callbacks) do
    local d = Check.lookup(qname)
    if c:that(d ~= nil, qname .. ' is not registered') then
      local ok, made = pcall(d, function() end)
      c:that(ok and type(made) == 'userdata', qname .. '(fn) does not make a handler: ' .. tostring(made))
    end
  end
  return c:result()
end

return M
