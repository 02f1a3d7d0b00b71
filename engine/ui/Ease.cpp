/*
 * Builds the ease-out and ease-in-out forms of each curve family from its ease-in curve when the
 * program is compiled, then finds curves by name. The out form is the in curve turned about its
 * middle, and the in-out form joins half-size copies of both. EaseByName and EaseNames walk the
 * same family table, so a row added there appears in both.
 */
#include "engine/ui/Ease.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace engine::ui {

namespace {

constexpr float kEasePi = 3.14159265358979f;

float EaseLinear(float t) { return t; }
float InQuad(float t) { return t * t; }
float InCubic(float t) { return t * t * t; }
float InQuart(float t) { return t * t * t * t; }
float InQuint(float t) { return t * t * t * t * t; }
float InSine(float t) { return 1 - std::cos(t * kEasePi / 2); }
// Without the test, t = 0 would give 2^-10, about 0.001, and the motion would start with a small
// jump.
float InExpo(float t) { return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1)); }
float InCirc(float t) { return 1 - std::sqrt(std::max(0.0f, 1 - t * t)); }
float InBack(float t) {
  constexpr float s = 1.70158f;
  // The bracket is negative for small t, which pulls the curve below 0 first: t = 0.5 gives about
  // -0.088.
  return t * t * ((s + 1) * t - s);
}
// Out applied to this reverses it a second time, so easeOutBounce gives BounceOut itself, up to
// rounding.
float InBounce(float t) { return 1 - BounceOut(1 - t); }
float InElastic(float t) {
  if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
  // The shift 1.075 is 1 plus a quarter of the 0.3 period, so the sine reaches -1 at t = 1 and the
  // curve ends on 1.
  return -std::pow(2.0f, 10 * (t - 1)) * std::sin((t - 1.075f) * (2 * kEasePi) / 0.3f);
}

// The out and in-out forms of an in curve.
template <EaseFunction In>
float Out(float t) {
  return 1 - In(1 - t);
}
template <EaseFunction In>
float InOut(float t) {
  // With InQuad, t = 0.25 gives 0.25 / 2 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875; both halves
  // meet at 0.5.
  return t < 0.5f ? In(2 * t) / 2 : 1 - In(2 - 2 * t) / 2;
}

struct Family {
  const char* name;
  EaseFunction in, out, inOut;
};

template <EaseFunction In>
constexpr Family Make(const char* name) {
  return {name, In, Out<In>, InOut<In>};
}

const Family kFamilies[] = {Make<InQuad>("Quad"),   Make<InCubic>("Cubic"), Make<InQuart>("Quart"),
                            Make<InQuint>("Quint"), Make<InSine>("Sine"),   Make<InExpo>("Expo"),
                            Make<InCirc>("Circ"),   Make<InBack>("Back"),   Make<InBounce>("Bounce"),
                            Make<InElastic>("Elastic")};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// Four parabolas of equal steepness, each shifted to its own lowest point (0, 0.75, 0.9375,
// 0.984375). The offsets make neighbours meet at 1: at t = 2 / 2.75 the second gives 0.25 + 0.75.
float BounceOut(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

std::optional<EaseFunction> EaseByName(std::string_view name) {
  if (SameLetters(name, "linear")) return EaseLinear;
  for (const Family& f : kFamilies) {
    std::string family = f.name;
    if (SameLetters(name, "easeIn" + family)) return f.in;
    if (SameLetters(name, "easeOut" + family)) return f.out;
    if (SameLetters(name, "easeInOut" + family)) return f.inOut;
  }
  return std::nullopt;
}

std::vector<std::string> EaseNames() {
  std::vector<std::string> names{"linear"};
  for (const Family& f : kFamilies)
    for (const char* form : {"easeIn", "easeOut", "easeInOut"}) names.push_back(std::string(form) + f.name);
  return names;
}

}  // namespace engine::ui
