// Layer names: the 32 layers an object can be on, by name. The engine's own are 0 "Default",
// 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water" and 5 "UI"; the game may name 8..31.
#pragma once
#include <string>

namespace engine {

class LayerMask {
 public:
  static constexpr int kLayers = 32;
  // The layer of that name (exact, case-sensitive), or -1.
  static int NameToLayer(const std::string& name);
  // The name of the layer, "" for an unnamed one or a number out of range.
  static std::string LayerToName(int layer);
  // Names one of the game's layers (8..31; others are refused: false). "" unnames it.
  static bool SetLayerName(int layer, const std::string& name);
  // Back to the engine's own names only.
  static void Reset();
};

}  // namespace engine
