// Multicast handler: an ordered list of callables that others add to and remove from.
// Invocation walks a snapshot, so handlers may add or remove handlers (or clear the list)
// while it is being invoked; the change takes effect from the next invocation.
// Each entry may carry a key (for example the identity of a script function) so that the
// same callable can be removed again by whoever added it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Delegate {
 public:
  using Fn = std::function<void(Args...)>;
  using Key = std::uintptr_t;

  Delegate() = default;
  Delegate(Fn fn) { Set(std::move(fn)); }  // NOLINT: assignment from a callable replaces the list

  // Appends a handler; returns its handle (never 0).
  std::uint64_t Add(Fn fn, Key key = 0) {
    if (!fn) return 0;
    auto next = Copy();
    std::uint64_t handle = ++lastHandle_;
    next->push_back(Entry{handle, key, std::move(fn)});
    list_ = std::move(next);
    return handle;
  }

  // Removes the handler with this handle; false when none has it.
  bool RemoveHandle(std::uint64_t handle) {
    return RemoveIf([handle](const Entry& e) { return e.handle == handle; });
  }

  // Removes the most recently added handler with this key (as a multicast "-=" does).
  bool RemoveKey(Key key) {
    if (!list_ || key == 0) return false;
    for (auto i = list_->size(); i-- > 0;) {
      if ((*list_)[i].key == key) {
        auto next = Copy();
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        list_ = std::move(next);
        return true;
      }
    }
    return false;
  }

  bool HasKey(Key key) const {
    if (!list_) return false;
    for (auto& e : *list_)
      if (e.key == key) return true;
    return false;
  }

  // Replaces every handler with fn (or clears the list when fn is empty).
  void Set(Fn fn, Key key = 0) {
    list_.reset();
    Add(std::move(fn), key);
  }
  Delegate& operator=(Fn fn) {
    Set(std::move(fn));
    return *this;
  }

  void Clear() { list_.reset(); }
  bool Empty() const { return !list_ || list_->empty(); }
  std::size_t Count() const { return list_ ? list_->size() : 0; }
  explicit operator bool() const { return !Empty(); }

  // Calls every handler in the order they were added. An exception from a handler
  // propagates to the caller and the handlers after it are not called.
  void Invoke(Args... args) const {
    auto snapshot = list_;
    if (!snapshot) return;
    for (auto& e : *snapshot) e.fn(args...);
  }
  void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

 private:
  struct Entry {
    std::uint64_t handle;
    Key key;
    Fn fn;
  };
  using List = std::vector<Entry>;

  std::shared_ptr<List> Copy() const {
    return list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
  }
  template <class Pred>
  bool RemoveIf(Pred pred) {
    if (!list_) return false;
    for (std::size_t i = 0; i < list_->size(); ++i) {
      if (pred((*list_)[i])) {
        auto next = Copy();
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        list_ = std::move(next);
        return true;
      }
    }
    return false;
  }

  std::shared_ptr<List> list_;
  std::uint64_t lastHandle_ = 0;
};

}  // namespace engine
