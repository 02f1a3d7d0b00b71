/*
 * Holds the one chosen render device and drives it once per frame. Choosing a device hooks
 * PresentFrame into the player's present event, and clearing it unhooks it; each present then
 * fills the quad list from the source and hands it to the device. The clip region maths, which
 * turns a tilted rectangle into a frame and back into screen bounds, and the factory by name also
 * live here.
 */
#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <cmath>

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
  // Never deleted, so code that runs during static destruction can still reach it.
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
  // The handle doubles as the flag for being hooked: swapping one device for another keeps the
  // single hook, so a frame is not presented twice.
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
  // The source or the device may call SetRenderDevice during the frame; this copy keeps the device
  // alive until EndFrame.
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

ClipRegion ClipRegion::InPlane(Vector2 origin, Vector2 axisX, Vector2 axisY, float x0, float y0, float x1, float y1,
                               float softX, float softY) {
  ClipRegion c;
  const float det = axisX.x * axisY.y - axisY.x * axisX.y;
  // Written as a negated comparison so that a NaN determinant also lands here.
  if (!(std::fabs(det) > 1e-12f) || !std::isfinite(det)) {  // nothing of it on screen
    c.x0 = c.x1 = c.y0 = c.y1 = -1;
    return c;
  }
  c.x0 = x0, c.y0 = y0, c.x1 = x1, c.y1 = y1;
  c.softX = softX, c.softY = softY;
  // The inverse of the plane's map: screen pixels to the plane.
  ClipFrame& f = c.frame;
  // Example: origin (100, 50), axisX (0, 2) and axisY (-2, 0) give det 4, xy 0.5, yx -0.5, xo -25
  // and yo 50. The screen point (100, 54) then maps to (2, 0), which is two steps along axisX.
  f.xx = axisY.y / det, f.xy = -axisY.x / det;
  f.yx = -axisX.y / det, f.yy = axisX.x / det;
  f.xo = -(f.xx * origin.x + f.xy * origin.y);
  f.yo = -(f.yx * origin.x + f.yy * origin.y);
  return c;
}

void ClipRegion::ScreenBounds(float& bx0, float& by0, float& bx1, float& by1) const {
  if (frame.identity()) {
    bx0 = x0, by0 = y0, bx1 = x1, by1 = y1;
    return;
  }
  // The frame's inverse takes the rectangle's corners back to the screen.
  const ClipFrame& f = frame;
  const float det = f.xx * f.yy - f.xy * f.yx;
  if (!(std::fabs(det) > 0) || !std::isfinite(det)) {
    bx0 = by0 = bx1 = by1 = 0;
    return;
  }
  // Undoes the frame in reverse order: first takes off the offset, then applies the inverse of the
  // 2 x 2 part.
  auto screen = [&](float u, float v) {
    float a = u - f.xo, b = v - f.yo;
    return Vector2{(f.yy * a - f.xy * b) / det, (-f.yx * a + f.xx * b) / det};
  };
  const Vector2 p[4] = {screen(x0, y0), screen(x0, y1), screen(x1, y1), screen(x1, y0)};
  bx0 = bx1 = p[0].x;
  by0 = by1 = p[0].y;
  // After a turn any corner can be the outermost, so all four are compared.
  for (const Vector2& q : p) {
    bx0 = std::min(bx0, q.x), bx1 = std::max(bx1, q.x);
    by0 = std::min(by0, q.y), by1 = std::max(by1, q.y);
  }
}

std::shared_ptr<RenderDevice> CreateRenderDevice(std::string_view name, std::string* error) {
  if (name == "null") return std::make_shared<NullRenderDevice>();
  if (name == "soft") return std::make_shared<SoftRenderDevice>();
  if (name == "sdl") return std::make_shared<SdlRenderDevice>();
  if (error) {
    std::string known;
    // The message lists RenderDeviceNames, so a new backend needs an entry there as well as a
    // branch above.
    for (const std::string& n : RenderDeviceNames()) known += (known.empty() ? "" : ", ") + n;
    *error = "unknown renderer '" + std::string(name) + "' (known: " + known + ")";
  }
  return nullptr;
}

std::vector<std::string> RenderDeviceNames() { return {"null", "soft", "sdl"}; }

}  // namespace engine::render
