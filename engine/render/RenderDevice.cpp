#include "engine/render/RenderDevice.h"

#include "engine/core/Player.h"
#include "engine/render/null/NullRenderDevice.h"
#include "engine/render/sdl/SdlRenderDevice.h"
#include "engine/render/soft/SoftRenderDevice.h"

namespace engine::render {

namespace {

struct RenderChoice {
  NullRenderDevice builtIn;
  std::shared_ptr<RenderDevice> chosen;
  DrawListSource source;
  std::vector<DrawQuad> quads;  // kept between frames for its capacity
  std::uint64_t presentHook = 0;
};

RenderChoice& Choice() {
  static RenderChoice* c = new RenderChoice;
  return *c;
}

}  // namespace

RenderDevice& renderDevice() {
  RenderChoice& c = Choice();
  return c.chosen ? *c.chosen : static_cast<RenderDevice&>(c.builtIn);
}

void SetRenderDevice(std::shared_ptr<RenderDevice> device) {
  RenderChoice& c = Choice();
  c.chosen = std::move(device);
  if (c.chosen && !c.presentHook) c.presentHook = Player::present.Add(PresentFrame);
  if (!c.chosen && c.presentHook) {
    Player::present.RemoveHandle(c.presentHook);
    c.presentHook = 0;
  }
}

bool hasRenderDevice() { return Choice().chosen != nullptr; }

void SetDrawListSource(DrawListSource source) { Choice().source = std::move(source); }

void PresentFrame() {
  RenderChoice& c = Choice();
  std::shared_ptr<RenderDevice> device = c.chosen;  // held through the frame
  if (!device || !device->isOpen()) return;
  device->BeginFrame();
  if (device->wantsDrawList()) {
    c.quads.clear();
    if (c.source) c.source(c.quads);
    device->Submit(c.quads);
  }
  device->EndFrame();
}

std::shared_ptr<RenderDevice> CreateRenderDevice(std::string_view name, std::string* error) {
  if (name == "null") return std::make_shared<NullRenderDevice>();
  if (name == "soft") return std::make_shared<SoftRenderDevice>();
  if (name == "sdl") return std::make_shared<SdlRenderDevice>();
  if (error) {
    std::string known;
    for (const std::string& n : RenderDeviceNames()) known += (known.empty() ? "" : ", ") + n;
    *error = "unknown renderer '" + std::string(name) + "' (known: " + known + ")";
  }
  return nullptr;
}

std::vector<std::string> RenderDeviceNames() { return {"null", "soft", "sdl"}; }

}  // namespace engine::render
