// Clipping panels painted by the software renderer: a turned panel clips by its own rectangle
// (not by its box on screen) with soft edges along its own sides, nested with upright ones, and an
// upright panel paints exactly the pixels it always has.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "engine/ui/Panel.h"
#include "tests/engine_render/PaintTest.h"

namespace {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;

// FNV-1a over the framebuffer: a fingerprint of every pixel.
uint64_t Fingerprint(const std::vector<uint32_t>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : pixels)
    for (int i = 0; i < 4; ++i) {
      h ^= (p >> (8 * i)) & 0xFFu;
      h *= 1099511628211ull;
    }
  return h;
}

// A clip rectangle (centre, size in its panel's space) of a panel at `pos` turned by `degrees`.
struct Region {
  float cx, cy, w, h;
  Vector2 pos;
  float degrees;
  // How far (units) the root point p lies inside the rectangle (negative: outside).
  float Inside(Vector2 p) const {
    const float a = degrees * 3.14159265f / 180, dx = p.x - pos.x, dy = p.y - pos.y;
    const float u = dx * std::cos(a) + dy * std::sin(a) - cx, v = -dx * std::sin(a) + dy * std::cos(a) - cy;
    return std::min(w / 2 - std::fabs(u), h / 2 - std::fabs(v));
  }
};

class TurnedClip : public painttest::PaintTest {
 protected:
  engine::ui::Panel* ClipPanel(engine::GameObject* parent, const Region& r, Vector2 softness = {}) {
    return ClipPanel(parent, {r.cx, r.cy, r.w, r.h}, softness, {r.pos.x, r.pos.y, 0}, r.degrees);
  }
  // The root point at the centre of pixel (x, y) (rows from the top).
  static Vector2 Centre(int x, int y) {
    return {static_cast<float>(x) + 0.5f - kW / 2.0f, kH / 2.0f - (static_cast<float>(y) + 0.5f)};
  }
  // Every pixel more than half a unit from an edge is lit (red above 200) exactly when it lies
  // inside all the regions; returns the pixels that are not.
  int Misplaced(std::initializer_list<Region> regions) const {
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        float d = 1e9f;
        for (const Region& r : regions) d = std::min(d, r.Inside(Centre(x, y)));
        if (std::fabs(d) < 0.5f) continue;
        if ((target.GetPixel(x, y).r > 200) != (d > 0)) ++wrong;
      }
    return wrong;
  }

  engine::ui::Panel* ClipPanel(engine::GameObject* parent, engine::Vector4 region, Vector2 softness, Vector3 pos = {},
                               float degrees = 0) {
    auto* go = engine::GameObject::Create("Clip", parent->transform());
    go->transform()->set_localPosition(pos);
    go->transform()->set_localEulerAngles({0, 0, degrees});
    auto* panel = go->AddComponent<engine::ui::Panel>();
    panel->clipping = engine::ui::Clipping::SoftClip;
    panel->set_baseClipRegion(region);
    panel->clipSoftness = softness;
    return panel;
  }
};

// Upright panels in every shape the renderer meets: soft and hard edges at fractional places,
// nested, scaled and mirrored, over tinted sliced art (the per-pixel path), untinted opaque art
// (the store-only path), plain colour and a radial fill (triangles). The fingerprint is the
// picture these panels painted before clip regions had frames of their own.
TEST_F(TurnedClip, AnUprightPanelPaintsExactlyThePixelsItAlwaysHas) {
  auto art = MakeTexture(16, 16, [](int x, int y) {
    return Color32{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(255 - y * 12), static_cast<uint8_t>(40 + x * y),
                   static_cast<uint8_t>(x < 3 || y < 3 ? 120 + x * 10 : 255)};
  });
  auto opaque = MakeTexture(8, 8, [](int x, int y) {
    return Color32{static_cast<uint8_t>(200 - x * 20), static_cast<uint8_t>(60 + y * 20), 90, 255};
  });
  auto* a = ClipPanel(root, {10.3f, -4.7f, 101.5f, 77.25f}, {9, 5}, {-40.25f, 10.5f, 0});
  auto* sliced = AddSprite(a->gameObject(), MakeAtlas(art, 4), 150, 120, 1, {3.5f, -2.25f, 0});
  sliced->type = engine::ui::SpriteType::Sliced;
  sliced->set_color({0.8f, 0.6f, 1, 0.9f});
  auto* b = ClipPanel(a->gameObject(), {30, 0, 60.5f, 40}, {0, 6}, {5, 3, 0});
  auto* fill = AddSprite(b->gameObject(), MakeAtlas(art), 70, 70, 2, {28, 4, 0});
  fill->type = engine::ui::SpriteType::Filled;
  fill->fillDirection = engine::ui::FillDirection::Radial360;
  fill->set_fillAmount(0.7f);
  AddSprite(b->gameObject(), MakeAtlas(opaque), 44, 30, 3, {40, -8, 0});
  auto* c = ClipPanel(root, {0, 0, 60, 50}, {0, 0}, {55.5f, -30, 0});
  c->transform()->set_localScale({-1.5f, 0.75f, 1});
  AddSprite(c->gameObject(), MakeAtlas(opaque), 80, 80, 1);
  AddSprite(c->gameObject(), MakeAtlas(nullptr), 30, 90, 2, {10, 0, 0})->set_color({0.2f, 0.9f, 0.4f, 0.5f});
  auto* d = ClipPanel(root, {0, 0, 40, 40}, {12, 12}, {-70, -50, 0});
  AddSprite(d->gameObject(), MakeAtlas(opaque), 60, 60, 1);
  Frame();
  Paint();
  EXPECT_EQ(Fingerprint(target.pixels()), 5877609761598627843u) << "the upright panels' picture changed";
}

class TurnedClipAt : public TurnedClip, public ::testing::WithParamInterface<float> {};

TEST_P(TurnedClipAt, ATurnedPanelShowsItsRectangleAndNotTheRestOfItsBoxOnScreen) {
  const Region region{10, 0, 100, 60, {5, -3}, GetParam()};
  auto* panel = ClipPanel(root, region);
  AddSprite(panel->gameObject(), MakeAtlas(nullptr), 300, 300);  // turned with it, over the whole screen
  Frame();
  Paint();
  EXPECT_EQ(Misplaced({region}), 0);
  // The rectangle's box on screen, and what of it lies outside the rectangle: none of it lit.
  const float a = GetParam() * 3.14159265f / 180;
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (Vector2 c : {Vector2{-40, -30}, Vector2{-40, 30}, Vector2{60, 30}, Vector2{60, -30}}) {
    Vector2 p{5 + c.x * std::cos(a) - c.y * std::sin(a), -3 + c.x * std::sin(a) + c.y * std::cos(a)};
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  int boxOnly = 0, lit = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Vector2 p = Centre(x, y);
      if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1 || region.Inside(p) > -0.5f) continue;
      ++boxOnly;
      lit += target.GetPixel(x, y).r != 0;
    }
  EXPECT_GT(boxOnly, 1500) << "the box's corners outside the rectangle";
  EXPECT_EQ(lit, 0) << "of them painted";
}

INSTANTIATE_TEST_SUITE_P(Panels, TurnedClipAt, ::testing::Values(30.0f, 45.0f, -120.0f),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(TurnedClip, ATurnedPanelsSoftEdgeRampsAlongItsSide) {
  // Turned 30 degrees, 20 units of softness: along the panel's own x axis at 5, 10 and 15 units
  // in from its right side the alpha is a quarter, a half and three quarters, the same on lines
  // across the panel 30 units apart (away from the top and bottom edges' own ramps).
  auto* panel = ClipPanel(root, Region{0, 0, 120, 100, {0, 0}, 30}, {20, 20});
  AddSprite(panel->gameObject(), MakeAtlas(nullptr), 300, 300);
  Frame();
  Paint();
  const float a = 30 * 3.14159265f / 180;
  auto at = [&](float u, float v) { return At(u * std::cos(a) - v * std::sin(a), u * std::sin(a) + v * std::cos(a)); };
  for (float v : {-15.0f, 15.0f})
    for (float in : {5.0f, 10.0f, 15.0f})
      EXPECT_NEAR(at(60 - in, v).r, 255 * in / 20, 14) << in << " units in, across at " << v;
  EXPECT_EQ(at(0, 0).r, 255) << "past the ramps";
  EXPECT_TRUE(IsBlack(at(62, 0))) << "outside the side";
  EXPECT_LT(at(55, 45).r, at(55, 0).r) << "the ramps of two sides multiply in a corner";
}

TEST_F(TurnedClip, NestedTurnedAndUprightPanelsShowTheirIntersection) {
  // An upright panel (x -70..30) over a panel turned 45 degrees: what is in both.
  const Region upright{-20, 0, 100, 150, {0, 0}, 0}, turned{0, 0, 90, 90, {10, 5}, 45};
  auto* outer = ClipPanel(root, upright);
  auto* inner = ClipPanel(outer->gameObject(), turned);
  AddSprite(inner->gameObject(), MakeAtlas(nullptr), 300, 300);
  Frame();
  Paint();
  EXPECT_EQ(Misplaced({upright, turned}), 0) << "upright over turned";

  // A turned panel over an upright one (its child turned back): again the intersection.
  engine::DestroyImmediate(outer->gameObject());
  auto* t = ClipPanel(root, turned);
  auto* u = ClipPanel(t->gameObject(), {-20, 0, 100, 60}, {}, {}, -45);  // upright on screen, centred on (10, 5)
  AddSprite(u->gameObject(), MakeAtlas(nullptr), 300, 300);
  Frame();
  Paint();
  EXPECT_EQ(Misplaced({turned, Region{-20, 0, 100, 60, {10, 5}, 0}}), 0) << "turned over upright";
}
}  // namespace
