// The software renderer on hand-made quads: render-queue order, draw-call counting by texture
// and clip run, texture sampling and the soft device's frames.
#include <gtest/gtest.h>

#include "engine/render/soft/SoftRenderDevice.h"
#include "engine/render/soft/SoftRenderer.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::render::ClipRegion;
using engine::render::DrawQuad;
using engine::render::DrawRect;

DrawQuad Solid(float x0, float y0, float x1, float y1, Color c, int queue = 3000) {
  DrawQuad q;
  q.renderQueue = queue;
  DrawRect r;
  r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
  r.top = r.bottom = c;
  q.rects.push_back(r);
  return q;
}

TEST(SoftRenderer, PaintsByRenderQueueKeepingTheListOrderWithinAQueue) {
  engine::render::SoftRenderer r;
  r.Resize(10, 10);
  r.Clear({0, 0, 0, 255});
  std::vector<DrawQuad> quads{Solid(0, 0, 10, 10, {1, 0, 0}, 3001), Solid(0, 0, 10, 10, {0, 1, 0}, 3000),
                              Solid(0, 0, 10, 10, {0, 0, 1}, 3000)};
  r.Paint(quads);
  EXPECT_EQ(r.GetPixel(5, 5), (Color32{255, 0, 0, 255})) << "the later queue paints last";
  quads[0].renderQueue = 3000;
  r.Paint(quads);
  EXPECT_EQ(r.GetPixel(5, 5), (Color32{0, 0, 255, 255})) << "one queue: the list's order";
}

TEST(SoftRenderer, CountsOneDrawCallPerRunOfTextureAndClip) {
  engine::render::SoftRenderer r;
  r.Resize(8, 8);
  auto texA = std::make_shared<engine::Texture2D>(2, 2), texB = std::make_shared<engine::Texture2D>(2, 2);
  ClipRegion clip{0, 0, 4, 4, 0, 0};
  std::vector<DrawQuad> quads;
  auto add = [&](std::shared_ptr<engine::Texture2D> t, bool clipped) {
    DrawQuad q = Solid(0, 0, 8, 8, {1, 1, 1});
    q.texture = t;
    if (clipped) q.clips.push_back(clip);
    quads.push_back(q);
  };
  add(texA, false);
  add(texA, false);
  add(texA, true);   // a new clip run
  add(texB, true);   // a new texture
  add(texB, true);
  add(texA, false);  // back again: a new run
  quads.push_back(DrawQuad{});  // nothing to paint: no call
  EXPECT_EQ(r.Paint(quads).drawCalls, 4);
  EXPECT_EQ(r.Paint(quads).quads, 6);
}

TEST(SoftRenderer, SamplesTheTextureNearestAndMirrorsReversedCoordinates) {
  engine::render::SoftRenderer r;
  r.Resize(4, 2);
  r.Clear({0, 0, 0, 255});
  auto tex = std::make_shared<engine::Texture2D>(2, 1);
  tex->SetPixel(0, 0, {255, 0, 0, 255});
  tex->SetPixel(1, 0, {0, 0, 255, 255});
  DrawQuad q = Solid(0, 0, 4, 2, {1, 1, 1});
  q.texture = tex;
  r.Paint({q});
  EXPECT_EQ(r.GetPixel(1, 0), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(r.GetPixel(2, 1), (Color32{0, 0, 255, 255}));
  q.rects[0].u0 = 1;
  q.rects[0].u1 = 0;
  q.rects[0].top = q.rects[0].bottom = Color{1, 1, 1, 0.5f};
  r.Clear({0, 0, 0, 255});
  r.Paint({q});
  EXPECT_NEAR(r.GetPixel(0, 0).b, 128, 1) << "mirrored, tinted half transparent";
  EXPECT_EQ(r.GetPixel(0, 0).r, 0);
}

TEST(SoftRenderDevice, KeepsTheLastFinishedFrameAndRefusesABadSize) {
  engine::render::SoftRenderDevice d;
  std::string error;
  EXPECT_FALSE(d.Open({0, 10, "", true}, &error));
  EXPECT_NE(error.find("0x10"), std::string::npos);
  ASSERT_TRUE(d.Open({6, 4, "", true}));
  EXPECT_EQ(d.ReadPixels()->width(), 0) << "nothing finished yet";
  d.BeginFrame();
  d.Submit({Solid(0, 0, 3, 4, {1, 1, 1})});
  d.EndFrame();
  auto shot = d.ReadPixels();
  ASSERT_EQ(shot->width(), 6);
  EXPECT_EQ(shot->GetPixel(1, 1), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(shot->GetPixel(4, 1), engine::render::SoftRenderDevice::kClearColor);
  EXPECT_EQ(d.frameStats().drawCalls, 1);
  d.Resize(3, 2);
  d.BeginFrame();
  d.EndFrame();
  EXPECT_EQ(d.ReadPixels()->width(), 3) << "a resize takes effect with the next frame";
}

}  // namespace
