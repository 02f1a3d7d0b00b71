// Shared helpers of the binding layer's tests: run a chunk and get its first result or its error.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/State.h"

namespace luatest {

// The first result of `code` as text (tostring), or "error: <message>" when it raised.
inline std::string Eval(engine::lua::State& s, const std::string& code) {
  try {
    auto r = s.DoString(code);
    if (r.empty()) return "(nothing)";
    const auto& v = r[0];
    switch (v.kind()) {
      case engine::lua::Value::Kind::Nil: return "nil";
      case engine::lua::Value::Kind::Boolean: return v.boolean() ? "true" : "false";
      case engine::lua::Value::Kind::Number: {
        std::string t = std::to_string(v.number());
        if (v.number() == static_cast<double>(static_cast<long long>(v.number())))
          t = std::to_string(static_cast<long long>(v.number()));
        return t;
      }
      case engine::lua::Value::Kind::String: return v.string();
      case engine::lua::Value::Kind::Other: return v.typeName();
    }
  } catch (const engine::lua::ScriptError& e) {
    return "error: " + e.message();
  }
  return "?";
}

}  // namespace luatest
