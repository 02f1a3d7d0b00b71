// The binding layer's own base scripts, built into the player (engine/lua/scripts/*.lua): the
// value types' methods and the script-side tasks. They are found under kDirectory, the second
// of the script host's search folders, and never come from downloaded content.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine::lua {

class BaseScripts {
 public:
  static constexpr const char* kDirectory = "Assets/Engine/Lua";
  // The module State::Start runs; it requires the others.
  static constexpr const char* kEntry = "binding";
  // The script at an asset path ("Assets/Engine/Lua/binding.lua"), or none.
  static const std::string* Find(std::string_view assetPath);
  static std::vector<std::string> Paths();
};

}  // namespace engine::lua
