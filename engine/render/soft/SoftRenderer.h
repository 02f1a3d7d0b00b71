// The software renderer: paints render-device quads (their rectangles and triangles, sampled from
// their textures, clipped by their clip regions) into an RGBA framebuffer in the CPU's memory.
//
// Rules: a pixel is covered when its centre lies inside the shape (no edge anti-aliasing; the
// glyphs and textures carry their own). Sampling is nearest. Colours are straight (not
// premultiplied); blending is "source over". The clip regions' soft edges multiply the alpha by
// min(1, distance to the edge / softness) along each of the region's axes (x and y of the screen
// for an aligned one, its own sides for a turned one; turned regions cost more per pixel). Quads paint in order of their
// render queue, keeping the given order within a queue; consecutive quads with one texture and
// one set of clip regions count as one draw call.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/media/Texture2D.h"
#include "engine/render/RenderDevice.h"

namespace engine::render {

class SoftRenderer {
 public:
  // Sets the framebuffer's size (a new size starts transparent black).
  void Resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  void Clear(Color32 color);
  // Paints the quads over what is there; returns the counts.
  FrameStats Paint(const std::vector<DrawQuad>& quads);
  void PaintRect(const DrawRect& r, const Texture2D* texture, bool alphaTexture, const std::vector<ClipRegion>& clips);
  void PaintTriangle(const DrawTriangle& t, const Texture2D* texture, bool alphaTexture,
                     const std::vector<ClipRegion>& clips);

  // Pixels as R, G, B, A bytes, rows from the top.
  const std::vector<uint32_t>& pixels() const { return pixels_; }
  Color32 GetPixel(int x, int y) const;  // (0, 0): top-left; outside: transparent black
  std::shared_ptr<Texture2D> ToTexture() const;

 private:
  // The pixel span [x0, x1) x [y0, y1) (rows from the top) where the clip regions let anything
  // through (a turned region: its box on screen), with the aligned regions' soft-edge factors per
  // column and per row (0..256); false when empty. Notes the turned regions for TurnedRow.
  bool ClipSpan(const std::vector<ClipRegion>& clips, int& x0, int& y0, int& x1, int& y1);
  // Row y of the span: narrows [x0, x1) to the pixels inside every turned region and points
  // factors at the columns' factors for the row (with the turned regions' soft edges multiplied
  // in where the row crosses their ramps; flat: it crosses none); false when nothing shows.
  bool TurnedRow(int y, int& x0, int& x1, const int*& factors, bool& flat);

  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
  std::vector<int> colFactor_, rowFactor_;  // soft-edge factors over the whole framebuffer
  std::vector<int> texX_;                   // per column of a rectangle: the texel column
  std::vector<const ClipRegion*> turned_;   // the span's turned clip regions
  bool turnedSoft_ = false;                 // one of them has a soft edge
  std::vector<int> pixFactor_;              // per column of a row: the factors with theirs
};

}  // namespace engine::render
