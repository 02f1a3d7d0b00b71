/*
 * Turns input injected from other threads into one consistent picture per frame. Injection calls
 * wrap their data in an Op, append it to a queue under a mutex, and post Hook, which subscribes
 * BeginFrame to the player's platform events. BeginFrame takes the whole queue, clears what lasts
 * one frame only, and applies the ops in order to the single State that the getters read. Only the
 * queue is locked; the rest of the state belongs to the main thread. Getters that return
 * references expose the live containers, whose contents change at the next BeginFrame.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Player.h"

namespace engine {

namespace {

// One queued injection. The kind decides which fields count: Pointer uses only the pointer member,
// Axis uses name and value, and the others use name alone.
struct Op {
  enum class Kind { Press, Release, Tap, Axis, Text, Pointer };
  Kind kind = Kind::Text;
  std::string name;  // key or axis name, or text
  float value = 0;
  PointerEvent pointer;
  static Op Named(Kind k, std::string n, float v = 0) {
    Op op;
    op.kind = k;
    op.name = std::move(n);
    op.value = v;
    return op;
  }
  static Op Pointer(PointerEvent::Type type, int id, Vector2 pos, float scroll = 0) {
    Op op;
    op.kind = Kind::Pointer;
    op.pointer = {type, id, pos, scroll};
    return op;
  }
};

std::unordered_set<std::string> MakeKeyNames() {
  std::unordered_set<std::string> k;
  for (char c = 'a'; c <= 'z'; ++c) k.insert(std::string(1, c));
  for (char c = '0'; c <= '9'; ++c) k.insert(std::string(1, c));
  for (int i = 1; i <= 15; ++i) k.insert("f" + std::to_string(i));
  // All seven names are known keys, but the button getters answer only for 0 to 2, so "mouse 5"
  // reads as not pressed without an error in the log.
  for (int i = 0; i <= 6; ++i) k.insert("mouse " + std::to_string(i));
  for (const char* n : {"space", "return", "escape", "backspace", "tab", "delete", "insert", "home", "end", "page up",
                        "page down", "up", "down", "left", "right", "left shift", "right shift", "left ctrl",
                        "right ctrl", "left alt", "right alt", "enter", "menu", "-", "=", "[", "]", ";", "'", ",",
                        ".", "/", "\\", "`"})
    k.insert(n);
  return k;
}

// Built once on first use and constant from then on, which is why injecting threads can look names
// up without taking the lock.
const std::unordered_set<std::string>& KeyNames() {
  static const auto k = MakeKeyNames();
  return k;
}

struct State {
  // queue (any thread)
  std::mutex mu;
  std::vector<Op> queue;
  // frame state (main thread)
  std::set<std::string, std::less<>> held;
  // In the order of the ops. A key tapped twice in one frame appears twice in both lists.
  std::vector<std::string> down, up;
  std::unordered_map<std::string, float> axes;
  std::set<std::string, std::less<>> definedAxes{"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"};
  std::set<std::string, std::less<>> reported;  // unknown names already logged
  std::string text;
  Vector2 mouse;
  Vector2 mouseDelta;
  bool buttons[3] = {false, false, false};
  bool buttonsDown[3] = {false, false, false};
  bool buttonsUp[3] = {false, false, false};
  float scroll = 0;
  // A set of ids, so a second Down for a touch that is already down does not raise touchCount.
  std::set<int> touches;
  std::vector<PointerEvent> pointers;
};

State& S() {
  static State s;
  return s;
}

constexpr std::uintptr_t kHookKey = 0x1e7u;

// Every injection posts this, so it must be repeatable: the fixed key keeps a single subscription.
// With two, the second BeginFrame of a frame would clear the presses and releases the first had
// just applied.
void Hook() {
  if (!Player::platformEvents.HasKey(kHookKey)) Player::platformEvents.Add([] { Input::BeginFrame(); }, kHookKey);
}

void Queue(Op op) {
  {
    // The guard's scope ends before Player::Post, so the mutex is not held while calling into the
    // player.
    std::lock_guard<std::mutex> lock(S().mu);
    S().queue.push_back(std::move(op));
  }
  // The hook itself lives on the main thread's delegate; install it there.
  Player::Post(Hook);
}

// For the main thread's getters: it writes to the reported set without a lock. An unknown name is
// logged once, until Reset, so polling it every frame does not flood the log.
bool CheckKey(std::string_view name) {
  if (KeyNames().count(std::string(name))) return true;
  auto& s = S();
  if (s.reported.find(name) == s.reported.end()) {
    s.reported.emplace(name);
    Log::Error("Input: unknown key name '" + std::string(name) + "'");
  }
  return false;
}

// Expects a name that passed CheckKey, so the seventh character is a digit: "mouse 2" gives '2' -
// '0' = 2. Other names give -1.
int MouseButtonOfKey(std::string_view name) {
  if (name.size() == 7 && name.substr(0, 6) == "mouse ") return name[6] - '0';
  return -1;
}

bool Contains(const std::vector<std::string>& v, std::string_view name) {
  return std::find(v.begin(), v.end(), name) != v.end();
}

// Applies one pointer event to the mouse or touch state. Mouse ids map to button indices by -1 -
// id, so -1, -2 and -3 become 0, 1 and 2.
void ApplyPointer(State& s, const PointerEvent& e) {
  if (Input::IsMouse(e.pointerId)) {
    int b = -1 - e.pointerId;
    // Scroll events carry an empty position; taking it would make the mouse jump.
    if (e.type != PointerEvent::Type::Scroll) {
      // Movement adds up over the frame and must be computed before the old position is
      // overwritten. From (10, 10), moves to (15, 10) and (15, 18) give a delta of (5, 8).
      s.mouseDelta = s.mouseDelta + (e.position - s.mouse);
      s.mouse = e.position;
    }
    // Only a change of state sets the per-frame flags. Down and Up in the same frame leave both
    // flags set and the button itself released.
    if (e.type == PointerEvent::Type::Down && !s.buttons[b]) {
      s.buttons[b] = true;
      s.buttonsDown[b] = true;
    } else if (e.type == PointerEvent::Type::Up && s.buttons[b]) {
      s.buttons[b] = false;
      s.buttonsUp[b] = true;
    }
  } else if (e.type == PointerEvent::Type::Down) {
    s.touches.insert(e.pointerId);
  } else if (e.type == PointerEvent::Type::Up) {
    s.touches.erase(e.pointerId);
  }
  if (e.type == PointerEvent::Type::Scroll) s.scroll += e.scrollDelta;
  // Each event is listed, even one that changed no button or touch.
  s.pointers.push_back(e);
}

}  // namespace

bool Input::IsKnownKey(std::string_view name) { return KeyNames().count(std::string(name)) > 0; }

std::vector<std::string> Input::keyNames() {
  std::vector<std::string> names(KeyNames().begin(), KeyNames().end());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes the frame state directly, so it takes effect at once and belongs on the main thread,
// unlike SetAxis.
void Input::DefineAxis(std::string name) { S().definedAxes.insert(std::move(name)); }

bool Input::GetKey(std::string_view name) {
  if (!CheckKey(name)) return false;
  if (int b = MouseButtonOfKey(name); b >= 0) return GetMouseButton(b);
  return S().held.find(name) != S().held.end();
}

bool Input::GetKeyDown(std::string_view name) {
  if (!CheckKey(name)) return false;
  if (int b = MouseButtonOfKey(name); b >= 0) return GetMouseButtonDown(b);
  return Contains(S().down, name);
}

bool Input::GetKeyUp(std::string_view name) {
  if (!CheckKey(name)) return false;
  if (int b = MouseButtonOfKey(name); b >= 0) return GetMouseButtonUp(b);
  return Contains(S().up, name);
}

// Looks at what is held now, so a key that was only tapped shows in anyKeyDown but not here.
bool Input::anyKey() {
  auto& s = S();
  return !s.held.empty() || s.buttons[0] || s.buttons[1] || s.buttons[2];
}

bool Input::anyKeyDown() {
  auto& s = S();
  return !s.down.empty() || s.buttonsDown[0] || s.buttonsDown[1] || s.buttonsDown[2];
}

const std::vector<std::string>& Input::keysDown() { return S().down; }
const std::vector<std::string>& Input::keysUp() { return S().up; }

float Input::GetAxis(std::string_view name) {
  auto& s = S();
  if (s.definedAxes.find(name) == s.definedAxes.end()) {
    if (s.reported.find(name) == s.reported.end()) {
      s.reported.emplace(name);
      Log::Error("Input: unknown axis '" + std::string(name) + "'");
    }
    return 0;
  }
  // An injected value lasts across frames until it is set again. Zero counts as no value, so
  // SetAxis("Horizontal", 0) hands the axis back to the keys. Injected values are not clamped.
  if (auto it = s.axes.find(std::string(name)); it != s.axes.end() && it->second != 0) return it->second;
  auto held = [&](const char* k) { return s.held.count(k) > 0 ? 1.0f : 0.0f; };
  // Opposite keys cancel and doubled keys are clamped: "right" with "d" sums to 2 and reads 1,
  // "right" with "a" reads 0.
  if (name == "Horizontal") return std::clamp(held("right") + held("d") - held("left") - held("a"), -1.0f, 1.0f);
  if (name == "Vertical") return std::clamp(held("up") + held("w") - held("down") - held("s"), -1.0f, 1.0f);
  if (name == "Mouse X") return s.mouseDelta.x;
  if (name == "Mouse Y") return s.mouseDelta.y;
  if (name == "Mouse ScrollWheel") return s.scroll;
  return 0;
}

const std::string& Input::inputString() { return S().text; }
Vector2 Input::mousePosition() { return S().mouse; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && S().buttons[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().buttonsDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().buttonsUp[b]; }
float Input::mouseScrollDelta() { return S().scroll; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
const std::vector<PointerEvent>& Input::pointerEvents() { return S().pointers; }

// Injections may come from any thread: they check names against the fixed table only.
static bool CheckInjectedKey(const std::string& name) {
  if (Input::IsKnownKey(name)) return true;
  // Logged on every bad injection: the once-only set is main-thread state and cannot be consulted
  // from here.
  Log::Error("Input: unknown key name '" + name + "'");
  return false;
}

void Input::PressKey(std::string name) {
  if (!CheckInjectedKey(name)) return;
  Queue(Op::Named(Op::Kind::Press, std::move(name)));
}

void Input::ReleaseKey(std::string name) {
  if (!CheckInjectedKey(name)) return;
  Queue(Op::Named(Op::Kind::Release, std::move(name)));
}

void Input::TapKey(std::string name) {
  if (!CheckInjectedKey(name)) return;
  Queue(Op::Named(Op::Kind::Tap, std::move(name)));
}

// The name is not checked, because applying the op defines the axis.
void Input::SetAxis(std::string name, float value) {
  Queue(Op::Named(Op::Kind::Axis, std::move(name), value));
}

void Input::TypeText(std::string utf8) { Queue(Op::Named(Op::Kind::Text, std::move(utf8))); }

void Input::PointerDown(Vector2 position, int pointerId) {
  Queue(Op::Pointer(PointerEvent::Type::Down, pointerId, position));
}
void Input::PointerMove(Vector2 position, int pointerId) {
  Queue(Op::Pointer(PointerEvent::Type::Move, pointerId, position));
}
void Input::PointerUp(Vector2 position, int pointerId) {
  Queue(Op::Pointer(PointerEvent::Type::Up, pointerId, position));
}
void Input::Scroll(float delta) {
  Queue(Op::Pointer(PointerEvent::Type::Scroll, kMouseLeft, {}, delta));
}

// The order matters: take the queue, clear the one-frame state, then apply. Held keys, axis
// values, mouse position, buttons and touches carry over.
void Input::BeginFrame() {
  Hook();
  auto& s = S();
  std::vector<Op> ops;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    // Swapping keeps the lock short; anything injected while these ops are applied waits for the
    // next frame.
    ops.swap(s.queue);
  }
  s.down.clear();
  s.up.clear();
  s.text.clear();
  s.pointers.clear();
  s.mouseDelta = {};
  s.scroll = 0;
  for (int b = 0; b < 3; ++b) s.buttonsDown[b] = s.buttonsUp[b] = false;
  for (Op& op : ops) {
    switch (op.kind) {
      case Op::Kind::Press:
        // insert reports whether the key was new, so pressing a held key gives no second down.
        if (s.held.insert(op.name).second) s.down.push_back(op.name);
        break;
      case Op::Kind::Release:
        if (s.held.erase(op.name)) s.up.push_back(op.name);
        break;
      case Op::Kind::Tap:
        // Tapping a key that is already held gives only the up, and the key ends released.
        if (!s.held.count(op.name)) s.down.push_back(op.name);
        s.held.erase(op.name);
        s.up.push_back(op.name);
        break;
      case Op::Kind::Axis:
        s.definedAxes.insert(op.name);
        s.axes[op.name] = op.value;
        break;
      case Op::Kind::Text:
        s.text += op.name;
        break;
      case Op::Kind::Pointer:
        ApplyPointer(s, op.pointer);
        break;
    }
  }
}

// The platform-event subscription stays in place, and names already reported will be logged again.
void Input::Reset() {
  auto& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mu);
    s.queue.clear();
  }
  s.held.clear();
  s.down.clear();
  s.up.clear();
  s.axes.clear();
  s.definedAxes = {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"};
  s.reported.clear();
  s.text.clear();
  s.mouse = s.mouseDelta = {};
  for (int b = 0; b < 3; ++b) s.buttons[b] = s.buttonsDown[b] = s.buttonsUp[b] = false;
  s.scroll = 0;
  s.touches.clear();
  s.pointers.clear();
}

}  // namespace engine
