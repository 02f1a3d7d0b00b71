// A script failed: the error value as text and the script's stack at the point of failure.
// Thrown to the host code that called into the interpreter; never thrown into a script.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>

namespace engine::lua {

class ScriptError : public std::runtime_error {
 public:
  ScriptError(std::string message, std::string traceback)
      : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
        message_(std::move(message)),
        traceback_(std::move(traceback)) {}
  const std::string& message() const { return message_; }
  const std::string& traceback() const { return traceback_; }

 private:
  std::string message_;
  std::string traceback_;
};

// Where a script error ends that no caller can take: a script function called as a host handler
// by the engine or the toolkit (a click, a tween's end, a trigger), where the error ends that one
// call and the frame goes on. The sink logs the error with its traceback ("Script error in
// <where>: ..."); the script host installs one that also reports it. Main thread only.
using ScriptErrorSink = std::function<void(const ScriptError& error, const std::string& where)>;
void SetScriptErrorSink(ScriptErrorSink sink);  // nullptr: back to logging only
void ReportScriptError(const ScriptError& error, const std::string& where);

}  // namespace engine::lua
