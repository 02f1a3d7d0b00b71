// Script-side resumable tasks. The base scripts offer
//   StartCoroutine(fn, ...) -> co     StopCoroutine(co)
//   WaitForSeconds(s)  WaitForSecondsRealtime(s)  WaitForEndOfFrame()  Yield()   (inside a task)
// Each script task is a coroutine driven by an engine task on the object the host chose
// (State::SetTaskStarter; the app's task runner in the shell): it runs at once up to its first
// wait, then resumes when the wait is over. An error ends the task and is logged with its stack.
#pragma once
#include "engine/lua/Lua.h"

namespace engine::lua {

// Adds starttask, stoptask and the wait kinds to the internal table at `table`.
void OpenTaskSupport(lua_State* L, int table);

}  // namespace engine::lua
