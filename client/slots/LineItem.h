// A straight line between two points (win lines): a texture widget whose pivot is its left end,
// turned towards the end point and stretched to the distance. The scripts place the object at
// the start point.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine::ui {
class TextureWidget;
class TweenAlpha;
}  // namespace engine::ui

class LineItem : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "LineItem"; }
  bool WantsUpdate() const override { return false; }

  engine::Vector3 startPosition, endPosition;
  engine::Color color;
  engine::Ref<engine::ui::TextureWidget> line;
  engine::Ref<engine::ui::TweenAlpha> lineTweenAlpha;

  // Turns the object by the angle of endPos - startPos and gives the line that colour, the
  // width |d| / worldScale (rounded down) and the depth. A world scale of 0 or less is refused.
  bool DrawLine(engine::Vector3 startPos, engine::Vector3 endPos, engine::Color lineColor, float worldScale, int depth);
  // Plays the alpha tween from its start, when there is one.
  void BeginTweenAlpha();
};
