/*
 * Keeps one process-wide table of layer names, indexed by layer number, which lookups read and
 * renaming or a reset changes in place.
 */
#include "engine/core/LayerMask.h"

#include <array>

namespace engine {

namespace {
constexpr int kFirstGameLayer = 8;

std::array<std::string, LayerMask::kLayers> BuiltInLayers() {
  std::array<std::string, LayerMask::kLayers> names;
  names[0] = "Default";
  names[1] = "TransparentFX";
  names[2] = "Ignore Raycast";
  names[4] = "Water";
  names[5] = "UI";
  return names;
}

std::array<std::string, LayerMask::kLayers>& LayerNames() {
  static std::array<std::string, LayerMask::kLayers> names = BuiltInLayers();
  return names;
}
}  // namespace

int LayerMask::NameToLayer(const std::string& name) {
  // Unnamed layers hold empty strings, so an empty name would otherwise match layer 3.
  if (name.empty()) return -1;
  auto& names = LayerNames();
  // Names may repeat; the lowest number wins, so with layer 9 also named "Water" the result is
  // still 4.
  for (int i = 0; i < kLayers; ++i)
    if (names[i] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  return layer >= 0 && layer < kLayers ? LayerNames()[layer] : std::string();
}

bool LayerMask::SetLayerName(int layer, const std::string& name) {
  if (layer < kFirstGameLayer || layer >= kLayers) return false;
  LayerNames()[layer] = name;
  return true;
}

void LayerMask::Reset() { LayerNames() = BuiltInLayers(); }

}  // namespace engine
