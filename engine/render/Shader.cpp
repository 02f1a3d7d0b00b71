/*
 * Holds one process-wide table of shaders, filled with the well-known entries on first use and
 * grown whenever Find is asked for a new name. One mutex guards both the map and the list that
 * keeps the names in the order they were made.
 */
#include "engine/render/Shader.h"

#include <map>
#include <mutex>

namespace engine {
namespace {

struct WellKnown {
  const char* name;
  int queue;
};
// The shaders the game's art names.
constexpr WellKnown kWellKnown[] = {
    {"Unlit/Transparent Colored", Shader::kTransparentQueue},
    {"Unlit/Transparent", Shader::kTransparentQueue},
    {"Unlit/Texture", Shader::kGeometryQueue},
    {"Unlit/Color", Shader::kGeometryQueue},
    {"Sprites/Default", Shader::kTransparentQueue},
    {"UI/Default", Shader::kTransparentQueue},
    {"Particles/Additive", Shader::kTransparentQueue},
    {"Particles/Alpha Blended", Shader::kTransparentQueue},
    {"Standard", Shader::kGeometryQueue},
};

struct Table {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<Shader>> byName;
  std::vector<std::string> order;
  Table() {
    for (const auto& w : kWellKnown) Add(w.name, w.queue);
  }
  // Takes no lock itself: the constructor runs before anyone else can reach the table, and Find
  // already holds mu, which must not be locked twice by one thread.
  std::shared_ptr<Shader> Add(const std::string& name, int queue) {
    auto s = std::make_shared<Shader>(name, queue);
    byName.emplace(name, s);
    order.push_back(name);
    return s;
  }
};

Table& Shaders() {
  // Built once, on the first call, even if several threads arrive together.
  static Table t;
  return t;
}

}  // namespace

Shader::Shader(std::string name, int renderQueue) : renderQueue_(renderQueue) { set_name(std::move(name)); }

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
  if (name.empty()) return nullptr;
  Table& t = Shaders();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.byName.find(name);
  if (it != t.byName.end()) return it->second;
  // Names this build does not know draw as transparent geometry, the common case of UI art.
  return t.Add(name, kTransparentQueue);
}

std::vector<std::string> Shader::KnownNames() {
  Table& t = Shaders();
  std::lock_guard<std::mutex> lock(t.mu);
  return t.order;
}

}  // namespace engine
