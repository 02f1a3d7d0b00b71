// The live 2D colliders, in creation order (inside the physics library only).
#pragma once
#include <vector>

namespace engine {
class Collider2D;
namespace physics2d {
std::vector<Collider2D*>& Colliders();
}
}  // namespace engine
