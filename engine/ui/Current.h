// Sets a "current" slot (Button::current, Tweener::current, ...) for the length of a scope, so
// handlers can see who raised them, and puts the previous value back even when a handler throws.
#pragma once

namespace engine::ui {

template <class T>
class CurrentScope {
 public:
  CurrentScope(T*& slot, T* value) : slot_(slot), prev_(slot) { slot_ = value; }
  ~CurrentScope() { slot_ = prev_; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;

 private:
  T*& slot_;
  T* prev_;
};

}  // namespace engine::ui
