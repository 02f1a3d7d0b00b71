/*
 * Turns pointer, wheel and key input into events on scene objects. The first camera to update in a
 * frame runs ProcessFrame for them all: it feeds queued events or polled hooks through Down, Move
 * and Up, then sends keys to the selected object and shows a due tooltip. One MouseOrTouch record
 * per button or finger carries a press from Down to Up, where drop, drag end and click are
 * decided. Raycast asks the enabled cameras in turn for a hit. Events go to the object's receivers
 * first, then to the matching static delegate.
 */
#include "engine/ui/Camera.h"

#include <algorithm>
#include <map>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/EventReceiver.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

namespace {

constexpr float kDoubleClickTime = 0.25f;

struct CameraState {
  std::vector<Camera*> cameras;  // enabled, in the order they were enabled
  // Keyed by pointer id. Records outlive the release, so lastClicked and clickTime are there for
  // the next press. Map nodes do not move, so pointers to them stay valid until ResetState clears
  // the map.
  std::map<int, MouseOrTouch> touches;
  Ref<GameObject> hovered, selected;
  float hoverStart = 0;
  bool tooltipShown = false;
  int lastFrame = -1;
  // -1 means not measured yet, so the first frame raises no resize event.
  int screenW = -1, screenH = -1;
};

CameraState& S() {
  static CameraState s;
  return s;
}

// Sends an event to every enabled receiver on the object (a snapshot: handlers may change it).
template <class F>
void Send(GameObject* go, F&& f) {
  if (!go || !go->activeInHierarchy()) return;
  // Held as Refs because a handler may destroy or disable a later receiver; each is looked up and
  // tested again just before its turn.
  std::vector<Ref<Component>> targets;
  for (auto& c : go->components())
    if (dynamic_cast<EventReceiver*>(c.get())) targets.emplace_back(c.get());
  for (auto& r : targets) {
    Component* c = r.get();
    if (!c) continue;
    if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
    f(*dynamic_cast<EventReceiver*>(c));
  }
}

float Now() { return Time::unscaledTime(); }

// The old object hears that its tooltip closes, then that the hover ends, and only then is hovered
// changed. During those events hoveredObject() still returns the old object; during OnHover(true)
// it returns the new one.
void SetHovered(GameObject* go) {
  auto& s = S();
  GameObject* old = s.hovered.get();
  if (old == go) return;
  if (old) {
    if (s.tooltipShown) {
      Send(old, [](EventReceiver& r) { r.OnTooltip(false); });
      Camera::onTooltip.Invoke(old, false);
    }
    Send(old, [](EventReceiver& r) { r.OnHover(false); });
    Camera::onHover.Invoke(old, false);
  }
  s.hovered = go;
  s.tooltipShown = false;
  s.hoverStart = Now();
  if (go) {
    Send(go, [](EventReceiver& r) { r.OnHover(true); });
    Camera::onHover.Invoke(go, true);
  }
}

void Move(Camera* cam, MouseOrTouch& t, Vector2 pos) {
  Vector2 d = pos - t.pos;
  t.lastPos = t.pos;
  t.pos = pos;
  t.delta = d;
  // With the button up only the position and delta are kept current; thresholds and drags need a
  // press.
  if (!t.isDown) return;
  t.totalDelta = pos - t.pressPos;
  float moved = t.totalDelta.Magnitude();
  bool mouse = t.isMouse();
  // Cleared for the rest of the press: coming back to the start does not make it a click again. A
  // press at (100, 100) moved to (103, 104) has gone 5 pixels, which a threshold of 5 still allows
  // because the test is strict.
  if (t.clickNotification && moved > (mouse ? cam->mouseClickThreshold : cam->touchClickThreshold))
    t.clickNotification = false;
  GameObject* pressed = t.pressed.get();
  if (!t.dragStarted && pressed && moved > (mouse ? cam->mouseDragThreshold : cam->touchDragThreshold)) {
    t.dragStarted = true;
    t.dragged = pressed;
    Send(pressed, [](EventReceiver& r) { r.OnDragStart(); });
    Camera::onDragStart.Invoke(pressed);
  }
  if (!t.dragStarted) return;
  // Read again through the Ref, since a drag-start handler may have destroyed the object.
  GameObject* dragged = t.dragged.get();
  GameObject* under = Camera::Raycast(pos);
  // current starts as the pressed object, so a drag that stays on it raises no OnDragOver; the
  // first change sends OnDragOut to it.
  if (under != t.current.get()) {
    if (GameObject* old = t.current.get()) {
      Send(old, [dragged](EventReceiver& r) { r.OnDragOut(dragged); });
      Camera::onDragOut.Invoke(old, dragged);
    }
    t.current = under;
    if (under) {
      Send(under, [dragged](EventReceiver& r) { r.OnDragOver(dragged); });
      Camera::onDragOver.Invoke(under, dragged);
    }
  }
  if (dragged && d != Vector2{}) {
    Send(dragged, [d](EventReceiver& r) { r.OnDrag(d); });
    Camera::onDrag.Invoke(dragged, d);
  }
}

// Fills in the whole record before any event goes out, so handlers already find IsPressed true and
// the press position set. Pressing on nothing clears the selection.
void Down(MouseOrTouch& t, Vector2 pos) {
  t.pos = t.lastPos = t.pressPos = pos;
  t.delta = t.totalDelta = {};
  Widget* hit = nullptr;
  GameObject* go = Camera::Raycast(pos, &hit);
  t.pressed = go;
  t.current = go;
  t.dragged = nullptr;
  // Raycast sets current to the camera that was hit; on a miss it is still the one the caller put
  // there.
  t.pressedCam = Camera::current;
  t.isDown = true;
  t.dragStarted = false;
  t.clickNotification = true;
  t.pressTime = Now();
  Camera::set_selectedObject(go);
  if (go) {
    Send(go, [](EventReceiver& r) { r.OnPress(true); });
    Camera::onPress.Invoke(go, true);
  }
}

void Up(Camera* cam, MouseOrTouch& t, Vector2 pos) {
  // The last stretch runs through Move first, so it counts towards the click and drag thresholds
  // and the drop target.
  if (pos != t.pos) Move(cam, t, pos);
  if (!t.isDown) return;
  // Cleared before OnPress(false), so IsPressed no longer counts this pointer in the handlers.
  t.isDown = false;
  GameObject* pressed = t.pressed.get();
  if (pressed) {
    Send(pressed, [](EventReceiver& r) { r.OnPress(false); });
    Camera::onPress.Invoke(pressed, false);
  }
  GameObject* under = Camera::Raycast(pos);
  if (t.dragStarted) {
    GameObject* dragged = t.dragged.get();
    // An object is not dropped on itself. The drop reaches its target before the dragged object
    // hears OnDragEnd.
    if (under && under != dragged) {
      Send(under, [dragged](EventReceiver& r) { r.OnDrop(dragged); });
      Camera::onDrop.Invoke(under, dragged);
    }
    if (dragged) {
      Send(dragged, [](EventReceiver& r) { r.OnDragEnd(); });
      Camera::onDragEnd.Invoke(dragged);
    }
  }
  // Read again because the release, drop or drag-end handlers may have destroyed the object.
  pressed = t.pressed.get();
  if (pressed && under == pressed && t.clickNotification) {
    float now = Now();
    // Both clicks must hit the same object within the limit. Clicks at 1.00, 1.20 and 1.35 give
    // one double click at 1.20: clickTime then becomes -1, so the third starts a new pair.
    bool twice = t.lastClicked.get() == pressed && t.clickTime >= 0 && now - t.clickTime < kDoubleClickTime;
    Send(pressed, [](EventReceiver& r) { r.OnClick(); });
    Camera::onClick.Invoke(pressed);
    if (twice) {
      Send(pressed, [](EventReceiver& r) { r.OnDoubleClick(); });
      Camera::onDoubleClick.Invoke(pressed);
      t.clickTime = -1;
    } else {
      t.clickTime = now;
    }
    t.lastClicked = pressed;
  }
  t.pressed = t.current = t.dragged = nullptr;
  t.dragStarted = false;
  // Hover is frozen while a button is held, so it catches up here. Touches never hover.
  if (t.isMouse()) SetHovered(under);
}

// The mouse moves all its buttons; without one down it hovers.
void MouseMove(Camera* main, Vector2 pos) {
  auto& s = S();
  bool anyDown = false;
  // Each button has its own record but they share one pointer, so all three must follow it;
  // otherwise the next press or move would measure from an old position.
  for (int id : {Input::kMouseLeft, Input::kMouseRight, Input::kMouseMiddle}) {
    MouseOrTouch& t = s.touches[id];
    t.pointerId = id;
    Camera::currentTouch = &t;
    Camera::currentTouchID = id;
    anyDown = anyDown || t.isDown;
    Move(main, t, pos);
  }
  if (!anyDown) SetHovered(Camera::Raycast(pos));
}

// The wheel goes to the hovered object, else to what is under the mouse.
void ScrollBy(float d) {
  auto& s = S();
  MouseOrTouch& m = s.touches[Input::kMouseLeft];
  m.pointerId = Input::kMouseLeft;
  // The wheel has no record of its own, so handlers see the left button's as currentTouch.
  GameObject* target = s.hovered ? s.hovered.get() : Camera::Raycast(Camera::MousePosition());
  if (!target) return;
  Camera::currentTouch = &m;
  Camera::currentTouchID = m.pointerId;
  Send(target, [d](EventReceiver& r) { r.OnScroll(d); });
  Camera::onScroll.Invoke(target, d);
}

MouseOrTouch& Record(int pointerId) {
  MouseOrTouch& t = S().touches[pointerId];
  t.pointerId = pointerId;
  Camera::currentTouch = &t;
  Camera::currentTouchID = pointerId;
  return t;
}

// The mouse through GetMousePosition and the button keys.
void PollMouse(Camera* main) {
  Vector2 pos = Camera::MousePosition();
  Camera::lastEventPosition = pos;
  // The left button's record serves as the last known mouse position.
  if (S().touches[Input::kMouseLeft].pos != pos) MouseMove(main, pos);
  for (int b = 0; b < 3; ++b) {
    std::string key = "mouse " + std::to_string(b);
    bool down = Camera::KeyDown(key), up = Camera::KeyUp(key), held = Camera::KeyHeld(key);
    MouseOrTouch& t = Record(Input::kMouseLeft - b);
    // The order of these three tests keeps fast clicks. Down and up within one frame, not held at
    // the end: the second test presses and the third releases. Up and down again while held: the
    // first releases, the second presses, the third does nothing.
    if (t.isDown && up) Up(main, t, pos);  // released (and maybe pressed again) this frame
    if (!t.isDown && (down || held)) {
      Camera::current = main;
      Down(t, pos);
    }
    if (t.isDown && !held) Up(main, t, pos);  // not held at the end of the frame
  }
}

constexpr int kMaxPolledTouches = 32;

// Touches through GetTouchCount and GetTouchAt.
void PollTouches(Camera* main) {
  int n = std::min(Camera::GetTouchCount(), kMaxPolledTouches);
  std::vector<int> seen;
  for (int i = 0; i < n; ++i) {
    std::shared_ptr<PolledTouch> p = Camera::GetTouchAt ? Camera::GetTouchAt(i) : nullptr;
    // Skips empty slots, negative ids, which are not fingers here, and a finger reported twice in
    // one frame.
    if (!p || p->fingerId < 0 || std::find(seen.begin(), seen.end(), p->fingerId) != seen.end()) continue;
    seen.push_back(p->fingerId);
    MouseOrTouch& t = Record(p->fingerId);
    Camera::lastEventPosition = p->position;
    Camera::current = main;
    if (!t.isDown)
      Down(t, p->position);
    else if (t.pos != p->position)
      Move(main, t, p->position);
  }
  // A finger that is down but no longer reported is released at its last position. The ids are
  // collected first because Up runs handlers, which must not change the map during the walk.
  std::vector<int> lifted;
  for (auto& [id, t] : S().touches)
    if (id >= 0 && t.isDown && std::find(seen.begin(), seen.end(), id) == seen.end()) lifted.push_back(id);
  for (int id : lifted) {
    MouseOrTouch& t = Record(id);
    Camera::current = main;
    Up(main, t, t.pos);
  }
}

}  // namespace

bool Camera::KeyDown(const std::string& name) { return GetKeyDown ? GetKeyDown(name) : Input::GetKeyDown(name); }
bool Camera::KeyUp(const std::string& name) { return GetKeyUp ? GetKeyUp(name) : Input::GetKeyUp(name); }
bool Camera::KeyHeld(const std::string& name) { return GetKey ? GetKey(name) : Input::GetKey(name); }
float Camera::Axis(const std::string& name) { return GetAxis ? GetAxis(name) : Input::GetAxis(name); }
Vector2 Camera::MousePosition() { return GetMousePosition ? GetMousePosition() : Input::mousePosition(); }

bool MouseOrTouch::isMouse() const { return Input::IsMouse(pointerId); }

// orthographicSize is half the view's height in world units. On an 800 by 600 screen with size 1,
// the centre (400, 300) maps to local (0, 0) and (800, 600) to about (1.33, 1), before the
// camera's rotation and position apply. A screen size of zero counts as 1 to avoid dividing by it.
Vector3 Camera::ScreenToWorldPoint(Vector2 screen) const {
  float w = static_cast<float>(std::max(Screen::width, 1)), h = static_cast<float>(std::max(Screen::height, 1));
  float aspect = w / h;
  Vector3 local{(screen.x / w * 2 - 1) * orthographicSize * aspect, (screen.y / h * 2 - 1) * orthographicSize, 0};
  const Transform* t = transform();
  return t ? t->position() + t->rotation() * local : local;
}

// The inverse of ScreenToWorldPoint; depth is ignored. With the same 800 by 600 screen, local (0,
// 1) gives (400, 600).
Vector2 Camera::WorldToScreenPoint(Vector3 world) const {
  float w = static_cast<float>(std::max(Screen::width, 1)), h = static_cast<float>(std::max(Screen::height, 1));
  float aspect = w / h;
  const Transform* t = transform();
  Vector3 local = t ? t->rotation().Inverse() * (world - t->position()) : world;
  // A zero size would divide by zero below, so it gives the zero point.
  if (orthographicSize == 0) return {};
  return {(local.x / (orthographicSize * aspect) + 1) / 2 * w, (local.y / orthographicSize + 1) / 2 * h};
}

Widget* Camera::HitTest(Vector2 screen) const {
  Vector3 world = ScreenToWorldPoint(screen);
  auto widgets = WidgetsInDrawOrder();
  // Walked backwards, so the widget drawn last, on top, is found first.
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    Widget* w = *it;
    if (!w->raycastTarget) continue;
    int layer = w->gameObject()->layer();
    // The range test must come before the shift: shifting by a negative number or by 32 is
    // undefined.
    if (layer < 0 || layer > 31 || !(static_cast<unsigned>(eventReceiverMask) & (1u << layer))) continue;
    if (!w->ContainsWorldPoint(world)) continue;
    // A widget its panel does not show at this point lets the pointer through to those beneath.
    if (Panel* p = w->panel(); p && !p->IsVisible(world)) continue;
    return w;
  }
  return nullptr;
}

std::vector<Camera*> Camera::list() {
  auto out = S().cameras;
  // Greater depth goes first, and the stable sort keeps equal depths in the order they were
  // enabled. Callers get a copy, so handlers may enable or disable cameras meanwhile.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth > b->depth; });
  return out;
}

Camera* Camera::FindCameraForLayer(int layer) {
  for (Camera* c : list())
    if (layer >= 0 && layer < 32 && (static_cast<unsigned>(c->eventReceiverMask) & (1u << layer))) return c;
  return nullptr;
}

// The first camera with a hit wins and becomes current; a miss leaves current untouched.
GameObject* Camera::Raycast(Vector2 screen, Widget** hit) {
  for (Camera* c : list()) {
    if (Widget* w = c->HitTest(screen)) {
      current = c;
      if (hit) *hit = w;
      return w->gameObject();
    }
  }
  if (hit) *hit = nullptr;
  return nullptr;
}

GameObject* Camera::hoveredObject() { return S().hovered.get(); }
GameObject* Camera::selectedObject() { return S().selected.get(); }

void Camera::set_selectedObject(GameObject* go) {
  auto& s = S();
  GameObject* old = s.selected.get();
  if (old == go) return;
  s.selected = go;
  if (old) {
    Send(old, [](EventReceiver& r) { r.OnSelect(false); });
    onSelect.Invoke(old, false);
  }
  // The old object's OnSelect(false) handler may have selected something else or destroyed go;
  // then go must not hear that it is selected.
  if (go && s.selected.get() == go) {
    Send(go, [](EventReceiver& r) { r.OnSelect(true); });
    onSelect.Invoke(go, true);
  }
}

bool Camera::isDragging() {
  for (auto& [id, t] : S().touches)
    if (t.isDown && t.dragStarted) return true;
  return false;
}

bool Camera::IsPressed(const GameObject* go) {
  if (!go) return false;
  for (auto& [id, t] : S().touches)
    if (t.isDown && t.pressed.get() == go) return true;
  return false;
}

MouseOrTouch* Camera::GetTouch(int pointerId) {
  auto it = S().touches.find(pointerId);
  return it == S().touches.end() ? nullptr : &it->second;
}

// Drops state without sending any closing events, and removes delegates and input hooks. The
// camera list stays, since OnEnable and OnDisable maintain it.
void Camera::ResetState() {
  auto& s = S();
  s.touches.clear();
  s.hovered = nullptr;
  s.selected = nullptr;
  s.tooltipShown = false;
  s.lastFrame = -1;
  s.screenW = s.screenH = -1;
  current = nullptr;
  currentTouch = nullptr;
  currentTouchID = 0;
  lastEventPosition = {};
  onPress.Clear();
  onHover.Clear();
  onSelect.Clear();
  onTooltip.Clear();
  onClick.Clear();
  onDoubleClick.Clear();
  onDragStart.Clear();
  onDragEnd.Clear();
  onDrag.Clear();
  onDragOver.Clear();
  onDragOut.Clear();
  onDrop.Clear();
  onScroll.Clear();
  onKey.Clear();
  onScreenResize.Clear();
  GetKeyDown = nullptr;
  GetKeyUp = nullptr;
  GetKey = nullptr;
  GetAxis = nullptr;
  GetMousePosition = nullptr;
  GetTouchCount = nullptr;
  GetTouchAt = nullptr;
}

void Camera::OnEnable() { S().cameras.push_back(this); }

void Camera::OnDisable() {
  auto& c = S().cameras;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

void Camera::Update() {
  auto& s = S();
  // One pass per frame whatever the number of cameras. The camera that gets here first supplies
  // the thresholds and the use flags.
  if (s.lastFrame == Time::frameCount()) return;
  s.lastFrame = Time::frameCount();
  ProcessFrame(this);
}

void Camera::ProcessFrame(Camera* main) {
  auto& s = S();
  if (s.screenW >= 0 && (s.screenW != Screen::width || s.screenH != Screen::height)) onScreenResize.Invoke();
  s.screenW = Screen::width;
  s.screenH = Screen::height;

  // A handler may destroy main, so keep is tested before main is used again.
  Ref<Camera> keep(main);
  // A hook replaces the queued events of its kind, so one action is not handled twice. Setting
  // GetMousePosition moves the wheel to the axis too; setting GetAxis moves the wheel alone.
  bool pollMouse = static_cast<bool>(GetMousePosition), pollTouches = static_cast<bool>(GetTouchCount);
  bool wheelFromAxis = pollMouse || static_cast<bool>(GetAxis);
  for (const PointerEvent& e : Input::pointerEvents()) {
    if (!keep) break;
    bool mouse = Input::IsMouse(e.pointerId);
    if ((mouse && !main->useMouse) || (!mouse && !main->useTouch)) continue;
    if (e.type == PointerEvent::Type::Scroll ? wheelFromAxis : mouse ? pollMouse : pollTouches) continue;
    current = main;
    lastEventPosition = e.position;
    if (e.type == PointerEvent::Type::Scroll) {
      ScrollBy(e.scrollDelta);
      continue;
    }
    if (mouse && e.type == PointerEvent::Type::Move) {
      MouseMove(main, e.position);
      continue;
    }
    MouseOrTouch& t = Record(e.pointerId);
    switch (e.type) {
      case PointerEvent::Type::Down:
        // A press at a new place without a move before it updates the hover first, so
        // OnHover(true) comes before OnPress(true).
        if (mouse && t.pos != e.position) SetHovered(Raycast(e.position));
        Down(t, e.position);
        break;
      case PointerEvent::Type::Move:
        Move(main, t, e.position);
        break;
      case PointerEvent::Type::Up:
        Up(main, t, e.position);
        break;
      case PointerEvent::Type::Scroll:
        break;
    }
  }
  if (keep && main->useMouse && pollMouse) PollMouse(main);
  if (keep && main->useTouch && pollTouches) PollTouches(main);
  if (keep && main->useMouse && wheelFromAxis)
    if (float d = Axis("Mouse ScrollWheel"); d != 0) {
      current = main;
      ScrollBy(d);
    }
  // Cleared before the keys, so their handlers see no active pointer.
  currentTouch = nullptr;

  if (keep && main->useKeyboard) {
    std::vector<std::string> keys;
    if (GetKeyDown) {
      // Mouse buttons also count as keys by name; they are left out here because they are handled
      // as pointers.
      for (const std::string& name : Input::keyNames())
        if (name.rfind("mouse ", 0) != 0 && GetKeyDown(name)) keys.push_back(name);
    } else {
      keys = Input::keysDown();
    }
    for (const std::string& key : keys) {
      // Read anew for each key, since a handler may move the selection; the next key then goes to
      // the new object.
      GameObject* sel = s.selected.get();
      if (!sel) break;
      current = main;
      Send(sel, [&key](EventReceiver& r) { r.OnKey(key); });
      onKey.Invoke(sel, key);
    }
  }

  GameObject* hovered = s.hovered.get();
  // Shown once per hover: the flag stays set until SetHovered changes object, which also restarts
  // the delay.
  if (hovered && !s.tooltipShown && keep && Now() - s.hoverStart >= main->tooltipDelay) {
    s.tooltipShown = true;
    Send(hovered, [](EventReceiver& r) { r.OnTooltip(true); });
    onTooltip.Invoke(hovered, true);
  }
  current = nullptr;
}

}  // namespace engine::ui
