// The window and its renderer: what paints a frame. The engine keeps one, chosen at start-up (the
// player picks it by name); until one is chosen there is the null device and nothing is painted.
// Once one is chosen, the frame loop presents to it at the end of every frame while it is open:
// BeginFrame, Submit of the frame's quads (only when the device wants them: gathering them builds
// the UI's draw list, which is not free), EndFrame. ReadPixels gives the last frame's pixels for
// a screenshot. Main thread only.
//
// The painting devices (soft/, sdl/) paint what each quad carries for them: its rectangles and
// triangles in screen pixels, sampled from its texture, clipped by its clip regions, blended in
// order of render queue (stable: the draw list's order within a queue).
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/media/Texture2D.h"

namespace engine::render {

struct WindowSettings {
  int width = 1280;
  int height = 720;
  std::string title;
  bool headless = true;  // no window on screen (a software target still paints for screenshots)
};

// A painted rectangle in screen pixels (x from the left, y from the bottom), axis-aligned, with
// its part of the texture (u from the left, v from the top, 0..1; u0 > u1 or v0 > v1 mirror it)
// and a colour at its top and bottom edge (equal unless it is a vertical gradient).
struct DrawRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  Color top, bottom;
};

// A painted triangle in screen pixels with texture coordinates (as DrawRect) and one colour.
struct DrawTriangle {
  std::array<Vector2, 3> p{};
  std::array<Vector2, 3> uv{};
  Color color;
};

// Where a screen pixel lies in a clip region's own coordinates: the point (x, y) of the screen
// (pixels from the bottom-left) is at (xx * x + xy * y + xo, yx * x + yy * y + yo). The identity
// (the default) is the frame of a screen-aligned region, whose coordinates are screen pixels.
struct ClipFrame {
  float xx = 1, xy = 0, xo = 0;
  float yx = 0, yy = 1, yo = 0;
  bool identity() const { return xx == 1 && xy == 0 && xo == 0 && yx == 0 && yy == 1 && yo == 0; }
  bool operator==(const ClipFrame&) const = default;
};

// A clip region: the rectangle x0..x1, y0..y1 of its frame's coordinates. Nothing outside it
// shows; inside, the alpha ramps up from 0 at an edge to 1 at softX / softY in from it (in the
// same coordinates; 0: a hard edge). A turned region carries the frame of its own sides, so it
// clips by its rectangle and its soft edges run along them.
struct ClipRegion {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float softX = 0, softY = 0;
  ClipFrame frame;
  bool operator==(const ClipRegion&) const = default;

  // The rectangle x0..x1, y0..y1 of a plane whose point (x, y) is on screen at
  // origin + axisX * x + axisY * y (a region's own coordinates as its panel has them); flat axes
  // (no area on screen) give a region that shows nothing.
  static ClipRegion InPlane(Vector2 origin, Vector2 axisX, Vector2 axisY, float x0, float y0, float x1, float y1,
                            float softX, float softY);
  // The smallest screen rectangle holding the region (for a screen-aligned one: itself).
  void ScreenBounds(float& x0, float& y0, float& x1, float& y1) const;
};

// One rectangle to paint, in painting order (the draw list's visible entries).
struct DrawQuad {
  std::array<Vector3, 4> corners{};  // world corners: bottom-left, top-left, top-right, bottom-right
  Color color;                       // alpha is the final alpha
  int renderQueue = 0;
  int drawCall = 0;                  // quads of one draw call share a material
  std::string material;
  // What a painting device draws for it (the UI's geometry pass fills these; DrawListQuads.h):
  // rectangles and triangles sampled from the texture (none: the plain colours), colours already
  // multiplied by the final alpha, inside every one of the clip regions.
  std::shared_ptr<const Texture2D> texture;
  bool alphaTexture = false;  // only the texture's alpha counts (glyphs): its colour is white
  std::vector<DrawRect> rects;
  std::vector<DrawTriangle> triangles;
  std::vector<ClipRegion> clips;
};

// What happened to the window since the last frame, as a painting device reports it. Positions
// are pixels from the bottom-left of the window, as engine/input takes them.
struct WindowEvent {
  enum class Type { PointerDown, PointerUp, PointerMove, Scroll, KeyDown, KeyUp, Text, Resize, Close };
  Type type = Type::PointerMove;
  Vector2 position;
  int pointerId = -1;  // the mouse's buttons -1, -2, -3 (engine::Input's ids); touches 0, 1, ...
  float scroll = 0;
  std::string key;     // KeyDown/KeyUp: the key's name as engine/input knows it; Text: UTF-8
  int width = 0, height = 0;  // Resize: the new size
};

// How a frame was painted (a painting device's count).
struct FrameStats {
  int quads = 0;      // painted entries
  int drawCalls = 0;  // runs of consecutive entries with one texture and one set of clip regions
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  virtual std::string name() const = 0;  // the backend's name, as the factory knows it

  virtual bool Open(const WindowSettings& settings, std::string* error = nullptr) = 0;
  virtual void Close() = 0;
  virtual bool isOpen() const = 0;
  virtual WindowSettings settings() const = 0;

  // Whether the frame loop should gather the frame's quads and Submit them.
  virtual bool wantsDrawList() const = 0;
  virtual void BeginFrame() = 0;
  virtual void Submit(const std::vector<DrawQuad>& quads) = 0;
  virtual void EndFrame() = 0;
  // The last finished frame, rows from the top; an empty (0 x 0) image when the device keeps none.
  virtual std::shared_ptr<Texture2D> ReadPixels() = 0;

  // The window's events since the last call (a device without a window has none).
  virtual void PollEvents(std::vector<WindowEvent>& /*out*/) {}
  // The last finished frame's counts (zero for a device that paints nothing).
  virtual FrameStats frameStats() const { return {}; }
};

// The engine's render device: the chosen one, or the built-in null device (never presented to).
RenderDevice& renderDevice();
// Chooses the device and presents to it from the frame loop; none: the built-in null device again,
// and the frame loop presents to nothing.
void SetRenderDevice(std::shared_ptr<RenderDevice> device);
bool hasRenderDevice();  // one is chosen

// Where the frame's quads come from (the player hooks the UI's draw list in here); none: no quads.
using DrawListSource = std::function<void(std::vector<DrawQuad>& out)>;
void SetDrawListSource(DrawListSource source);

// One present to the chosen device when it is open (what the frame loop runs at the end of a frame).
void PresentFrame();

// The render backends by name ("null"; "soft": the software renderer into an offscreen image;
// "sdl": a window showing the software renderer's frames, headless settings give "soft"); none, and *error set, for a name it does not know.
std::shared_ptr<RenderDevice> CreateRenderDevice(std::string_view name, std::string* error = nullptr);
std::vector<std::string> RenderDeviceNames();

}  // namespace engine::render
