// A light handle to something the engine keeps track of (a particle system's modules, ...). Two
// handles are equal when they refer to the same tracked thing, however many copies were made.
#pragma once

namespace engine {

class TrackedReference {
 public:
  const void* tracked() const { return tracked_; }
  bool operator==(const TrackedReference& o) const { return tracked_ == o.tracked_; }

 protected:
  explicit TrackedReference(const void* tracked = nullptr) : tracked_(tracked) {}
  void set_tracked(const void* t) { tracked_ = t; }

 private:
  const void* tracked_;
};

}  // namespace engine
