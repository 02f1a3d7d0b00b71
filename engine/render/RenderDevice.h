// The window and its renderer: what paints a frame. The engine keeps one, chosen at start-up (the
// player picks it by name); until one is chosen there is the null device and nothing is painted.
// Once one is chosen, the frame loop presents to it at the end of every frame while it is open:
// BeginFrame, Submit of the frame's quads (only when the device wants them: gathering them builds
// the UI's draw list, which is not free), EndFrame. ReadPixels gives the last frame's pixels for
// a screenshot. Main thread only.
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

// One rectangle to paint, in painting order (the draw list's visible entries).
struct DrawQuad {
  std::array<Vector3, 4> corners{};  // world corners: bottom-left, top-left, top-right, bottom-right
  Color color;                       // alpha is the final alpha
  int renderQueue = 0;
  int drawCall = 0;                  // quads of one draw call share a material
  std::string material;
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

// The render backends by name ("null"); none, and *error set, for a name it does not know.
std::shared_ptr<RenderDevice> CreateRenderDevice(std::string_view name, std::string* error = nullptr);
std::vector<std::string> RenderDeviceNames();

}  // namespace engine::render
