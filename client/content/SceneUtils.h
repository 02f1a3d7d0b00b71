// Scene loading for the scripts.
#pragma once
#include <string>

class SceneUtils {
 public:
  // The named scene replaces the current one at the start of the next frame; an unknown name is logged.
  static void LoadScene(const std::string& scneneName);
};
