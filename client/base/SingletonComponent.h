// A component that exists once in the app: made on demand on a scene object of its own that
// survives scene loads; a second one placed in a scene destroys its own object.
// T declares `static constexpr const char* kTypeName` (the name of the object made for it).
#pragma once
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

template <class T>
class SingletonComponent : public engine::Behaviour {
 public:
  // The recorded instance; otherwise a live T found in the loaded scenes; otherwise a new one on a
  // new object named after T, kept across scene loads.
  static T* Instance() {
    if (T* t = instance_.get()) return t;
    for (engine::GameObject* root : engine::World::Roots()) {
      if (root->destroyPending()) continue;
      if (T* found = root->GetComponentInChildren<T>(true)) {
        instance_ = found;
        return found;
      }
    }
    engine::GameObject* go = engine::GameObject::Create(T::kTypeName);
    T* made = go->AddComponent<T>();
    instance_ = made;
    engine::DontDestroyOnLoad(go);
    return made;
  }
  static bool IsValid() { return instance_.alive(); }

 protected:
  void Awake() override {
    T* self = static_cast<T*>(this);
    if (instance_ && instance_.get() != self) {
      engine::Destroy(gameObject());
      duplicate_ = true;
      return;
    }
    instance_ = self;
    Initialize();
    engine::DontDestroyOnLoad(gameObject());
  }
  void OnApplicationQuit() override { instance_.reset(); }
  void OnDestroy() override {
    if (instance_.get() == static_cast<T*>(this)) instance_.reset();
  }
  virtual void Initialize() {}
  bool duplicate_ = false;

 private:
  static inline engine::Ref<T> instance_;
};

// A plain lazily made singleton. Destroy forgets the instance (no release step of its own runs);
// the object itself is freed, so hold it only through Instance().
template <class T>
class Singleton {
 public:
  static T* Instance() {
    Create();
    return instance_.get();
  }
  static void Create() {
    if (!instance_) instance_.reset(new T());
  }
  static void Destroy() { instance_.reset(); }
  static bool IsValid() { return instance_ != nullptr; }

 protected:
  Singleton() = default;

 private:
  static inline std::unique_ptr<T> instance_;
};
