/*
 * Puts the software device's finished image into an SDL window and turns SDL's events into engine
 * events. Open sets up the base device first and then the window; EndFrame lets the base finish
 * the frame before uploading it; Close undoes everything in reverse. A null window_ or renderer_
 * marks the headless case, in which EndFrame and PollEvents do no SDL work.
 */
#include "engine/render/sdl/SdlRenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace engine::render {

namespace {

// Mouse buttons as engine/input numbers them: left -1, right -2, middle -3.
int PointerOf(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_RIGHT: return -2;
    case SDL_BUTTON_MIDDLE: return -3;
    default: return -1;
  }
}

}  // namespace

std::string SdlKeyName(int keycode) {
  // The keys listed here get fixed names; the rest take SDL's own name in lower case, so "A"
  // becomes "a".
  switch (keycode) {
    case SDLK_RETURN: return "return";
    case SDLK_KP_ENTER: return "enter";
    case SDLK_PAGEUP: return "page up";
    case SDLK_PAGEDOWN: return "page down";
    case SDLK_LSHIFT: return "left shift";
    case SDLK_RSHIFT: return "right shift";
    case SDLK_LCTRL: return "left ctrl";
    case SDLK_RCTRL: return "right ctrl";
    case SDLK_LALT: return "left alt";
    case SDLK_RALT: return "right alt";
    case SDLK_APPLICATION: return "menu";
    default: break;
  }
  const char* n = SDL_GetKeyName(static_cast<SDL_Keycode>(keycode));
  std::string name = n ? n : "";
  // The cast matters because tolower is undefined for negative values, and bytes of a non-ASCII
  // key name can be negative as plain char.
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}

SdlRenderDevice::~SdlRenderDevice() { Close(); }

bool SdlRenderDevice::Open(const WindowSettings& settings, std::string* error) {
  // The base checks the frame size, so a bad one fails before SDL is touched.
  if (!SoftRenderDevice::Open(settings, error)) return false;
  if (settings.headless) return true;
  // The player handles SIGINT and SIGTERM itself (a clean quit); SDL must not take them over.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("no display: ") + SDL_GetError();
    // The base Open has already set this to true, so each failure from here on has to take it
    // back.
    open_ = false;
    return false;
  }
  SDL_Window* w = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   settings.width, settings.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  // The -1 lets SDL choose the first driver that fits. A failed window skips this call, and both
  // failures share the cleanup below.
  SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, 0) : nullptr;
  if (!w || !r) {
    if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
    if (w) SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    open_ = false;
    return false;
  }
  window_ = w;
  renderer_ = r;
  SDL_StartTextInput();
  return true;
}

// The texture goes before its renderer, because destroying the renderer frees its textures and
// would leave texture_ dangling. The video subsystem is released only with a window, as window_ is
// set only after a successful start. The pointers end up null, so the destructor's call after an
// explicit Close releases nothing twice.
void SdlRenderDevice::Close() {
  if (texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(texture_));
  if (renderer_) SDL_DestroyRenderer(static_cast<SDL_Renderer*>(renderer_));
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  texture_ = renderer_ = window_ = nullptr;
  textureW_ = textureH_ = 0;
  SoftRenderDevice::Close();
}

void SdlRenderDevice::EndFrame() {
  SoftRenderDevice::EndFrame();
  if (!renderer_) return;
  auto* r = static_cast<SDL_Renderer*>(renderer_);
  int w = target_.width(), h = target_.height();
  // The image changes size in BeginFrame after a resize, and the texture has to match it. If
  // creation fails, the null texture_ makes the next frame try again.
  if (!texture_ || w != textureW_ || h != textureH_) {
    if (texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(texture_));
    texture_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    textureW_ = w;
    textureH_ = h;
  }
  if (!texture_) return;
  // The last argument is the bytes per row: 800 pixels take 3200. The texture's format keeps red
  // in the lowest byte of each pixel, as the software renderer packs it.
  SDL_UpdateTexture(static_cast<SDL_Texture*>(texture_), nullptr, target_.pixels().data(), w * 4);
  SDL_RenderClear(r);
  // Null rectangles stretch the image over the whole window, so a frame painted at another size
  // still fills it.
  SDL_RenderCopy(r, static_cast<SDL_Texture*>(texture_), nullptr, nullptr);
  SDL_RenderPresent(r);
}

// Drains SDL's queue and appends to out without clearing it. A continue inside the switch drops
// the event; a break passes it on.
void SdlRenderDevice::PollEvents(std::vector<WindowEvent>& out) {
  if (!window_) return;
  const float h = static_cast<float>(settings_.height);
  // SDL counts y downwards from the top and the engine upwards from the bottom: at height 600, an
  // SDL y of 100 becomes 500.
  auto at = [h](float x, float y) { return Vector2{x, h - y}; };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    WindowEvent ev;
    switch (e.type) {
      case SDL_QUIT:
        ev.type = WindowEvent::Type::Close;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          ev.type = WindowEvent::Type::Close;
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          ev.type = WindowEvent::Type::Resize;
          ev.width = e.window.data1;
          ev.height = e.window.data2;
          // Changes just the settings; the image follows at the next BeginFrame. A size out of
          // range is ignored there, though the event is still passed on.
          Resize(ev.width, ev.height);
        } else {
          continue;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) continue;  // the touch events come as well
        ev.type = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Type::PointerDown : WindowEvent::Type::PointerUp;
        ev.position = at(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        ev.pointerId = PointerOf(e.button.button);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
        ev.type = WindowEvent::Type::PointerMove;
        ev.position = at(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
      case SDL_MOUSEWHEEL:
        ev.type = WindowEvent::Type::Scroll;
        ev.scroll = static_cast<float>(e.wheel.y);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION:
        ev.type = e.type == SDL_FINGERDOWN ? WindowEvent::Type::PointerDown
                  : e.type == SDL_FINGERUP ? WindowEvent::Type::PointerUp
                                           : WindowEvent::Type::PointerMove;
        // SDL gives finger positions as fractions of the window, so they are scaled first: x 0.5
        // at width 800 becomes 400.
        ev.position = at(e.tfinger.x * static_cast<float>(settings_.width), e.tfinger.y * h);
        // Keeping the id at 0 or above sets touches apart from the mouse buttons, whose ids are
        // negative.
        ev.pointerId = static_cast<int>(std::clamp<SDL_FingerID>(e.tfinger.fingerId, 0, 9));
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A held key gives one KeyDown, not a stream of them; typed characters arrive separately
        // as Text events.
        if (e.key.repeat) continue;
        ev.type = e.type == SDL_KEYDOWN ? WindowEvent::Type::KeyDown : WindowEvent::Type::KeyUp;
        ev.key = SdlKeyName(e.key.keysym.sym);
        if (ev.key.empty()) continue;
        break;
      case SDL_TEXTINPUT:
        ev.type = WindowEvent::Type::Text;
        ev.key = e.text.text;
        break;
      default:
        continue;
    }
    out.push_back(std::move(ev));
  }
}

}  // namespace engine::render
