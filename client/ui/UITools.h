// Small operations on scene objects and widgets for the scripts and the host's views: child
// lookup by "/"-separated names, panel depths and render queues, event bindings to the scripts
// (UIEventHandle), tinting, placement, skeletal animation and the debug text. Static only; main
// thread. Where an operation takes an "object", a component stands for the object it sits on.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "client/ui/UIEventHandle.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "client/base/Logger.h"
#include "engine/core/Math.h"

namespace engine::ui {
class Panel;
}
namespace engine::anim {
struct TrackEntry;
}

class UITools {
 public:
  // ---- lookup ----
  // Descends `path` from root, split at every "/" (an empty segment names a child with an empty
  // name); an empty path is the root itself. A step that finds nothing logs
  // "Cascade Name  \"PATH\"  is  an  invalid node path." and gives none.
  static engine::GameObject* GetGameObject(const std::string& path, engine::GameObject* root);
  // The first direct child (inactive ones too) named exactly `name`.
  static engine::GameObject* GetChildObject(const std::string& name, engine::GameObject* go);
  static engine::GameObject* GetGameObject(engine::Component* c) { return c ? c->gameObject() : nullptr; }
  static engine::GameObject* GetGameObject(engine::GameObject* go) { return go; }
  // Descends the path (always searching: "" looks for a child with an empty name), then the
  // component of kind T there; none with an error logged.
  template <class T>
  static T* GetUIComponent(const std::string& path, engine::GameObject* root);
  // "A/B/obj" from below the UI root (the object holding the toolkit's root or a UI camera).
  static std::string GetGameObjectPath(engine::GameObject* go, bool flag = false);

  // ---- panels ----
  static std::vector<engine::ui::Panel*> GetPanelList(engine::GameObject* go);
  // Adds offset to every panel's depth; the largest new depth, at least 0.
  static int ChangePanelDepth(engine::GameObject* go, int offset);
  // 1 start-at, 2 explicit, anything else automatic; the mode set (0, 1 or 2).
  static int ChangePanelRenderQueue(engine::GameObject* go, int mode);

  // ---- event binding ----
  static inline std::map<int, EvtData> UIEventHandleMap;
  // Binds the event `evtStr` of go to the scripts; the binding's id. `tag` is the caller's and
  // only shows in the warning about a repeated id. A missing source component is a warning and
  // attaches nothing (the binding and its id still exist).
  static int AddEvtArg(engine::GameObject* go, const std::string& tag, const std::string& evtStr);
  // The same on the child at `path` below root; 0 (and a warning) when it is not found.
  static int AddEvtArg(engine::GameObject* root, const std::string& path, const std::string& tag,
                       const std::string& evtStr);
  static void DelEvtArg(int id);
  static void DelGameEvtArg(engine::GameObject* go);
  // Event sources of the libraries above this one (the reel machine's), by event name: attaches
  // the binding's callback to go's source and records how to take it out; false when go lacks it.
  using EventSource = std::function<bool(engine::GameObject*, UIEventHandle*, EvtData&)>;
  static inline std::map<std::string, EventSource> extraEventSources;

  // ---- object tree ----
  static void ShowHide(engine::GameObject* go, bool show);
  static engine::GameObject* SetParent(engine::GameObject* parent, engine::GameObject* child);
  static engine::GameObject* SetParentNoReset(engine::GameObject* parent, engine::GameObject* child);
  static void SetGameObjectName(engine::Object* obj, const std::string& name);
  static void SetGameObjectLayer(engine::GameObject* go, int layer);
  // By the layer's name (engine/core/LayerMask.h); a name no layer has: a warning, nothing changed.
  static void SetGameObjectLayer(engine::GameObject* go, const std::string& layerName);
  // A copy of source named `name`, active; under parent (when given) at local zero, scale one.
  static engine::GameObject* CloneGameObject(engine::GameObject* source, engine::GameObject* parent,
                                             const std::string& name);
  // Enables a behaviour (box colliders among them); any other component: a warning.
  static void SetComponentEnable(engine::Component* c, bool enable);

  // ---- widgets ----
  static void SetAlphaVal(engine::GameObject* go, float alpha);
  static void SetWidgetDepth(engine::GameObject* go, int depth);
  static void AddWidgetDepth(engine::GameObject* go, int add);
  static void SetUIWidgetSize(engine::GameObject* go, int width, int height);
  static void WidgetSetFlip(engine::GameObject* go, int flip);

  // ---- tinting (every widget of the subtree, inactive ones too) ----
  static void SetRootGrey(engine::GameObject* go);
  static void SetRootNorFromGrey(engine::GameObject* go);
  static void SetRootDark(engine::GameObject* go);
  static void SetRootNormal(engine::GameObject* go);
  // One-second colour tweens of the object's widget to (0.6, 0.6, 0.6, 1) / (1, 1, 1, 1).
  static void SetRootDarkFixed(engine::GameObject* go);
  static void SetRootNorFixed(engine::GameObject* go);

  // ---- placement (the object must be live; the bindings refuse none) ----
  static void SetPosition2(engine::GameObject* go, float x, float y);
  static void SetPosition(engine::GameObject* go, engine::Vector3 v);
  static void SetPositionByObject(engine::GameObject* go, engine::GameObject* other);
  static void SetLocalPosition2(engine::GameObject* go, float x, float y);
  static void SetLocalPosition(engine::GameObject* go, engine::Vector3 v);
  static void SetLocalPositionByObject(engine::GameObject* go, engine::GameObject* other);
  static void SetScale2(engine::GameObject* go, float x, float y);
  static void SetScale(engine::GameObject* go, engine::Vector3 v);
  static void SetScaleByObject(engine::GameObject* go, engine::GameObject* other);
  static void SetRotation3(engine::GameObject* go, float x, float y, float z);
  static void SetRotation(engine::GameObject* go, engine::Quaternion q);

  // ---- skeletal animation (nothing without the component) ----
  static std::shared_ptr<engine::anim::TrackEntry> PlaySkeletonAnim(engine::GameObject* go, int track,
                                                                     const std::string& name, bool loop);
  static std::shared_ptr<engine::anim::TrackEntry> AddSkeletonAnim(engine::GameObject* go, int track,
                                                                    const std::string& name, bool loop, float delay);
  static void StopSkeletonAnim(engine::GameObject* go, int track, float mixDuration);
  static float SkeletonAnimTime(const std::shared_ptr<engine::anim::TrackEntry>& entry);
  static std::string GetSkeletonAnimName(engine::GameObject* go);

  // ---- miscellany ----
  // The system's start colour becomes that one colour; nothing without a system.
  static void SetParticleStartColor(engine::Component* particleSystem, engine::Color color);
  // Gets or adds the number roller on the object and rolls its label to `target` over `duration`.
  static void NumLabelChange(engine::GameObject* go, long long target, float duration);
  static bool IsNullOrWhiteSpace(const std::string* s);
  static inline std::string debugString;
  static void UIDebugStringUpdate(const std::string& text);
  // The quoted value of "key": "value" in the debug text, or "".
  static std::string GetDebugData(const std::string& key);

 private:
  // Descends `path` from root, "" too (a child with an empty name); none, with the invalid-path
  // error logged, where a step finds nothing.
  static engine::GameObject* Descend(const std::string& path, engine::GameObject* root);
};

template <class T>
T* UITools::GetUIComponent(const std::string& path, engine::GameObject* root) {
  engine::GameObject* go = Descend(path, root);
  if (!go) return nullptr;
  T* c = go->GetComponent<T>();
  if (!c) Logger::Error("(UITools.GetUIComponent) no component " + std::string(typeid(T).name()) + " on " + go->name());
  return c;
}
