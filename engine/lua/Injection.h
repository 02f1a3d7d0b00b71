// The injection station: scripts put a function of their own before, after, in place of or around a
// bound host method, for every script that calls it from then on (hot fixes shipped with the
// scripts). It works where scripts meet the host: every call of the method through the binding
// layer sees the injection, also through a reference taken before it was made. Calls the host
// makes itself are plain C++ calls and do not see it.
//
//   LuaBinding.InjectionStation.Inject(class, method, fn [, kind])   class: its table or "A.B.Name"
//   LuaBinding.InjectionStation.Remove(class, method) -> true when there was one
//   LuaBinding.InjectionStation.IsInjected(class, method), .Clear(), .List() -> { "A.B.Name.method", ... }
//   LuaBinding.InjectionKind.Before / After / Replace (the default) / Wrap
//
// Before: fn(args...) runs, then the host method with the same arguments; its results are the call's.
// After: the host method runs, then fn(args...); the host method's results are the call's.
// Replace: only fn(args...) runs; its results are the call's.
// Wrap: fn(original, args...) runs; original(args...) calls the host method (any number of times);
// fn's results are the call's.
// The method is looked up as scripts see it on that class: its own or the nearest base class's
// (an inherited method is injected where it is defined, so every class that shares it sees the
// injection); static methods, instance methods and constructors ("New") alike. Injecting again
// replaces the earlier injection.
#pragma once

namespace engine::lua {

class Binder;

// Registers the LuaBinding table (the station and the kinds) in the current namespace.
void RegisterInjectionStation(Binder& b);

}  // namespace engine::lua
