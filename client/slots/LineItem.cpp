/*
 * Lays a line widget between two points by turning the object, sizing the widget and setting its
 * colour and depth, and restarts its alpha tween on request.
 */
#include "client/slots/LineItem.h"

#include <cmath>

#include "client/base/Logger.h"
#include "engine/core/Transform.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/TweenAlpha.h"

bool LineItem::DrawLine(engine::Vector3 startPos, engine::Vector3 endPos, engine::Color lineColor, float worldScale,
                        int depth) {
  // Written as a negation so that NaN is refused too; the stored points and colour then stay as
  // they were.
  if (!(worldScale > 0)) {
    Logger::Error("(LineItem.DrawLine) the world scale must be above 0");
    return false;
  }
  startPosition = startPos;
  endPosition = endPos;
  color = lineColor;
  engine::Vector3 d = endPos - startPos;
  float a = engine::Vector3::Angle({1, 0, 0}, d);
  // The angle carries no sign, so d.y supplies it: d = (0, -5, 0) gives 90 and is turned to -90.
  transform()->set_localEulerAngles({0, 0, d.y > 0 ? a : -a});
  if (engine::ui::TextureWidget* w = line.get()) {
    w->set_color(lineColor);
    // For d = (300, 400, 0) and a world scale of 2 the width is 500 / 2 = 250.
    double width = std::floor(static_cast<double>(d.Magnitude()) / worldScale);
    // Capped before the cast, because converting a double beyond int's range is undefined.
    w->set_width(width > 1e9 ? 1000000000 : static_cast<int>(width));
    w->set_depth(depth);
  }
  return true;
}

void LineItem::BeginTweenAlpha() {
  engine::ui::TweenAlpha* t = lineTweenAlpha.get();
  if (!t) return;
  t->set_enabled(true);
  t->ResetToBeginning();
  t->PlayForward();
}
