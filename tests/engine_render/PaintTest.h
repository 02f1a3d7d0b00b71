// Fixture of the painting tests: a UI root on a small 200 x 160 screen (one unit = one pixel, the
// root's origin at the screen's centre), the UI's draw list turned into quads and painted by the
// software renderer onto black, and probes of the painted pixels by root units.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/media/Texture2D.h"
#include "engine/render/soft/SoftRenderer.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/DrawListQuads.h"
#include "engine/ui/Sprite.h"
#include "tests/engine_ui/UiTest.h"

namespace painttest {

class PaintTest : public uitest::UiTest {
 protected:
  static constexpr int kW = 200, kH = 160;

  void SetUp() override {
    UiTest::SetUp();
    engine::Screen::width = kW;
    engine::Screen::height = kH;
    MakeRoot();
    root->GetComponent<engine::ui::Root>()->minimumHeight = kH;  // one unit = one pixel on this small screen
    Frame();  // the root takes its scale
  }

  // Paints the current UI; returns the renderer's counts.
  engine::render::FrameStats Paint() {
    quads.clear();
    engine::ui::AppendDrawQuads(engine::ui::BuildDrawList(), quads);
    target.Resize(kW, kH);
    target.Clear({0, 0, 0, 255});
    return target.Paint(quads);
  }
  // The pixel whose centre is nearest the root point (x, y).
  engine::Color32 At(float x, float y) const {
    return target.GetPixel(static_cast<int>(kW / 2 + x), static_cast<int>(kH / 2 - y));
  }
  static bool IsBlack(engine::Color32 c) { return c.r == 0 && c.g == 0 && c.b == 0; }

  // An atlas over a texture (none: an atlas without pixels, 64 x 64), with one sprite "s"
  // covering the whole texture and the given borders.
  engine::ui::Atlas* MakeAtlas(std::shared_ptr<engine::Texture2D> tex, int border = 0) {
    auto* go = engine::GameObject::Create("Atlas");
    auto* atlas = go->AddComponent<engine::ui::Atlas>();
    atlas->textureWidth = atlas->textureHeight = 64;
    atlas->texture = tex;
    int w = tex ? tex->width() : 64, h = tex ? tex->height() : 64;
    atlas->spriteList.push_back({"s", 0, 0, w, h, border, border, border, border});
    return atlas;
  }
  engine::ui::Sprite* AddSprite(engine::GameObject* parent, engine::ui::Atlas* atlas, int w, int h, int depth = 0,
                                engine::Vector3 pos = {}) {
    auto* s = Add<engine::ui::Sprite>("Sprite", parent, w, h, depth, pos);
    s->atlas = engine::Ref<engine::ui::Atlas>(atlas);
    s->set_spriteName("s");
    return s;
  }
  // A texture whose pixel (x, y) is f(x, y).
  template <class F>
  static std::shared_ptr<engine::Texture2D> MakeTexture(int w, int h, F f) {
    auto t = std::make_shared<engine::Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) t->SetPixel(x, y, f(x, y));
    return t;
  }

  std::vector<engine::render::DrawQuad> quads;
  engine::render::SoftRenderer target;
};

}  // namespace painttest
