/*
 * Runs the frame cycle over the software renderer. BeginFrame applies the wanted size, clears the
 * image and zeroes the running counts; each Submit paints at once and adds to them; EndFrame
 * publishes them, so frameStats describes the last finished frame even while another is being
 * painted.
 */
#include "engine/render/soft/SoftRenderDevice.h"

namespace engine::render {

bool SoftRenderDevice::Open(const WindowSettings& settings, std::string* error) {
  if (settings.width <= 0 || settings.height <= 0 || settings.width > Texture2D::kMaxSide ||
      settings.height > Texture2D::kMaxSide) {
    if (error) *error = "bad frame size " + std::to_string(settings.width) + "x" + std::to_string(settings.height);
    return false;
  }
  settings_ = settings;
  target_.Resize(settings.width, settings.height);
  target_.Clear(kClearColor);
  open_ = true;
  painted_ = false;
  return true;
}

// Sizes out of range are ignored. The image itself is left alone, so the last frame stays readable
// until BeginFrame.
void SoftRenderDevice::Resize(int width, int height) {
  if (width <= 0 || height <= 0 || width > Texture2D::kMaxSide || height > Texture2D::kMaxSide) return;
  settings_.width = width;
  settings_.height = height;
}

void SoftRenderDevice::BeginFrame() {
  target_.Resize(settings_.width, settings_.height);
  target_.Clear(kClearColor);
  current_ = {};
}

void SoftRenderDevice::Submit(const std::vector<DrawQuad>& quads) {
  FrameStats s = target_.Paint(quads);
  current_.quads += s.quads;
  current_.drawCalls += s.drawCalls;
}

void SoftRenderDevice::EndFrame() {
  stats_ = current_;
  painted_ = true;
  ++frames_;
}

std::shared_ptr<Texture2D> SoftRenderDevice::ReadPixels() {
  if (!painted_) return std::make_shared<Texture2D>(0, 0);
  return target_.ToTexture();
}

}  // namespace engine::render
