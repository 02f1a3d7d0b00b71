// A reference to an engine object that may or may not own it: made from a shared_ptr it keeps the
// object alive, made from a plain pointer it only follows the object's life (the owner, a cache
// of the resource manager say, keeps it). Either way get() is none once the object is gone.
#pragma once
#include <cstddef>
#include <memory>

#include "engine/core/Object.h"

namespace engine {

template <class T>
class Held {
 public:
  Held() = default;
  Held(std::nullptr_t) {}                                                  // NOLINT
  Held(std::shared_ptr<T> owned) : ref_(owned.get()), keep_(std::move(owned)) {}  // NOLINT
  Held(T* borrowed) : ref_(borrowed) {}                                     // NOLINT

  T* get() const { return ref_.get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool owns() const { return keep_ != nullptr; }
  // The owning pointer when this holds one, else none.
  const std::shared_ptr<T>& owner() const { return keep_; }
  bool operator==(const Held& o) const { return get() == o.get(); }

 private:
  Ref<T> ref_;
  std::shared_ptr<T> keep_;
};

}  // namespace engine
