/*
 * Evaluates curves at one time each and compares the results with values worked out by hand,
 * covering the inside of a segment, both ends and unusual input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/AnimationCurve.h"

using namespace engine;

namespace {

TEST(AnimationCurve, EvaluatesHermiteSegmentsAndHoldsTheEnds) {
  struct Case {
    const char* what;
    AnimationCurve curve;
    float t, expected;
  };
  // With flat tangents the value is 3t^2 - 2t^3, so 0.25 gives 0.1875 - 0.03125 = 0.15625. With
  // three keys, 1.5 lies halfway through the second segment.
  const Case cases[] = {
      {"linear keys give f(t) = t", AnimationCurve::Linear(), 0.25f, 0.25f},
      {"linear keys, late point", AnimationCurve::Linear(), 0.9f, 0.9f},
      {"before the first key", AnimationCurve::Linear(), -3.0f, 0.0f},
      {"after the last key", AnimationCurve::Linear(), 7.0f, 1.0f},
      {"flat tangents ease in and out", AnimationCurve({{0, 0, 0, 0}, {1, 1, 0, 0}}), 0.25f, 0.15625f},
      {"a segment that does not start at 0", AnimationCurve::Line(2, 10, 4, 20), 3.0f, 15.0f},
      {"keys given out of order are sorted", AnimationCurve({{1, 1, 1, 0}, {0, 0, 0, 1}}), 0.5f, 0.5f},
      {"three keys use the segment around t",
       AnimationCurve({{0, 0, 0, 1}, {1, 1, 1, -1}, {2, 0, -1, 0}}), 1.5f, 0.5f},
      {"an empty curve is 0", AnimationCurve(), 0.5f, 0.0f},
      {"a time that is not a number holds the start", AnimationCurve::Line(0, 3, 1, 4), std::nanf(""), 3.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f) << c.what;
}

}  // namespace
