// Every engine object has an instance id and a liveness record. Code that must not own an
// object holds a Ref<T>: it knows whether the object still lives, so a destroyed object is
// seen as "none" instead of a dangling pointer.
#pragma once
#include <memory>
#include <string>
#include <typeinfo>

namespace engine {

class Object;

struct ObjectLife {
  Object* object = nullptr;  // cleared when the object is destroyed
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  int GetInstanceID() const { return id_; }
  virtual const std::string& name() const { return name_; }
  virtual void set_name(std::string n) { name_ = std::move(n); }

  // The type name scripts and error messages see ("GameObject", "Transform", "UILabel", ...).
  virtual std::string TypeName() const { return "Object"; }

  const std::shared_ptr<ObjectLife>& life() const { return life_; }

 protected:
  // Called by the owner right before the object is freed; Refs see none from then on.
  void Kill() { life_->object = nullptr; }
  friend class World;

 private:
  int id_;
  std::string name_;
  std::shared_ptr<ObjectLife> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(T* object) : life_(object ? object->life() : nullptr) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : life_(other.life_) {}  // NOLINT

  T* get() const { return life_ && life_->object ? Cast(life_->object) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }
  // True when the Ref was made from an object, alive or not (a stale handle).
  bool was_set() const { return life_ != nullptr; }
  bool operator==(const Ref& o) const { return life_ == o.life_ || (!get() && !o.get()); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { life_.reset(); }

  // A checked downcast: none when the object is not a U.
  template <class U>
  Ref<U> As() const {
    Ref<U> r;
    if (T* p = get())
      if (dynamic_cast<U*>(p)) r.life_ = life_;
    return r;
  }

 private:
  template <class U>
  friend class Ref;
  static T* Cast(Object* o) {
    static_assert(std::is_base_of_v<Object, T>, "Ref<T> needs an engine Object");
    return static_cast<T*>(o);
  }
  std::shared_ptr<ObjectLife> life_;
};

}  // namespace engine
