/*
 * Brings the script interpreter up, finds script files for it, and turns host events into calls of
 * global script functions. Construction readies the state and its error hooks; Initialize then
 * attaches the forwarders, sets the search folders, and runs Main.lua and its Main. A raised event
 * passes from a static forwarder through the live instance to Forward, CallRequired and
 * GetFunction, and a failure stops at Forward; the CallFunction overloads have no such guard.
 * Release goes the other way: handler entries are removed before the state closes, and the
 * instance pointer is cleared last.
 */
#include "client/scripthost/LuaModule.h"

#include <chrono>
#include <stdexcept>

#include "client/base/Logger.h"
#include "client/base/TaskRunner.h"
#include "client/base/Util.h"
#include "client/content/ResourceManager.h"
#include "client/content/VersionManager.h"
#include "client/scripthost/LuaBinds.h"
#include "client/scripthost/LuaConst.h"
#include "client/scripthost/LuaGameObjectBridge.h"
#include "client/scripthost/NativeModule.h"
#include "client/ui/GuestureCheck.h"
#include "client/ui/UIEventHandle.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/ScriptError.h"
#include "engine/services/Services.h"

// The static forwarders have no object of their own, so they reach the module through this pointer
// and do nothing while it is null.
LuaModule* LuaModule::instance = nullptr;

namespace {

// "Main.lua" -> "Main"; the name as the "Lua Miss!" report shows it.
std::string WithoutExtension(std::string name) {
  // Only a trailing ".lua" is cut, so "a.lua.txt" stays whole, while a bare ".lua" becomes empty,
  // which FindScript turns away.
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) name.resize(name.size() - 4);
  return name;
}

// The UI forwarders' entries in the shared handler fields (one module lives at a time).
struct UiForwarderEntries {
  // Zero means not attached; attaching and detaching both test for it.
  std::uint64_t uiEvent = 0, uiClick = 0, uiVector = 0, gesturePress = 0, gestureDrag = 0;
};
UiForwarderEntries uiForwarderEntries;

}  // namespace

// Sets instance first, then opens the state and registers the bound classes, so that the types are
// known before Initialize runs any script.
LuaModule::LuaModule(std::shared_ptr<const IScriptAssets> assets) : assets_(std::move(assets)) {
  instance = this;
  lua_ = std::make_unique<engine::lua::State>();  // standard and native libraries, empty stack
  RegisterLuaTypes(*lua_);
  lua_->SetTaskStarter([](engine::Task task) { return Brennic::TaskRunner::AddTask(std::move(task)); });
  // Script errors that end at a boundary (handlers, forwarders, the per-frame calls) are logged
  // with their traceback and reported to the crash service.
  engine::lua::SetScriptErrorSink([](const engine::lua::ScriptError& e, const std::string& where) {
    Logger::Exception("[LuaModule] script error in " + where + ": " + e.message(), e.traceback());
    engine::services::CrashReports::ReportException("LuaError", where + ": " + e.message(), e.traceback());
  });
  // Captures nothing and reads instance when called, so a collection asked for after release finds
  // null instead of a dead module.
  Orrinet::Util::scriptFullCollect = [] {
    if (instance) instance->LuaGC();
  };
}

LuaModule::~LuaModule() {
  // A module already released has no state left, and skipping OnRelease then keeps it from
  // clearing the shared collect hook that a later module may have installed.
  if (lua_) OnRelease();
}

// For example "Assets\Slots" gives "Assets/Slots/?.lua". An empty folder gives "/?.lua".
std::string LuaModule::MakePattern(std::string dir) {
  for (char& c : dir)
    if (c == '\\') c = '/';
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + "?.lua";
}

bool LuaModule::Initialize(Brennic::IGameModuleManager*) {
  // Attached before any script runs, so events raised while Main.lua executes already reach the
  // scripts. If a step below throws, the entries stay attached until OnRelease or the destructor
  // removes them.
  AttachForwarders();
  // The order is the search priority: the game's scripts, then the base scripts, then the slots
  // scripts. It must be filled before DoFile, because FindScript walks this list.
  patterns_ = {MakePattern(LuaConst::gameLuaDir), MakePattern(engine::lua::BaseScripts::kDirectory),
               MakePattern(LuaConst::slotsDir)};
  lua_->SetLoader([this](const std::string& name) { return FindScript(name); });
  lua_->Start();
  DoFile("Main.lua");
  engine::lua::Function main = lua_->GetFunction("Main");
  if (!main) throw engine::lua::ScriptError("the script function Main does not exist", "");
  main.Invoke();
  lua_->ForgetFunctions();  // the handle of Main is not kept
  return true;
}

// Tries three things in order: the name as a full path inside a script folder, the name put into
// each pattern, and the name as a folder holding init.lua. The first hit ends the search; a
// complete miss is logged and reported, and an empty name returns none without a report.
std::optional<engine::lua::State::Chunk> LuaModule::FindScript(const std::string& moduleName) const {
  std::string name = WithoutExtension(moduleName);
  if (name.empty()) return std::nullopt;
  auto load = [this](const std::string& path) -> std::optional<engine::lua::State::Chunk> {
    // A built-in base script wins over a content file with the same path. The "@" marks the chunk
    // name as a file name for Lua, and it is the prefix that the path lookup below strips again.
    if (const std::string* builtIn = engine::lua::BaseScripts::Find(path))
      return engine::lua::State::Chunk{*builtIn, "@" + path};
    if (assets_ && assets_->Contains(path)) {
      if (auto bytes = assets_->LoadBytes(path)) return engine::lua::State::Chunk{std::move(*bytes), "@" + path};
    }
    return std::nullopt;
  };
  // A path inside one of the script folders (a script taking its own folder from its source,
  // "@Assets/Scripts_lua/Game/Util.lua", and naming a file beside it) is that file.
  std::string asPath = moduleName.size() > 1 && moduleName[0] == '@' ? moduleName.substr(1) : moduleName;
  for (const std::string& pattern : patterns_) {
    std::string folder = pattern.substr(0, pattern.find('?'));
    // With "@Assets/Scripts_lua/Game/Util.lua" the folder is "Assets/Scripts_lua/", 19 characters,
    // and the rest must not be empty. The extension is cut and added back, so the path works with
    // or without ".lua".
    if (asPath.size() > folder.size() && asPath.compare(0, folder.size(), folder) == 0) {
      std::string path = WithoutExtension(asPath) + ".lua";
      // A path containing ".." is not loaded in this step; the name goes on to the pattern search.
      if (path.find("..") == std::string::npos)
        if (auto chunk = load(path)) return chunk;
    }
  }
  std::string file = engine::lua::NormalizeModuleName(name);
  std::string miss = "Lua Miss!>>" + name;
  for (const std::string& pattern : patterns_) {
    std::string path = pattern;
    // The miss text collects the paths tried here, as "Lua Miss!>>name|path1|path2|path3", so the
    // log shows where the file was expected.
    path.replace(path.find('?'), 1, file);
    if (auto chunk = load(path)) return chunk;
    miss += "|" + path;
  }
  // A module whose entry is its folder's init.lua ("pl" is pl/init.lua), in the same folders.
  for (const std::string& pattern : patterns_) {
    // Runs only after the plain file failed in all folders, so pl.lua in the last folder wins over
    // pl/init.lua in the first. These paths are not added to the miss text.
    std::string path = pattern;
    path.replace(path.find('?'), 1, file + "/init");
    if (auto chunk = load(path)) return chunk;
  }
  Logger::Error(miss);
  if (name == "Main") {
    if (const auto* folder = dynamic_cast<const ContentFolderScripts*>(assets_.get())) Logger::Error(folder->MissingMainHelp());
  }
  engine::services::CrashReports::ReportException("Lua Miss!", miss, "");
  return std::nullopt;
}

void LuaModule::OnUpdate(float deltaTime, float uncaleTime) {
  if (!lua_) return;
  // Looked up by name on each frame, so a GameUpdate redefined by a reload is picked up; while it
  // is missing, the error is logged on each frame.
  if (const engine::lua::Function* f = lua_->FindFunction(gameUpdate_))
    f->Invoke(deltaTime, uncaleTime);
  else
    Logger::Error("[LuaModule.GetFunction] can not find the lua function: " + gameUpdate_.name());
}

// Can run twice: the handles are zeroed and the state is null after the first pass.
void LuaModule::OnRelease() {
  DetachForwarders();
  if (lua_) lua_->Close();
  lua_.reset();
  Orrinet::Util::scriptFullCollect = nullptr;
  luabind::ReleaseToolkitHooks();
  // A newer module may already own instance and the error sink; both are left alone then.
  if (instance == this) {
    instance = nullptr;
    engine::lua::SetScriptErrorSink(nullptr);
  }
}

void LuaModule::CallScriptFunction(const std::string& funcName, const std::vector<std::any>& args) {
  CallFunction(funcName, args);
}

// Without an interpreter the empty handle comes back with no log; with one, a missing name is
// logged. Callers test the handle before use.
engine::lua::Function LuaModule::GetFunction(const std::string& funcName) {
  if (!lua_) return {};
  engine::lua::Function f = lua_->GetFunction(funcName);
  if (!f) Logger::Error("[LuaModule.GetFunction] can not find the lua function: " + funcName);
  return f;
}

std::vector<LuaModule::Value> LuaModule::CallFunction(const std::string& funcName, const std::vector<std::any>& args) {
  engine::lua::Function f = GetFunction(funcName);
  if (!f) return {};
  return f.CallWith(args);
}

void LuaModule::CallFunction(const std::string& funcName, const std::string& id, const Bytes& bytes) {
  if (engine::lua::Function f = GetFunction(funcName)) f.Invoke(id, bytes);
}

void LuaModule::CallFunction(const std::string& funcName, const Brennic::TCP::InputPacket& packet) {
  // A packet whose Body() is empty hands over its memBuffer instead, so the script still gets the
  // bytes held there.
  const Bytes& body = packet.Body().empty() ? packet.memBuffer : packet.Body();
  CallRequired(funcName.c_str(), static_cast<int>(packet.CommandID()), static_cast<int>(packet.ErrorCode()), body);
}

template <class... A>
void LuaModule::CallRequired(const char* funcName, A&&... args) {
  engine::lua::Function f = GetFunction(funcName);
  // This also fires when the interpreter is gone, since GetFunction then returns an empty handle.
  if (!f) throw std::runtime_error(std::string("the script function ") + funcName + " does not exist");
  f.Invoke(std::forward<A>(args)...);
}

// A forwarder is raised by whatever tells the scripts something (a toolkit event, a finished
// load, a native message): a failing script call ends there, reported, and the raiser goes on.
template <class... A>
void LuaModule::Forward(const char* funcName, A&&... args) {
  try {
    CallRequired(funcName, std::forward<A>(args)...);
  } catch (const engine::lua::ScriptError& e) {
    engine::lua::ReportScriptError(e, funcName);
  } catch (const std::exception& e) {
    Logger::Error(std::string("[LuaModule] ") + funcName + ": " + e.what());
  }
}

std::vector<LuaModule::Value> LuaModule::DoFile(const std::string& filename) {
  if (!lua_) return {};
  return lua_->DoFile(filename);
}

// Works directly on the Lua stack: find the module's package.loaded key, compile the file, run it,
// then store the result. The stack height is noted before the first push and restored on each exit
// after it, so an early return leaves nothing behind.
bool LuaModule::ReloadScript(const std::string& contentPath) {
  if (!lua_ || lua_->closed() || contentPath.size() < 5 || contentPath.compare(contentPath.size() - 4, 4, ".lua") != 0)
    return false;
  const auto* folder = dynamic_cast<const ContentFolderScripts*>(assets_.get());
  // When the content folder is itself the script folder, "Game/Util.lua" becomes
  // "Assets/Scripts_lua/Game/Util.lua"; otherwise the path is already an asset path.
  std::string asset = folder && folder->scriptsAtRoot() ? std::string(LuaConst::gameLuaDir) + "/" + contentPath : contentPath;
  std::string module;
  for (const std::string& pattern : patterns_) {
    std::string prefix = pattern.substr(0, pattern.find('?'));
    if (asset.size() > prefix.size() && asset.compare(0, prefix.size(), prefix) == 0) module = asset.substr(prefix.size());
  }
  // The file lies in none of the script folders, so it has no module name to reload.
  if (module.empty()) return false;
  module = WithoutExtension(module);
  std::string dotted = module;
  for (char& c : dotted)
    if (c == '/') c = '.';
  // A folder module is required by its folder's name: "pl/init" becomes "pl" here, while module
  // keeps "pl/init" as the second spelling to look up.
  if (dotted.size() > 5 && dotted.compare(dotted.size() - 5, 5, ".init") == 0) dotted.resize(dotted.size() - 5);
  lua_State* L = lua_->L();
  const int top = lua_gettop(L);
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  const int loaded = lua_gettop(L);
  std::string key;
  // package.loaded is keyed by the text given to require, so a script may sit under "Game.Util" or
  // "Game/Util". The dotted form is tried first, and the one found is the key written back later.
  for (const std::string& k : {dotted, module}) {
    lua_getfield(L, loaded, k.c_str());
    bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (present) {
      key = k;
      break;
    }
  }
  // Initialize runs Main.lua through DoFile, not require, so it is reloaded even without a
  // package.loaded entry, and its result is not stored.
  const bool isMain = dotted == "Main";
  if (!isMain && key.empty()) {  // not loaded yet: the next require reads the new file anyway
    lua_settop(L, top);
    return false;
  }
  std::string chunkName;
  // The whole asset path is passed, which FindScript resolves to that very file instead of
  // searching the folders by name.
  if (!lua_->LoadModule(asset, &chunkName)) {
    std::string why = lua_isstring(L, -1) ? lua_tostring(L, -1) : "the file cannot be read";
    Logger::Error("[reload] " + asset + ": " + why + " (the old code keeps running)");
    lua_settop(L, top);
    return false;
  }
  // On failure the package.loaded entry is untouched, but globals the chunk set before the error
  // keep their new values.
  if (lua_pcall(L, 0, 1, 0) != 0) {
    std::string why = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(an error without a message)";
    Logger::Error("[reload] " + asset + " failed while running: " + why);
    lua_settop(L, top);
    return false;
  }
  if (!isMain) {
    lua_getfield(L, loaded, key.c_str());  // the old value
    // The old value is on top and the new result right below it.
    if (lua_istable(L, -1) && lua_istable(L, -2)) {
      // The old table stays (others hold it) and takes the new members.
      lua_pushnil(L);
      // At each step the stack is new table, old table, key, value. The key is copied and slipped
      // under the value, so the raw set into the old table uses up one key and leaves the other
      // for lua_next. Raw sets bypass metamethods, and members that only the old table has remain.
      while (lua_next(L, -3)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
      }
    } else {
      lua_pushvalue(L, -2);
      // A file that returns nothing is stored as true, as require does; storing nil would erase
      // the entry and make the next require run the file again.
      if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
      }
      lua_setfield(L, loaded, key.c_str());
    }
  }
  lua_settop(L, top);
  // Without this, handles cached by name could go on calling the functions from before the reload.
  lua_->ForgetFunctions();
  Logger::Log("[reload] " + dotted + " reloaded from " + asset);
  // The hook is optional, so it is probed first; going straight to Forward would log an error for
  // scripts that do not define it.
  if (lua_->GetGlobal("LuaAPI.OnReload").kind() != engine::lua::Value::Kind::Nil) Forward("LuaAPI.OnReload", dotted);
  return true;
}

void LuaModule::LuaGC() {
  if (lua_) lua_->FullGC();
}

// ---- forwarders ----

void LuaModule::AttachForwarders() {
  // The forwarders whose handler fields exist in this build (the web file cache calls its two
  // directly).
  if (!nativeHandle_) nativeHandle_ = NativeModule::CallBackNotify.Add(&LuaModule::HandleNativeEvent);
  // The zero test makes a repeated attach harmless: a second entry would deliver each event twice.
  if (!bridgeHandle_) bridgeHandle_ = LuaGameObjectBridge::gameobjectNotify.Add(&LuaModule::HandleGameObjectNotify);
  // Resource and version manager notices share one forwarder, so scripts can tell them apart only
  // by the id and arguments.
  if (!assetHandle_) assetHandle_ = Brennic::ResourceManager::InitCallBack.Add(&LuaModule::AssetLoadedFinish);
  if (!groupAssetHandle_) groupAssetHandle_ = VersionManager::InitCallBack.Add(&LuaModule::AssetLoadedFinish);
  UiForwarderEntries& ui = uiForwarderEntries;
  if (!ui.uiEvent) ui.uiEvent = UIEventHandle::object2Handle.Add(&LuaModule::HandleUIEvent);
  if (!ui.uiClick) ui.uiClick = UIEventHandle::objectHandle.Add(&LuaModule::HandleUIClickEvent);
  if (!ui.uiVector) ui.uiVector = UIEventHandle::objectVector2Handle.Add(&LuaModule::HandleObjectVector2Event);
  if (!ui.gesturePress) ui.gesturePress = GuestureCheck::pressNotify.Add(&LuaModule::HandleGuesturePressEvent);
  if (!ui.gestureDrag) ui.gestureDrag = GuestureCheck::dragNotify.Add(&LuaModule::HandleGuestureDragEvent);
}

void LuaModule::DetachForwarders() {
  if (nativeHandle_) NativeModule::CallBackNotify.RemoveHandle(nativeHandle_);
  if (bridgeHandle_) LuaGameObjectBridge::gameobjectNotify.RemoveHandle(bridgeHandle_);
  if (assetHandle_) Brennic::ResourceManager::InitCallBack.RemoveHandle(assetHandle_);
  if (groupAssetHandle_) VersionManager::InitCallBack.RemoveHandle(groupAssetHandle_);
  // Zeroed so that a second detach removes nothing and a later attach adds the entries again.
  nativeHandle_ = bridgeHandle_ = assetHandle_ = groupAssetHandle_ = 0;
  UiForwarderEntries& ui = uiForwarderEntries;
  if (ui.uiEvent) UIEventHandle::object2Handle.RemoveHandle(ui.uiEvent);
  if (ui.uiClick) UIEventHandle::objectHandle.RemoveHandle(ui.uiClick);
  if (ui.uiVector) UIEventHandle::objectVector2Handle.RemoveHandle(ui.uiVector);
  if (ui.gesturePress) GuestureCheck::pressNotify.RemoveHandle(ui.gesturePress);
  if (ui.gestureDrag) GuestureCheck::dragNotify.RemoveHandle(ui.gestureDrag);
  ui = {};
}

void LuaModule::AssetLoadedFinish(const std::string& id, const std::any& args) {
  if (instance) instance->Forward("LuaAPI.UI.OnNotify", id, args);
}
// Three forwarders call LuaAPI.UI.OnEvent with different shapes: (id, object, arg) here, (id, arg)
// for clicks and (id, object, x, y) for vectors. The script side has to know from the id which one
// it gets.
void LuaModule::HandleUIEvent(int csEvtId, engine::GameObject* go, const std::any& arg) {
  if (instance) instance->Forward("LuaAPI.UI.OnEvent", csEvtId, go, arg);
}
void LuaModule::HandleUIClickEvent(int csEvtId, const std::any& obj) {
  if (instance) instance->Forward("LuaAPI.UI.OnEvent", csEvtId, obj);
}
void LuaModule::HandleObjectVector2Event(int csEvtId, engine::GameObject* go, float x, float y) {
  if (instance) instance->Forward("LuaAPI.UI.OnEvent", csEvtId, go, x, y);
}
void LuaModule::HandleNativeEvent(const std::string& csEvtId, const std::vector<std::any>& args) {
  // The list is wrapped as one argument, not spread out, so the script function is called with two
  // arguments even when the list is empty.
  if (instance) instance->Forward("LuaAPI.Native.OnNotify", csEvtId, std::any(args));
}
void LuaModule::HandleGameObjectNotify(const std::string& id, const std::any& msg) {
  // The id is text: an object with LuaObjectID 12 arrives as ("12", "Start") and later ("12",
  // "Destroy").
  if (instance) instance->Forward("LuaAPI.VexmoorGameObjectNotify", id, msg);
}
void LuaModule::HandleGuesturePressEvent(const std::string& csEvtId, bool state, engine::GameObject* go) {
  // Gestures share LuaAPI.UI.OnNotify with finished loads. A press passes (id, state, object), a
  // drag only (id, object).
  if (instance) instance->Forward("LuaAPI.UI.OnNotify", csEvtId, state, go);
}
void LuaModule::HandleGuestureDragEvent(const std::string& csEvtId, engine::GameObject* go) {
  if (instance) instance->Forward("LuaAPI.UI.OnNotify", csEvtId, go);
}
void LuaModule::HandleTextDownload(const std::string& url, int result, const std::string& text) {
  // No handler entry exists for the two download forwarders, so detaching does not stop them; the
  // instance test is what drops a download that finishes after release.
  if (instance) instance->Forward("LuaAPI.OnTextDownload", url, result, text);
}
void LuaModule::HandleTextureDownload(const std::string& url, int result, std::shared_ptr<engine::Texture> texture) {
  if (instance) instance->Forward("LuaAPI.OnTextureDownload", url, result, texture);
}
