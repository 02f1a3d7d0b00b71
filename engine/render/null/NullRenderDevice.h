// The null render device: paints nothing. It counts frames and keeps the size of the last quad
// list it was given; it asks for quads only when told to (set_wantsDrawList), so a headless frame
// does not build the UI's draw list. ReadPixels gives an empty image.
#pragma once
#include "engine/render/RenderDevice.h"

namespace engine::render {

class NullRenderDevice final : public RenderDevice {
 public:
  std::string name() const override { return "null"; }
  bool Open(const WindowSettings& settings, std::string* error = nullptr) override;
  void Close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  WindowSettings settings() const override { return settings_; }

  bool wantsDrawList() const override { return wantsDrawList_; }
  void set_wantsDrawList(bool on) { wantsDrawList_ = on; }
  void BeginFrame() override;
  void Submit(const std::vector<DrawQuad>& quads) override;
  void EndFrame() override;
  std::shared_ptr<Texture2D> ReadPixels() override;

  int frames() const { return frames_; }        // frames ended
  int submits() const { return submits_; }      // quad lists given
  int lastDrawListSize() const { return lastSize_; }
  bool inFrame() const { return inFrame_; }

 private:
  bool open_ = false;
  bool wantsDrawList_ = false;
  bool inFrame_ = false;
  WindowSettings settings_;
  int frames_ = 0;
  int submits_ = 0;
  int lastSize_ = 0;
};

}  // namespace engine::render
