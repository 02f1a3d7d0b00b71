// Multicast handlers changed while they run: a handler that adds, removes or clears handlers, or
// ends the delegate (its owner destroyed), leaves the running invocation on the list it began
// with; the change shows from the next one. Nested invocations, copies and moves made inside a
// handler, and a handler that throws leave the delegate as usable as before.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Delegate.h"

namespace {

using engine::Delegate;
using Calls = std::vector<std::string>;

TEST(Delegate, ChangesMadeByAHandlerShowFromTheNextInvocation) {
  struct Case {
    const char* name;
    // What the second handler does to the delegate while the first invocation runs.
    void (*change)(Delegate<int>& d, Calls& calls, std::uint64_t self);
    Calls first, second;
  } cases[] = {
      {"adds one", [](Delegate<int>& d, Calls& c, std::uint64_t) { d.Add([&c](int) { c.push_back("added"); }); },
       {"a", "b", "c"}, {"a", "b", "c", "added"}},
      {"removes itself", [](Delegate<int>& d, Calls&, std::uint64_t self) { d.RemoveHandle(self); },
       {"a", "b", "c"}, {"a", "c"}},
      {"clears", [](Delegate<int>& d, Calls&, std::uint64_t) { d.Clear(); }, {"a", "b", "c"}, {}},
      {"replaces all", [](Delegate<int>& d, Calls& c, std::uint64_t) { d = [&c](int) { c.push_back("only"); }; },
       {"a", "b", "c"}, {"only"}},
      {"is moved from", [](Delegate<int>& d, Calls&, std::uint64_t) { Delegate<int> taken(std::move(d)); },
       {"a", "b", "c"}, {}},
      {"is assigned a copy of itself", [](Delegate<int>& d, Calls&, std::uint64_t) { d = Delegate<int>(d); },
       {"a", "b", "c"}, {"a", "b", "c"}},
  };
  for (const Case& k : cases) {
    Delegate<int> d;
    Calls calls;
    bool changed = false;
    d.Add([&](int) { calls.push_back("a"); });
    std::uint64_t self = 0;
    self = d.Add([&](int) {
      calls.push_back("b");
      if (!changed) {
        changed = true;
        k.change(d, calls, self);
      }
    });
    d.Add([&](int) { calls.push_back("c"); });
    d.Invoke(1);
    EXPECT_EQ(calls, k.first) << k.name;
    calls.clear();
    d.Invoke(2);
    EXPECT_EQ(calls, k.second) << k.name;
  }
}

TEST(Delegate, AHandlerThatEndsTheDelegateLetsTheRunningInvocationFinish) {
  struct Owner {
    Delegate<> fired;
  };
  auto owner = std::make_unique<Owner>();
  Calls calls;
  owner->fired.Add([&] { calls.push_back("first"); });
  owner->fired.Add([&] {
    calls.push_back("destroys its owner");
    owner.reset();
  });
  owner->fired.Add([&] { calls.push_back("last"); });
  owner->fired.Invoke();
  EXPECT_EQ(calls, (Calls{"first", "destroys its owner", "last"}));
  EXPECT_FALSE(owner);
}

TEST(Delegate, NestedInvocationsEachKeepTheirOwnList) {
  Delegate<int> d;
  Calls calls;
  d.Add([&](int depth) {
    calls.push_back("outer " + std::to_string(depth));
    if (depth == 0) {
      d.Add([&](int n) { calls.push_back("new " + std::to_string(n)); });  // list A -> B
      d.Invoke(1);                                                         // walks B
      d.Clear();                                                           // B -> none
    }
  });
  d.Add([&](int n) { calls.push_back("second " + std::to_string(n)); });
  d.Invoke(0);
  EXPECT_EQ(calls, (Calls{"outer 0", "outer 1", "second 1", "new 1", "second 0"}));
  calls.clear();
  d.Invoke(5);
  EXPECT_TRUE(calls.empty());
}

TEST(Delegate, AThrowingHandlerStopsTheInvocationAndLeavesTheDelegateUsable) {
  Delegate<> d;
  Calls calls;
  bool throwing = true;
  d.Add([&] {
    calls.push_back("a");
    if (throwing) throw std::runtime_error("boom");
  });
  d.Add([&] { calls.push_back("b"); });
  EXPECT_THROW(d.Invoke(), std::runtime_error);
  EXPECT_EQ(calls, (Calls{"a"}));
  throwing = false;
  calls.clear();
  d.Add([&] { calls.push_back("c"); });  // a change after the throw: nothing runs any more
  d.Invoke();
  EXPECT_EQ(calls, (Calls{"a", "b", "c"}));
  // The delegate ends with no invocation running (a frame left behind would be written to).
  std::optional<Delegate<>> scoped;
  scoped.emplace(d);
  scoped.reset();
}

}  // namespace
