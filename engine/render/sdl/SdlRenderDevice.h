// The SDL2 render device ("sdl"): a resizable window that shows the software renderer's frames,
// uploaded each frame to a streaming texture. Headless settings open no window and work as the
// software device. The window's events (pointer, touch, keys, typed text, resizes, closing)
// come out of PollEvents in the engine's terms; the caller feeds them to the input layer. A
// resize paints the following frames at the new size.
#pragma once
#include "engine/render/soft/SoftRenderDevice.h"

namespace engine::render {

class SdlRenderDevice final : public SoftRenderDevice {
 public:
  SdlRenderDevice() = default;
  ~SdlRenderDevice() override;
  std::string name() const override { return "sdl"; }
  bool Open(const WindowSettings& settings, std::string* error = nullptr) override;
  void Close() override;
  void EndFrame() override;
  void PollEvents(std::vector<WindowEvent>& out) override;
  bool hasWindow() const { return window_ != nullptr; }

 private:
  void* window_ = nullptr;    // SDL_Window
  void* renderer_ = nullptr;  // SDL_Renderer
  void* texture_ = nullptr;   // SDL_Texture
  int textureW_ = 0, textureH_ = 0;
};

// The engine's key name for an SDL key code (SDL_Keycode); empty when it has none.
std::string SdlKeyName(int keycode);

}  // namespace engine::render
