// Keys, axes, typed text and pointers, as the game sees them during one frame.
//
// Everything comes in through the injection calls (tests, the headless player, later a window
// backend). Injections may be made from any thread; they are queued and take effect together at
// the start of the next frame (the player's platform-event step), so a frame sees one
// consistent state:
//   - GetKey(name) is true while the key is held; GetKeyDown / GetKeyUp are true only during
//     the frame in which the press / the release took effect. TapKey presses and releases in
//     the same frame (down and up both true, held false).
//   - GetAxis(name) is the injected value of the axis; "Horizontal" and "Vertical" fall back to
//     the arrow keys and a/d, w/s when no value was injected; "Mouse X"/"Mouse Y" are this
//     frame's mouse movement in pixels, "Mouse ScrollWheel" this frame's scroll.
//   - pointerEvents() lists this frame's pointer events in the order they were injected; the UI
//     camera turns them into widget events. Screen positions are pixels from the bottom-left.
//
// Key names are lower case: "a".."z", "0".."9", "space", "return", "escape", "backspace",
// "tab", "delete", "insert", "home", "end", "page up", "page down", "up", "down", "left",
// "right", "f1".."f15", "left shift", "right shift", "left ctrl", "right ctrl", "left alt",
// "right alt", "enter" (keypad), "menu", punctuation ("-", "=", "[", "]", ";", "'", ",", ".",
// "/", "\\", "`") and "mouse 0".."mouse 6". An unknown name is an error in the log and reads as
// not pressed; an unknown axis reads as 0. DefineAxis adds axis names.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct PointerEvent {
  enum class Type { Down, Move, Up, Scroll };
  Type type = Type::Move;
  // Touches are 0, 1, 2, ...; the mouse buttons are kMouseLeft, kMouseRight, kMouseMiddle.
  int pointerId = 0;
  Vector2 position;
  float scrollDelta = 0;  // Scroll only
};

class Input {
 public:
  static constexpr int kMouseLeft = -1;
  static constexpr int kMouseRight = -2;
  static constexpr int kMouseMiddle = -3;
  static bool IsMouse(int pointerId) { return pointerId <= kMouseLeft && pointerId >= kMouseMiddle; }

  // ---- state of the current frame (main thread)
  static bool GetKey(std::string_view name);
  static bool GetKeyDown(std::string_view name);
  static bool GetKeyUp(std::string_view name);
  static bool anyKey();
  static bool anyKeyDown();
  // Names whose press / release took effect this frame, in order.
  static const std::vector<std::string>& keysDown();
  static const std::vector<std::string>& keysUp();
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name) { return GetAxis(name); }
  static const std::string& inputString();  // text typed this frame (UTF-8)

  static Vector2 mousePosition();
  static bool GetMouseButton(int button);      // 0 left, 1 right, 2 middle
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static float mouseScrollDelta();
  static int touchCount();                      // touches held down
  static const std::vector<PointerEvent>& pointerEvents();

  static bool IsKnownKey(std::string_view name);
  static std::vector<std::string> keyNames();  // every known key name, sorted
  static void DefineAxis(std::string name);

  // ---- injection (any thread; applied at the start of the next frame)
  static void PressKey(std::string name);
  static void ReleaseKey(std::string name);
  static void TapKey(std::string name);
  static void SetAxis(std::string name, float value);
  static void TypeText(std::string utf8);
  static void PointerDown(Vector2 position, int pointerId = kMouseLeft);
  static void PointerMove(Vector2 position, int pointerId = kMouseLeft);
  static void PointerUp(Vector2 position, int pointerId = kMouseLeft);
  static void Scroll(float delta);

  // The frame step: applies what was injected since the last frame. It is hooked into the
  // player's platform events on the first injection; tests that drive frames need nothing more.
  static void BeginFrame();
  // Forgets all state and anything queued (tests).
  static void Reset();
};

}  // namespace engine
