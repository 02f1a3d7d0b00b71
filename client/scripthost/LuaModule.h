// The game module that owns the script interpreter: it loads the scripts from the content, runs
// "Main.lua" and its Main, calls "LuaAPI.GameUpdate" every frame, and is the one door through
// which host events reach the scripts (CallFunction by dotted name, and static forwarders attached
// to the shared handler fields). Main thread only.
#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/base/IGameModule.h"
#include "client/base/IScriptCaller.h"
#include "client/net/InputPacket.h"
#include "client/scripthost/ScriptAssets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Texture.h"
#include "engine/lua/State.h"

class LuaModule final : public Brennic::IGameModule, public Brennic::IScriptCaller {
 public:
  using Value = engine::lua::Value;
  using Bytes = std::vector<std::uint8_t>;

  // Interpreter up, native libraries open, every bound class registered, script tasks on the
  // app's task runner; no script has run yet. The assets are where scripts are looked up.
  explicit LuaModule(std::shared_ptr<const IScriptAssets> assets);
  ~LuaModule() override;

  std::string Name() const override { return "LuaModule"; }
  // Attaches the forwarders, adds the search patterns, starts the binding layer and runs
  // "Main.lua" and Main. A script error (or a missing Main.lua) is thrown as ScriptError.
  bool Initialize(Brennic::IGameModuleManager* owner) override;
  void OnUpdate(float deltaTime, float uncaleTime) override;
  void OnRelease() override;
  // IScriptCaller: the object[] form of CallFunction.
  void CallScriptFunction(const std::string& funcName, const std::vector<std::any>& args) override;

  // A global function by dotted name with any arguments; its results, or none (the miss logged)
  // when there is no such function.
  std::vector<Value> CallFunction(const std::string& funcName, const std::vector<std::any>& args);
  // (id text, bytes as a script string); nothing when there is no such function.
  void CallFunction(const std::string& funcName, const std::string& id, const Bytes& bytes);
  // (command id, error code, body as a script string). The function must exist: a miss throws.
  void CallFunction(const std::string& funcName, const Brennic::TCP::InputPacket& packet);
  // The handle of a global function by dotted name (kept by name), or none with the miss logged.
  engine::lua::Function GetFunction(const std::string& funcName);
  // Loads a script through the loader and runs it.
  std::vector<Value> DoFile(const std::string& filename);
  void LuaGC();
  // Development runs: a script file of the content folder was saved (its path relative to the
  // folder). A module already loaded is run again into its package.loaded entry (a table entry
  // keeps its identity and takes the new members), Main.lua is run again without calling Main,
  // the function-name cache is cleared and "LuaAPI.OnReload"(module name) is called when the
  // scripts define it. A file that does not compile is logged with its line and the old code keeps
  // running. False when nothing was reloaded.
  bool ReloadScript(const std::string& contentPath);

  // The interpreter; none once released.
  engine::lua::State* lua() const { return lua_.get(); }
  // The live module: set at construction, cleared on release.
  static LuaModule* instance;

  // The search patterns in order ("Assets/Scripts_lua/?.lua", ...), set by Initialize.
  const std::vector<std::string>& searchPatterns() const { return patterns_; }
  // Makes a search pattern from a folder: '\' as '/', a '/' at the end, then "?.lua".
  static std::string MakePattern(std::string dir);
  // The loader: the first pattern whose path the content (or, for the base-script folder, the
  // player) holds gives the script; none after the "Lua Miss!" report.
  std::optional<engine::lua::State::Chunk> FindScript(const std::string& moduleName) const;

  // ---- static forwarders: nothing without a live module ----
  static void AssetLoadedFinish(const std::string& id, const std::any& args);
  static void HandleUIEvent(int csEvtId, engine::GameObject* go, const std::any& arg);
  static void HandleUIClickEvent(int csEvtId, const std::any& obj);
  static void HandleObjectVector2Event(int csEvtId, engine::GameObject* go, float x, float y);
  static void HandleNativeEvent(const std::string& csEvtId, const std::vector<std::any>& args);
  static void HandleGameObjectNotify(const std::string& id, const std::any& msg);
  static void HandleGuesturePressEvent(const std::string& csEvtId, bool state, engine::GameObject* go);
  static void HandleGuestureDragEvent(const std::string& csEvtId, engine::GameObject* go);
  static void HandleTextDownload(const std::string& url, int result, const std::string& text);
  static void HandleTextureDownload(const std::string& url, int result, std::shared_ptr<engine::Texture> texture);

 private:
  // Calls a function that must exist with the arguments; a miss throws.
  template <class... A>
  void CallRequired(const char* funcName, A&&... args);
  // CallRequired as a boundary: a failure is reported and ends that call only.
  template <class... A>
  void Forward(const char* funcName, A&&... args);
  void AttachForwarders();
  void DetachForwarders();

  std::shared_ptr<const IScriptAssets> assets_;
  std::unique_ptr<engine::lua::State> lua_;
  engine::lua::FunctionName gameUpdate_{"LuaAPI.GameUpdate"};
  std::vector<std::string> patterns_;
  std::uint64_t nativeHandle_ = 0;
  std::uint64_t bridgeHandle_ = 0;
  std::uint64_t assetHandle_ = 0;
  std::uint64_t groupAssetHandle_ = 0;
};
