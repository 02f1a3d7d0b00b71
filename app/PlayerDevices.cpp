#include "app/PlayerDevices.h"

#include <memory>

#include "engine/core/Application.h"
#include "engine/media/AudioDevice.h"
#include "engine/media/Microphone.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/DrawList.h"

namespace {

// The UI's draw list as the render device paints it: its visible entries, in order. Built only
// when the device asks for quads (building the list raises the widgets' and panels' hooks).
void UiQuads(std::vector<engine::render::DrawQuad>& out) {
  for (const engine::ui::DrawEntry& e : engine::ui::BuildDrawList()) {
    if (!e.visible) continue;
    engine::Color color = e.color;
    color.a = e.finalAlpha;
    out.push_back({e.corners, color, e.renderQueue, e.drawCall, e.material});
  }
}

}  // namespace

bool InstallPlayerDevices(const PlayerOptions& opt, const std::string& title, std::string& error) {
  auto audio = engine::media::CreateAudioDevice(opt.audio, &error);
  if (!audio) return false;
  if (!audio->Open(engine::AudioFormat{}, &error)) {
    error = "audio output '" + opt.audio + "': " + error;
    return false;
  }
  auto microphone = engine::media::CreateMicrophone(opt.microphone, &error);
  if (!microphone) return false;
  auto renderer = engine::render::CreateRenderDevice(opt.renderer, &error);
  if (!renderer) return false;
  engine::render::WindowSettings window;
  window.width = engine::Screen::width;  // the headless screen the UI lays out for
  window.height = engine::Screen::height;
  window.title = title;
  window.headless = true;  // the player has no window yet
  if (!renderer->Open(window, &error)) {
    error = "renderer '" + opt.renderer + "': " + error;
    return false;
  }
  engine::media::SetAudioDevice(std::move(audio));
  engine::media::SetMicrophone(std::move(microphone));
  engine::render::SetDrawListSource(UiQuads);
  engine::render::SetRenderDevice(std::move(renderer));
  return true;
}

void ClosePlayerDevices() {
  engine::render::renderDevice().Close();
  engine::render::SetRenderDevice(nullptr);
  engine::render::SetDrawListSource(nullptr);
  engine::media::audioDevice().Close();
  engine::media::SetAudioDevice(nullptr);
  engine::media::SetMicrophone(nullptr);
}
