// One interpreter state: LuaJIT with the standard libraries and the native libraries ("pb", lpeg,
// bit, socket.core, cjson and cjson.safe), the binding runtime, and the script loader. Scripts run
// on the thread that made the state (the main thread) only.
//
// Scripts come only from the loader: `require`, `dofile`, `loadfile` and DoFile ask it by module
// name; nothing is read from the file system and no native module is loaded from disk. Until a
// loader is set the state finds only the binding layer's own base scripts (BaseScripts.h).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Task.h"
#include "engine/lua/Function.h"
#include "engine/lua/Lua.h"
#include "engine/lua/Runtime.h"

namespace engine::lua {

// A module name as the search folders use it: a trailing ".lua" removed, dots made "/".
std::string NormalizeModuleName(std::string name);

class State;

// A function name the host calls often (the per-frame update): it remembers the name cache's
// entry for it, so repeated lookups skip hashing and comparing the name. Forgetting the cached
// functions, or closing the state, makes it look the name up again.
class FunctionName {
 public:
  explicit FunctionName(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  friend class State;
  std::string name_;
  std::uint64_t generation_ = 0;  // of the cache the entry below belongs to; 0: none
  const Function* entry_ = nullptr;
};

class State {
 public:
  struct Chunk {
    std::string bytes;
    std::string name;  // shown in messages and stacks, e.g. "@Assets/Scripts_lua/Main.lua"
  };
  // The chunk for a module name as scripts write it ("Main.lua", "Game.Login"), or none.
  using Loader = std::function<std::optional<Chunk>(const std::string& moduleName)>;
  // Starts the engine task that drives a script task (on the object scripts' tasks run on).
  using TaskStarter = std::function<TaskHandle(Task)>;

  // Interpreter up, libraries open, the stack at rest (kStackAtRest values: the error handler that
  // calls from outside any host function use). Throws std::runtime_error when it cannot.
  static constexpr int kStackAtRest = 1;
  State();
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  lua_State* L() const { return L_; }
  bool closed() const { return L_ == nullptr; }
  // Disposes of the interpreter: every script object dies, handles and callback wrappers go inert,
  // script tasks stop.
  void Close();
  const std::shared_ptr<StateLife>& life() const { return life_; }
  // The State that owns L (or a coroutine of it); none for other interpreters.
  static State* Of(lua_State* L);

  void SetLoader(Loader loader);
  void SetTaskStarter(TaskStarter starter);
  // Runs the binding layer's base scripts (through the loader). Once per state.
  void Start();
  bool started() const { return started_; }

  // Runs code. Throws ScriptError on a script error.
  std::vector<Value> DoString(std::string_view code, const std::string& chunkName = "=(host)");
  // Loads a script through the loader and runs it; a missing script is a ScriptError too.
  std::vector<Value> DoFile(const std::string& moduleName);
  // A global function by dotted name ("LuaAPI.Tcp.OnSocket"), resolved once and then kept by
  // name; none (and nothing kept) when there is no function under that name.
  Function GetFunction(std::string_view dottedName);
  // The same without copying the handle: a pointer into the name cache (valid until the cache is
  // cleared or the state closed), or none.
  const Function* FindFunction(std::string_view dottedName);
  const Function* FindFunction(FunctionName& name) {
    if (name.generation_ == generation_ && name.entry_ && L_) return name.entry_;
    return FindAndRemember(name);
  }
  void ForgetFunctions() {
    functions_.clear();
    last_ = nullptr;
    generation_ = NextGeneration();
  }
  // The value under a dotted global name (nil when a step is missing or not a table).
  Value GetGlobal(std::string_view dottedName);
  // Pushes the value under a dotted global name; false (nil pushed) when a step is missing.
  bool PushGlobal(std::string_view dottedName);

  // One full collection cycle.
  void FullGC();

  // Memory: the state's allocations are counted against a limit; an allocation past it fails,
  // which the interpreter raises as "not enough memory" in the script that asked (a ScriptError
  // to the host caller): a runaway script fails long before the machine runs out. The limit of
  // new states is defaultMemoryLimit (0: none).
  static inline std::size_t defaultMemoryLimit = std::size_t(1) << 30;  // 1 GiB
  void SetMemoryLimit(std::size_t bytes);  // 0: no limit
  std::size_t memoryLimit() const;
  std::size_t memoryInUse() const;

  // Interrupting: raises "quit requested" in whatever script code runs in any live state, at its
  // next interpreted instruction, call or return, and in every script call made after it. Safe to
  // call from a signal handler. (Code the JIT compiler turned into a tight loop that calls nothing
  // is not interpreted: it cannot be interrupted this way.) ClearInterrupt undoes it (tests).
  static void RequestInterrupt();
  static void ClearInterrupt();
  static bool interruptRequested();

  // A time budget for each script call the host makes (development runs; 0: none, the default).
  // A call running past it logs one warning naming the script function that was running then
  // ("Script call over its budget of N ms: ..."). Checking takes a count hook, under which the
  // JIT compiler is off, so release runs leave it at 0.
  static void SetCallBudget(double seconds);
  static double callBudget();
  static double Now();  // the monotonic clock the budget uses, in seconds
  static inline double (*clockForTests)() = nullptr;  // replaces it when set
  // Debug builds check in every binding that the stack is left balanced; tests may switch it on.
  void SetStackChecks(bool on);
  bool stackChecks() const;

  detail::Runtime& runtime() { return *rt_; }
  // Script tasks (used by the task support).
  void TrackTask(const void* thread, TaskHandle handle);
  void UntrackTask(const void* thread);
  TaskHandle FindTask(const void* thread) const;
  TaskHandle StartEngineTask(Task task);

  // Loads a chunk through the loader without running it: pushes the function, or pushes an error
  // text and returns false.
  // `chunkName`, when given, receives the chunk's name ("@Assets/Scripts_lua/Game/Log.lua").
  bool LoadModule(const std::string& moduleName, std::string* chunkName = nullptr);

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  lua_State* L_ = nullptr;
  struct Allocator;
  std::unique_ptr<Allocator> alloc_;
  std::shared_ptr<StateLife> life_;
  std::unique_ptr<detail::Runtime> rt_;
  Loader loader_;
  TaskStarter taskStarter_;
  bool started_ = false;
  const Function* FindAndRemember(FunctionName& name);
  std::unordered_map<std::string, Function, Hash, std::equal_to<>> functions_;
  // The entry found last: a caller asking for the same name every frame skips the hashing.
  const std::pair<const std::string, Function>* last_ = nullptr;
  // Changes whenever cached entries go away; unique across states.
  static std::uint64_t NextGeneration();
  std::uint64_t generation_ = NextGeneration();
  std::unordered_map<const void*, TaskHandle> tasks_;
};

}  // namespace engine::lua
