// What the host needs of the script module: calling a script function by its dotted name with
// plain arguments (numbers, strings, booleans). The Lua module implements it.
#pragma once
#include <any>
#include <string>
#include <vector>

namespace Brennic {

class IScriptCaller {
 public:
  virtual ~IScriptCaller() = default;
  virtual void CallScriptFunction(const std::string& funcName, const std::vector<std::any>& args) = 0;
};

}  // namespace Brennic
