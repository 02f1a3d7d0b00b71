// The software render device ("soft"): paints every frame's quads into an offscreen RGBA image
// with the software renderer; no window, no display needed. ReadPixels gives the last finished
// frame (headless screenshots). Resize changes the image's size from the next frame on.
#pragma once
#include "engine/render/RenderDevice.h"
#include "engine/render/soft/SoftRenderer.h"

namespace engine::render {

class SoftRenderDevice : public RenderDevice {
 public:
  // The colour a frame starts from (opaque, so screenshots have no holes).
  static constexpr Color32 kClearColor{24, 28, 36, 255};

  std::string name() const override { return "soft"; }
  bool Open(const WindowSettings& settings, std::string* error = nullptr) override;
  void Close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  WindowSettings settings() const override { return settings_; }

  bool wantsDrawList() const override { return true; }
  void BeginFrame() override;
  void Submit(const std::vector<DrawQuad>& quads) override;
  void EndFrame() override;
  std::shared_ptr<Texture2D> ReadPixels() override;
  FrameStats frameStats() const override { return stats_; }

  void Resize(int width, int height);
  const SoftRenderer& renderer() const { return target_; }
  int frames() const { return frames_; }

 protected:
  WindowSettings settings_;
  SoftRenderer target_;
  bool open_ = false;
  bool painted_ = false;  // a frame has ended since Open
  FrameStats stats_, current_;
  int frames_ = 0;
};

}  // namespace engine::render
