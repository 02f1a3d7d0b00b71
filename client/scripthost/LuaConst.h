// Where the scripts live inside the content, as asset-path folders.
#pragma once

class LuaConst {
 public:
  static constexpr const char* gameLuaDir = "Assets/Scripts_lua";  // the game's scripts
  static constexpr const char* slotsDir = "Assets/Slots";          // the slots game's scripts
  static constexpr const char* osDir = "Android";
  static constexpr bool openLuaSocket = true;
};
