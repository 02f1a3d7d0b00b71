/*
 * Runs Lua coroutines as engine tasks. A script calls starttask, which anchors the coroutine in
 * the registry and hands Drive to the state's task starter; Drive resumes the coroutine, reads the
 * wait it yields and awaits the matching engine wait before the next round. The State keeps a
 * handle per coroutine, which stoptask looks up. When the engine task ends, TaskRecord's
 * destructor drops the anchor and the handle.
 */
#include "engine/lua/Tasks.h"

#include <memory>
#include <string>

#include "engine/core/Task.h"
#include "engine/lua/Function.h"
#include "engine/lua/Protected.h"
#include "engine/lua/State.h"

namespace engine::lua {
namespace {

enum WaitKind { kNextFrame = 0, kSeconds = 1, kRealtime = 2, kEndOfFrame = 3 };

// Forgets the script task when its engine task ends, however it ends (done, failed, stopped).
struct TaskRecord {
  std::shared_ptr<StateLife> life;
  State* state;
  int threadRef;
  const void* key;
  // Runs on every exit from Drive, also when a suspended task is destroyed. The life check comes
  // first because a closed state has no registry left to release the reference in.
  ~TaskRecord() {
    if (!life->L) return;  // the state is gone, and everything in it
    luaL_unref(life->L, LUA_REGISTRYINDEX, threadRef);
    state->UntrackTask(key);
  }
};

Task Drive(std::shared_ptr<StateLife> life, State* state, int threadRef, const void* key, int nargs) {
  TaskRecord record{life, state, threadRef, key};
  for (;;) {
    // Read again each round, since the state may be closed during a wait.
    lua_State* L = life->L;
    if (!L) co_return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, threadRef);
    lua_State* co = lua_tothread(L, -1);
    lua_pop(L, 1);
    int status = lua_resume(co, nargs);
    nargs = 0;
    if (status == LUA_YIELD) {
      // A yield hands over (kind, seconds); without a number first, as in a bare yield, the task
      // waits one frame.
      int kind = lua_type(co, 1) == LUA_TNUMBER ? static_cast<int>(lua_tointeger(co, 1)) : kNextFrame;
      double seconds = lua_tonumber(co, 2);
      lua_settop(co, 0);
      switch (kind) {
        case kSeconds:
          co_await WaitForSeconds(seconds);
          break;
        case kRealtime:
          co_await WaitForSecondsRealtime(seconds);
          break;
        case kEndOfFrame:
          co_await EndOfFrame();
          break;
        default:
          co_await NextFrame();
          break;
      }
      continue;
    }
    if (status != 0) {
      const char* msg = lua_tostring(co, -1);
      // After an error the coroutine keeps its stack, so the traceback can still show where it
      // failed.
      luaL_traceback(L, co, msg ? msg : "(error object is not a string)", 0);
      std::string text = lua_tostring(L, -1);
      lua_pop(L, 1);
      throw detail::SplitError("script task: " + text);
    }
    co_return;
  }
}

// starttask(co, ...): runs the coroutine as a task; returns nothing.
int StartTask(lua_State* L) {
  detail::HostCall host;
  luaL_checktype(L, 1, LUA_TTHREAD);
  lua_State* co = lua_tothread(L, 1);
  if (lua_status(co) != 0 || lua_gettop(co) != 1 || !lua_isfunction(co, 1))
    return luaL_error(L, "StartCoroutine needs a new coroutine");
  State* s = State::Of(L);
  int nargs = lua_gettop(L) - 1;
  if (!lua_checkstack(co, nargs + 1)) return luaL_error(L, "too many arguments");
  lua_pushvalue(L, 1);
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_xmove(L, co, nargs);
  return detail::Guard(L, [&] {
    TaskHandle h = s->StartEngineTask(Drive(s->life(), s, ref, co, nargs));
    // The task may already be finished here; its record has then untracked the key, and tracking
    // it now would leave an entry that its end no longer removes.
    if (!h.done()) s->TrackTask(co, h);
    return 0;
  });
}

// stoptask(co): stops the task that drives the coroutine (nothing when there is none).
int StopTask(lua_State* L) {
  detail::HostCall host;
  luaL_checktype(L, 1, LUA_TTHREAD);
  const void* key = lua_tothread(L, 1);
  State* s = State::Of(L);
  return detail::Guard(L, [&] {
    TaskHandle h = s->FindTask(key);
    h.Stop();
    return 0;
  });
}

}  // namespace

void OpenTaskSupport(lua_State* L, int table) {
  PushFunction<StartTask>(L);
  lua_setfield(L, table, "starttask");
  PushFunction<StopTask>(L);
  lua_setfield(L, table, "stoptask");
  const struct {
    const char* name;
    int kind;
  } kinds[] = {{"WAIT_FRAME", kNextFrame}, {"WAIT_SECONDS", kSeconds}, {"WAIT_REALTIME", kRealtime},
               {"WAIT_ENDFRAME", kEndOfFrame}};
  for (const auto& k : kinds) {
    lua_pushinteger(L, k.kind);
    lua_setfield(L, table, k.name);
  }
}

}  // namespace engine::lua
