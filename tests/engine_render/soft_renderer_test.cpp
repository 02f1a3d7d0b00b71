// The software renderer on hand-made quads: render-queue order, draw-call counting by texture
// and clip run, texture sampling, clip regions in turned frames and the soft device's frames.
#include <gtest/gtest.h>

#include <cmath>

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
  ClipRegion clip;
  clip.x1 = clip.y1 = 4;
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

// A square of 20 x 20 centred at (cx, cy) on screen, turned by `degrees`, in its own plane whose
// origin is the square's centre: x, y -10..10.
ClipRegion TurnedSquare(float cx, float cy, float degrees, float soft = 0) {
  const float a = degrees * 3.14159265f / 180;
  return ClipRegion::InPlane({cx, cy}, {std::cos(a), std::sin(a)}, {-std::sin(a), std::cos(a)}, -10, -10, 10, 10, soft,
                             soft);
}

// How far (pixels) the pixel centre (x, y) (screen, from the bottom) lies inside the turned square
// (negative: outside).
float Inside(float cx, float cy, float degrees, float x, float y) {
  const float a = degrees * 3.14159265f / 180, dx = x - cx, dy = y - cy;
  const float u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
  return std::min(10 - std::fabs(u), 10 - std::fabs(v));
}

TEST(SoftRenderer, ATurnedClipRegionClipsRectanglesAndTrianglesByItsOwnSides) {
  for (float degrees : {30.0f, 45.0f, -60.0f}) {
    for (bool triangles : {false, true}) {
      engine::render::SoftRenderer r;
      r.Resize(40, 40);
      r.Clear({0, 0, 0, 255});
      DrawQuad q = Solid(0, 0, 40, 40, {1, 1, 1});
      if (triangles) {  // the same cover as two triangles
        q.rects.clear();
        engine::render::DrawTriangle a, b;
        a.color = b.color = {1, 1, 1};
        a.p = {engine::Vector2{0, 0}, engine::Vector2{0, 40}, engine::Vector2{40, 40}};
        b.p = {engine::Vector2{0, 0}, engine::Vector2{40, 40}, engine::Vector2{40, 0}};
        q.triangles = {a, b};
      }
      q.clips.push_back(TurnedSquare(20.3f, 19.6f, degrees));
      r.Paint({q});
      int painted = 0, wrong = 0;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
          float d = Inside(20.3f, 19.6f, degrees, static_cast<float>(x) + 0.5f, 40 - (static_cast<float>(y) + 0.5f));
          bool lit = r.GetPixel(x, y).r == 255;
          painted += lit;
          if (std::fabs(d) > 0.01f && lit != (d > 0)) ++wrong;
        }
      EXPECT_EQ(wrong, 0) << degrees << (triangles ? " triangles" : " rectangle");
      EXPECT_NEAR(painted, 400, 12) << "the square's area";
    }
  }
}

TEST(SoftRenderer, ATurnedRegionsSoftEdgeRampsAlongItsSideAndNestedRegionsMultiply) {
  engine::render::SoftRenderer r;
  r.Resize(60, 60);
  auto paint = [&](std::vector<ClipRegion> clips) {
    r.Clear({0, 0, 0, 255});
    DrawQuad q = Solid(0, 0, 60, 60, {1, 1, 1});
    q.clips = std::move(clips);
    r.Paint({q});
  };
  // Turned 30 degrees about (30, 30) with an 8-pixel soft edge: along the square's own x axis at
  // 2, 4 and 6 pixels in from its edge, on two lines across it, the alpha is 2/8, 4/8, 6/8.
  const float a = 30 * 3.14159265f / 180;
  auto pixelAt = [&](float u, float v) {  // the square's point (u, v) as a pixel (rows from the top)
    float x = 30 + u * std::cos(a) - v * std::sin(a), y = 30 + u * std::sin(a) + v * std::cos(a);
    return r.GetPixel(static_cast<int>(x), static_cast<int>(60 - y));
  };
  paint({TurnedSquare(30, 30, 30, 8)});
  for (float v : {-1.5f, 1.5f})
    for (float in : {2.0f, 4.0f, 6.0f})
      EXPECT_NEAR(pixelAt(10 - in, v).r, 255 * in / 8, 24) << in << " in from the side, across at " << v;
  EXPECT_EQ(pixelAt(0, 0).r, 255) << "the middle, past the ramps";
  EXPECT_EQ(pixelAt(11, 0).r, 0) << "outside the side";

  // Nested: an aligned region x 0..30 (hard) over the turned one (hard): only their intersection.
  ClipRegion left;
  left.x1 = 30, left.y1 = 60;
  paint({left, TurnedSquare(30, 30, 30)});
  EXPECT_EQ(pixelAt(-5, 0).r, 255) << "inside both";
  EXPECT_EQ(pixelAt(5, 0).r, 0) << "inside the turned region, right of the aligned one";
  EXPECT_EQ(r.GetPixel(10, 30).r, 0) << "inside the aligned region, beside the turned one";
}

TEST(SoftRenderer, ARegionInAFlatPlaneShowsNothing) {
  ClipRegion flat = ClipRegion::InPlane({5, 5}, {1, 0}, {2, 0}, -100, -100, 100, 100, 0, 0);
  engine::render::SoftRenderer r;
  r.Resize(10, 10);
  r.Clear({0, 0, 0, 255});
  DrawQuad q = Solid(0, 0, 10, 10, {1, 1, 1});
  q.clips.push_back(flat);
  r.Paint({q});
  for (int i = 0; i < 10; ++i) EXPECT_EQ(r.GetPixel(i, i).r, 0) << i;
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
