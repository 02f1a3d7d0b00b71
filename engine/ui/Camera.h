// The UI camera: an orthographic view of the UI (orthographicSize is half the view's height in
// world units; with a UI root above it, one root unit is one pixel of the root's active height)
// that turns this frame's pointer and key input into widget events.
//
// Each pointer (mouse button or touch) has a record (MouseOrTouch). A press goes to the topmost
// widget under the pointer that is a raycast target: the one drawn last (panel depth, then widget
// depth), not clipped away at that point, on a layer in the camera's eventReceiverMask; with
// several cameras, those of higher depth are asked first. Then:
//   - moving a pressed pointer further than the drag threshold (mouse 4 px, touch 40 px) from
//     where it was pressed starts a drag: OnDragStart, then OnDrag with each move's delta, and
//     OnDragOver / OnDragOut to the objects it passes over;
//   - release: OnPress(false); after a drag, OnDrop to the object under the pointer and OnDragEnd
//     to the dragged one; OnClick when the release is over the pressed object and the pointer
//     never went further than the click threshold (mouse 10 px, touch 40 px) from the press;
//     OnDoubleClick as well for a second click on it within 0.25 s;
//   - the mouse without a button hovers: OnHover(true/false) as the object under it changes, and
//     OnTooltip(true) after tooltipDelay seconds over one object;
//   - a press selects its object (OnSelect); keys pressed go to the selected object (OnKey);
//   - the scroll wheel goes to the hovered object (OnScroll).
// Every event also goes to the static notifications below (for all UI objects). The first
// enabled camera whose Update runs in a frame handles that frame's input.
//
// Where the input comes from can be replaced (automation, replays): each input hook below, when
// set, is asked in place of engine/input; left empty (or set back to empty) engine/input answers.
//   - GetKeyDown(name): the keys that go to the selected object; asked for every key name.
//   - GetMousePosition(): set, the mouse is polled instead of read from the pointer events: a
//     changed position is a move, and the buttons are the keys "mouse 0".."mouse 2" through
//     GetKeyDown / GetKey (held) / GetKeyUp, so a press and release within one frame is a click.
//   - GetTouchCount(): set, touches are polled: GetTouchAt(i) for i below the count gives each held
//     touch (finger id and position; none is skipped); a finger no longer reported is released.
//   - GetAxis(name): set, the scroll wheel is its "Mouse ScrollWheel" (also when the mouse is
//     polled, through engine/input when GetAxis is empty).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine::ui {

class Widget;
class Camera;

struct MouseOrTouch {
  int pointerId = 0;
  Vector2 pos, lastPos, delta, totalDelta, pressPos;
  Ref<GameObject> pressed;   // what the press went to
  Ref<GameObject> current;   // what is under the pointer now (while dragging: updated as it moves)
  Ref<GameObject> dragged;   // the pressed object once a drag started
  Ref<GameObject> lastClicked;
  Camera* pressedCam = nullptr;
  bool isDown = false;
  bool dragStarted = false;
  bool clickNotification = false;  // still counts as a click on release
  float pressTime = 0, clickTime = -1;
  bool isMouse() const;
};

// A held touch as a replaced touch source reports it.
struct PolledTouch {
  int fingerId = 0;  // 0, 1, 2, ... (the mouse's ids are below 0)
  Vector2 position;  // pixels from the bottom-left of the screen
};

class Camera : public Behaviour {
 public:
  Camera() = default;
  std::string TypeName() const override { return "UICamera"; }

  float orthographicSize = 1;
  float depth = 0;
  int eventReceiverMask = -1;  // layers whose objects receive events
  bool useMouse = true, useTouch = true, useKeyboard = true;
  float mouseDragThreshold = 4, mouseClickThreshold = 10;
  float touchDragThreshold = 40, touchClickThreshold = 40;
  float tooltipDelay = 1;

  // Pixels from the bottom-left of the screen to world space and back.
  Vector3 ScreenToWorldPoint(Vector2 screen) const;
  Vector2 WorldToScreenPoint(Vector3 world) const;
  // Topmost raycast target under a screen point for this camera alone.
  Widget* HitTest(Vector2 screen) const;

  // Enabled cameras, highest depth first.
  static std::vector<Camera*> list();
  static Camera* FindCameraForLayer(int layer);
  // Topmost raycast target under a screen point over all cameras.
  static GameObject* Raycast(Vector2 screen, Widget** hit = nullptr);

  // While an event is being sent: the camera, the pointer record and its id.
  static inline Camera* current = nullptr;
  static inline MouseOrTouch* currentTouch = nullptr;
  static inline int currentTouchID = 0;
  static inline Vector2 lastEventPosition;
  static GameObject* hoveredObject();
  static GameObject* selectedObject();
  static void set_selectedObject(GameObject* go);
  static bool isDragging();
  static bool IsPressed(const GameObject* go);
  static MouseOrTouch* GetTouch(int pointerId);  // none when the pointer has no record

  // Notifications for every UI object.
  static inline Delegate<GameObject*, bool> onPress, onHover, onSelect, onTooltip;
  static inline Delegate<GameObject*> onClick, onDoubleClick, onDragStart, onDragEnd;
  static inline Delegate<GameObject*, Vector2> onDrag;
  // (object under the pointer, dragged object)
  static inline Delegate<GameObject*, GameObject*> onDragOver, onDragOut, onDrop;
  static inline Delegate<GameObject*, float> onScroll;
  static inline Delegate<GameObject*, const std::string&> onKey;
  static inline Delegate<> onScreenResize;  // the screen's size changed since the last frame

  // Input hooks (see the top of this file); empty: engine/input.
  using KeyStateFunc = std::function<bool(const std::string&)>;
  static inline KeyStateFunc GetKeyDown, GetKeyUp, GetKey;
  static inline std::function<float(const std::string&)> GetAxis;
  static inline std::function<Vector2()> GetMousePosition;
  static inline std::function<int()> GetTouchCount;
  static inline std::function<std::shared_ptr<PolledTouch>(int)> GetTouchAt;
  // What the camera reads: through the hooks when set, else from engine/input.
  static bool KeyDown(const std::string& name);
  static bool KeyUp(const std::string& name);
  static bool KeyHeld(const std::string& name);
  static float Axis(const std::string& name);
  static Vector2 MousePosition();

  // Forgets pointer records, hover and selection, and clears the notifications and the input
  // hooks (tests).
  static void ResetState();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  static void ProcessFrame(Camera* main);
};

}  // namespace engine::ui
