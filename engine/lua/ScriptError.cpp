/*
 * Hands a script error to the installed sink, or logs it when none is set or the sink throws a
 * std::exception.
 */
#include "engine/lua/ScriptError.h"

#include "engine/core/Log.h"

namespace engine::lua {

namespace {
// Built on first use, so it is ready even during static initialization.
ScriptErrorSink& Sink() {
  static ScriptErrorSink sink;
  return sink;
}
}  // namespace

void SetScriptErrorSink(ScriptErrorSink sink) { Sink() = std::move(sink); }

void ReportScriptError(const ScriptError& error, const std::string& where) {
  if (const ScriptErrorSink& sink = Sink()) {
    try {
      sink(error, where);
      return;
    } catch (const std::exception& e) {
      Log::Error(std::string("the script error sink failed: ") + e.what());
    }
  }
  // what() already carries the traceback, if there is one.
  Log::Error("Script error in " + where + ": " + error.what());
}

}  // namespace engine::lua
