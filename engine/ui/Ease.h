// Ease curves by name for the path and rotation motions (MotionTween.h): a curve maps the linear
// progress t (0..1) to the eased progress, 0 at 0 and 1 at 1 (back and elastic curves overshoot
// in between). Names, matched without regard to case: "linear", and for each family quad, cubic,
// quart, quint, sine, expo, circ, back, bounce, elastic the three forms "easeIn<Family>",
// "easeOut<Family>", "easeInOut<Family>" (e.g. "easeOutBack").
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

using EaseFunction = float (*)(float);

// The curve of that name; none for a name it does not know (the empty name included).
std::optional<EaseFunction> EaseByName(std::string_view name);
// Every name EaseByName knows, "linear" first.
std::vector<std::string> EaseNames();
// The bounce family's outward curve (also the toolkit tweens' bounce methods).
float BounceOut(float t);

}  // namespace engine::ui
