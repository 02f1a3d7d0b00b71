// Clipping panels painted by the software renderer: a turned panel clips by its own rectangle
// (not by its box on screen) with soft edges along its own sides, nested with upright ones, and an
// upright panel paints exactly the pixels it always has.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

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

class TurnedClip : public painttest::PaintTest {
 protected:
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

}  // namespace
