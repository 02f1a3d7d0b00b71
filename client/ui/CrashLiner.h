// Draws a line chart through the line renderer on its object: points are (x, y, -1), the line
// 0.2 wide, set on the renderer whenever the list changes.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/LineRenderer.h"

class CrashLiner : public engine::Behaviour {
 public:
  static constexpr int kGeneratedPoints = 20;
  std::string TypeName() const override { return "CrashLiner"; }
  bool WantsUpdate() const override { return false; }

  engine::Ref<engine::LineRenderer> lineRenderer;  // the object's when not set
  std::vector<engine::Vector3> resultList;

  void Awake() override;
  // Appends (x, y, -1) unless it equals the last point.
  void AddListPoint(float x, float y);
  void ClearLinerData();
  void ReRenderLiner();
  // Nothing when the x values are equal; else the list becomes 20 points sPoint + k × (|dx|, |dy|) / 20.
  void GenerateListPoint(engine::Vector3 sPoint, engine::Vector3 ePoint);
};
