// The handler types shared by the host, the modules and the UI helpers. All are multicast:
// others add to and remove from them; every handler returns nothing. "object" arguments are
// std::any (a string, a number, a byte string, a scene object, ...).
#pragma once
#include <any>
#include <string>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/GameObject.h"

class KelvoraDelegates {
 public:
  using MultiArgsDelegate = engine::Delegate<const std::string&, const std::vector<std::any>&>;
  using ObjectDelegate = engine::Delegate<const std::string&, const std::any&>;
  using BoolGameObjectDelegate = engine::Delegate<const std::string&, bool, engine::GameObject*>;
  using GameObjectDelegate = engine::Delegate<const std::string&, engine::GameObject*>;
  using UIObjectHandle = engine::Delegate<int, const std::any&>;
  using UIObject2Handle = engine::Delegate<int, engine::GameObject*, const std::any&>;
  using UIGameObjectVector2 = engine::Delegate<int, engine::GameObject*, float, float>;
  using UpdateProgressDelegate =
      engine::Delegate<const std::string&, float, bool, const std::string&, const std::string&>;
};
