// Multicast handler: an ordered list of callables that others add to and remove from.
// Invocation walks a snapshot, so handlers may add or remove handlers (or clear the list)
// while it is being invoked; the change takes effect from the next invocation.
// Each entry may carry a key (for example the identity of a script function) so that the
// same callable can be removed again by whoever added it.
//
// Lists are never changed in place: a change makes a new list. An invocation walks the list
// that was current when it began without taking a reference to it (no atomic count per call, which
// per-frame and per-packet handlers would pay); a change or the delegate's end while invocations
// run hands those invocations a reference first, so the list they walk stays alive to their end
// (also when a handler destroys the delegate's owner). A delegate is used on one thread.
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
  Delegate(const Delegate& o) : list_(o.list_), lastHandle_(o.lastHandle_) {}
  Delegate(Delegate&& o) noexcept : list_(o.list_), lastHandle_(o.lastHandle_) { o.Replace(nullptr); }
  Delegate& operator=(const Delegate& o) {
    if (this != &o) {
      Replace(o.list_);
      lastHandle_ = o.lastHandle_;
    }
    return *this;
  }
  Delegate& operator=(Delegate&& o) noexcept {
    if (this != &o) {
      Replace(o.list_);
      lastHandle_ = o.lastHandle_;
      o.Replace(nullptr);
    }
    return *this;
  }
  ~Delegate() {
    for (Frame* f = frames_; f; f = f->outer) f->dead = true;
    Replace(nullptr);  // the running invocations keep the list they walk
  }

  // Appends a handler; returns its handle (never 0).
  std::uint64_t Add(Fn fn, Key key = 0) {
    if (!fn) return 0;
    auto next = Copy();
    std::uint64_t handle = ++lastHandle_;
    next->push_back(Entry{handle, key, std::move(fn)});
    Replace(std::move(next));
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
        Replace(std::move(next));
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
    Replace(nullptr);
    Add(std::move(fn), key);
  }
  Delegate& operator=(Fn fn) {
    Set(std::move(fn));
    return *this;
  }

  void Clear() { Replace(nullptr); }
  bool Empty() const { return !list_ || list_->empty(); }
  std::size_t Count() const { return list_ ? list_->size() : 0; }
  explicit operator bool() const { return !Empty(); }

  // Calls every handler in the order they were added. An exception from a handler
  // propagates to the caller and the handlers after it are not called.
  void Invoke(Args... args) const {
    const List* list = list_.get();
    if (!list) return;
    Frame frame{list, frames_, nullptr, false};
    frames_ = &frame;
    Leave leave{this, frame};
    for (const Entry& e : *list) e.fn(args...);
  }
  void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

 private:
  struct Entry {
    std::uint64_t handle;
    Key key;
    Fn fn;
  };
  using List = std::vector<Entry>;

  // One running invocation: the list it walks, and a reference to it once the delegate let go
  // of that list (or ended) while it ran. Frames live on the invoking calls' stacks, innermost first.
  struct Frame {
    const List* list;
    Frame* outer;
    std::shared_ptr<List> keep;
    bool dead = false;  // the delegate ended: the invocation must not touch it again
  };
  struct Leave {
    const Delegate* d;
    Frame& frame;
    ~Leave() {
      if (!frame.dead) d->frames_ = frame.outer;
    }
  };
  // The running invocations that walk the current list take a reference to it.
  void Keep(Frame& f) const {
    if (!f.keep && list_ && f.list == list_.get()) f.keep = list_;
  }
  void Replace(std::shared_ptr<List> next) {
    for (Frame* f = frames_; f; f = f->outer) Keep(*f);
    list_ = std::move(next);
  }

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
        Replace(std::move(next));
        return true;
      }
    }
    return false;
  }

  std::shared_ptr<List> list_;
  std::uint64_t lastHandle_ = 0;
  mutable Frame* frames_ = nullptr;  // the innermost running invocation
};

}  // namespace engine
