// A script failed: the error value as text and the script's stack at the point of failure.
// Thrown to the host code that called into the interpreter; never thrown into a script.
#pragma once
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

}  // namespace engine::lua
