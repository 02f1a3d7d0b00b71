/*
 * Records calls instead of drawing: Open stores the settings and succeeds, Submit keeps just the
 * number of quads, and a frame counts once it ends, not when it begins.
 */
#include "engine/render/null/NullRenderDevice.h"

namespace engine::render {

bool NullRenderDevice::Open(const WindowSettings& settings, std::string* /*error*/) {
  settings_ = settings;
  open_ = true;
  return true;
}

void NullRenderDevice::BeginFrame() { inFrame_ = true; }

void NullRenderDevice::Submit(const std::vector<DrawQuad>& quads) {
  ++submits_;
  lastSize_ = static_cast<int>(quads.size());
}

void NullRenderDevice::EndFrame() {
  inFrame_ = false;
  ++frames_;
}

std::shared_ptr<Texture2D> NullRenderDevice::ReadPixels() { return std::make_shared<Texture2D>(0, 0); }

}  // namespace engine::render
