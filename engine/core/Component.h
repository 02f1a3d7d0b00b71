// Components live on a scene object, which owns them. Behaviour adds the per-frame
// lifecycle and resumable tasks.
#pragma once
#include <string>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class TaskHandle;
class Task;

class Component : public Object {
 public:
  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  std::string TypeName() const override { return "Component"; }
  // Components share their object's name.
  const std::string& name() const override;
  void set_name(std::string n) override;

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
};

class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;
  std::string TypeName() const override { return "Behaviour"; }

  // Starts a resumable task owned by this behaviour: it runs at once up to its first wait, and
  // stops when this behaviour is destroyed or its object is deactivated.
  TaskHandle StartTask(Task task);
  void StopAllTasks();

  // Lifecycle, in the order the engine calls them.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  // Opt-outs so the frame loop skips behaviours that do no per-frame work.
  virtual bool WantsUpdate() const { return true; }
  virtual bool WantsLateUpdate() const { return false; }

 protected:
  Behaviour() = default;

 private:
  friend class World;
  friend class GameObject;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  long long order_ = 0;         // update order: creation order
};

}  // namespace engine
