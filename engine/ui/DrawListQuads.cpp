/*
 * Turns draw list entries into quads for a drawing backend: textured rectangles or triangles in
 * screen pixels plus the clip regions of the panels above. Each visible entry gets one quad; an
 * affine map from its widget's space to the screen is built first, then the kind of widget decides
 * the geometry. Sprites and textures are cut into local pieces with texture coordinates before
 * they are mapped, while labels place glyphs from the font atlas and are built again if that atlas
 * is replaced midway. Skeletons and lines do not come from the draw list: they are gathered from
 * the world's roots and sorted in by render queue.
 */
#include "engine/ui/DrawListQuads.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/media/Texture2D.h"
#include "engine/render/text/Fonts.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextureWidget.h"

namespace engine::ui {

namespace drawquads {

using render::DrawRect;
using render::DrawTriangle;

constexpr float kPi = 3.14159265358979f;
// The most tiles one image may be split into; above it the tiled image becomes a single stretched
// piece.
constexpr int kMaxTiles = 16384;

// Local (widget space) to screen pixels: the transform and the camera's view are affine, so
// three points fix the map and every other point costs two multiply-adds per axis.
struct ToScreen {
  // The screen position of the local origin, and the screen steps for one local unit along x and
  // along y. With o = (100, 50), ax = (2, 0) and ay = (0, 2), the local point (10, 5) lands at
  // (120, 60).
  Vector2 o, ax, ay;
  ToScreen(const Transform* t, const Camera* cam) {
    // Without a transform the local point counts as a world point, and without a camera the world
    // x and y count as pixels.
    auto full = [&](float x, float y) {
      Vector3 w = t ? t->TransformPoint(Vector3{x, y, 0}) : Vector3{x, y, 0};
      return cam ? cam->WorldToScreenPoint(w) : Vector2{w.x, w.y};
    };
    o = full(0, 0);
    ax = full(1, 0) - o;
    ay = full(0, 1) - o;
  }
  Vector2 operator()(float x, float y) const { return {o.x + ax.x * x + ay.x * y, o.y + ax.y * x + ay.y * y}; }
  // Turned on screen (not a multiple of a right angle away from upright): rectangles become
  // triangle pairs.
  bool rotated() const { return std::fabs(ax.y) > 1e-4f || std::fabs(ay.x) > 1e-4f; }
};

// The local rectangle x0..x1, y0..y1 with its texture corners as two screen triangles.
void AddTurned(render::DrawQuad& q, const ToScreen& map, float x0, float y0, float x1, float y1, float u0, float vTop,
               float u1, float vBottom, Color c) {
  // The names give the x end, then the y end. Both triangles share the diagonal p00 to p11, so
  // they cover the rectangle without a gap; y0 is the lower edge and takes vBottom.
  const Vector2 p00 = map(x0, y0), p01 = map(x0, y1), p11 = map(x1, y1), p10 = map(x1, y0);
  DrawTriangle a, b;
  a.color = b.color = c;
  a.p = {p00, p01, p11};
  a.uv = {Vector2{u0, vBottom}, Vector2{u0, vTop}, Vector2{u1, vTop}};
  b.p = {p00, p11, p10};
  b.uv = {Vector2{u0, vBottom}, Vector2{u1, vTop}, Vector2{u1, vBottom}};
  q.triangles.push_back(a);
  q.triangles.push_back(b);
}

// Falls back from the layer's camera to the first one listed, and to null when there is none. A
// missing object counts as layer 0.
const Camera* CameraFor(const GameObject* go) {
  if (Camera* c = Camera::FindCameraForLayer(go ? go->layer() : 0)) return c;
  auto all = Camera::list();
  return all.empty() ? nullptr : all.front();
}

// A piece of the image in local space: x0 < x1, y0 < y1 (y up); u at x0 / x1, v at y1 (top) / y0.
struct Piece {
  float x0, y0, x1, y1, u0, vTop, u1, vBottom;
};

// Where the image's texels are: the part of the texture (u left/right, v top/bottom) and its size
// in texels with its borders.
struct Source {
  // v grows downwards from the top of the texture while local y grows upwards, so vTop is normally
  // the smaller of the two.
  float u0 = 0, vTop = 0, u1 = 1, vBottom = 1;
  float texelsW = 0, texelsH = 0;
  float bl = 0, br = 0, bt = 0, bb = 0;  // borders in texels
  float texW = 1, texH = 1;               // the texture's size (for border UVs)
};

// In the drawing rectangle x, y, z, w are left, bottom, right and top; all the builders below read
// it this way.
void Simple(const Vector4& d, const Source& s, std::vector<Piece>& out) {
  out.push_back({d.x, d.y, d.z, d.w, s.u0, s.vTop, s.u1, s.vBottom});
}

// Four cut lines per axis give up to nine pieces. Corners keep one local unit per texel of border,
// and the middle row and column stretch to fill the rest.
void Sliced(const Vector4& d, const Source& s, bool fillCenter, std::vector<Piece>& out) {
  float w = d.z - d.x, h = d.w - d.y;
  float bl = s.bl, br = s.br, bt = s.bt, bb = s.bb;
  // Borders that do not fit shrink in proportion: a width of 30 with borders of 20 and 20 gives k
  // = 0.75, so 15 each and an empty middle. The texture coordinates below still use the full
  // borders, so the corners are squeezed rather than cut.
  if (bl + br > w && bl + br > 0) {
    float k = w / (bl + br);
    bl *= k;
    br *= k;
  }
  if (bt + bb > h && bt + bb > 0) {
    float k = h / (bt + bb);
    bt *= k;
    bb *= k;
  }
  const float xs[4] = {d.x, d.x + bl, d.z - br, d.z};
  const float ys[4] = {d.y, d.y + bb, d.w - bt, d.w};
  // When u runs from right to left, the borders must be measured in that direction too, or the
  // inner cuts would fall outside the image's part of the texture.
  const float du = (s.u1 - s.u0) >= 0 ? 1.0f : -1.0f;
  const float us[4] = {s.u0, s.u0 + du * s.bl / s.texW, s.u1 - du * s.br / s.texW, s.u1};
  // Local y rises with the index, so v falls: from vBottom = 0.5 with a lower border of 8 texels
  // in a texture 128 high, the next cut is at 0.4375.
  const float vs[4] = {s.vBottom, s.vBottom - s.bb / s.texH, s.vTop + s.bt / s.texH, s.vTop};  // by ys
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1 && !fillCenter) continue;
      // A missing border, or a middle used up by shrunken borders, leaves a column or row of no
      // size, which would add nothing visible.
      if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
      out.push_back({xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j + 1], us[i + 1], vs[j]});
    }
}

// Lays tiles of one local unit per texel from the lower left corner. The last column and row are
// cut, in position and in texture alike: a width of 100 with tiles of 40 gives 40, 40 and 20, the
// last showing the left half of the image.
void Tiled(const Vector4& d, const Source& s, std::vector<Piece>& out) {
  float tw = s.texelsW, th = s.texelsH;
  // The loops step by the tile size, so a size of zero would never finish.
  if (tw < 1 || th < 1) return Simple(d, s, out);
  float w = d.z - d.x, h = d.w - d.y;
  // A 1000 by 1000 area with 4 by 4 tiles would need 250 * 250 = 62500 pieces, which is over the
  // limit, so it is stretched instead.
  if (std::ceil(w / tw) * std::ceil(h / th) > kMaxTiles) return Simple(d, s, out);
  // The small margin keeps rounding in the repeated additions from producing a sliver of a tile at
  // the far edge.
  for (float y = d.y; y < d.w - 1e-4f; y += th) {
    float y1 = std::min(y + th, d.w);
    float fv = (y1 - y) / th;  // the tile's bottom part shows
    for (float x = d.x; x < d.z - 1e-4f; x += tw) {
      float x1 = std::min(x + tw, d.z);
      float fu = (x1 - x) / tw;
      out.push_back({x, y, x1, y1, s.u0, s.vBottom + (s.vTop - s.vBottom) * fv, s.u0 + (s.u1 - s.u0) * fu, s.vBottom});
    }
  }
}

// Cuts the rectangle and its texture range by the same fraction, so the image is revealed and not
// squeezed. The part kept starts at the left or bottom edge, or with invert at the right or top:
// for 0..200 and an amount of 0.25 that is 0..50 or 150..200. The amount must not exceed 1; the
// caller limits it.
void FilledLinear(const Vector4& d, const Source& s, bool vertical, bool invert, float amount, std::vector<Piece>& out) {
  Piece p{d.x, d.y, d.z, d.w, s.u0, s.vTop, s.u1, s.vBottom};
  if (!vertical) {
    float cut = (d.z - d.x) * amount;
    float ucut = (s.u1 - s.u0) * amount;
    if (!invert) {
      p.x1 = d.x + cut;
      p.u1 = s.u0 + ucut;
    } else {
      p.x0 = d.z - cut;
      p.u0 = s.u1 - ucut;
    }
  } else {
    float cut = (d.w - d.y) * amount;
    float vcut = (s.vTop - s.vBottom) * amount;
    if (!invert) {
      p.y1 = d.y + cut;
      p.vTop = s.vBottom + vcut;
    } else {
      p.y0 = d.w - cut;
      p.vBottom = s.vTop - vcut;
    }
  }
  out.push_back(p);
}

// The rectangle's part swept from `start` (degrees clockwise from up) by `sweep` degrees
// (negative: counter-clockwise) around o, as a fan of local-space triangles.
void FilledRadial(const Vector4& d, Vector2 o, float start, float sweep, std::vector<std::array<Vector2, 3>>& out) {
  // Sine for x and cosine for y make 0 degrees point up and 90 degrees point right.
  auto dir = [](float deg) {
    float r = deg * kPi / 180.0f;
    return Vector2{std::sin(r), std::cos(r)};
  };
  // Follows a ray from o to the rectangle's edge by taking the nearest of the sides it heads for.
  // o must lie inside or on the edge. The threshold of 1e-6 does more than avoid dividing by zero:
  // the cosine of 90 degrees comes out slightly off zero, and with o on the bottom edge that would
  // otherwise end the ray at once.
  auto hit = [&](Vector2 v) {
    float t = 1e30f;
    if (v.x > 1e-6f) t = std::min(t, (d.z - o.x) / v.x);
    if (v.x < -1e-6f) t = std::min(t, (d.x - o.x) / v.x);
    if (v.y > 1e-6f) t = std::min(t, (d.w - o.y) / v.y);
    if (v.y < -1e-6f) t = std::min(t, (d.y - o.y) / v.y);
    return Vector2{o.x + v.x * t, o.y + v.y * t};
  };
  std::vector<std::pair<float, Vector2>> along;  // (angle from start in the sweep's sense, point)
  const float mag = std::fabs(sweep), sense = sweep >= 0 ? 1.0f : -1.0f;
  const Vector2 corners[4] = {{d.x, d.y}, {d.x, d.w}, {d.z, d.w}, {d.z, d.y}};
  for (Vector2 c : corners) {
    Vector2 v = c - o;
    // A corner that coincides with o has no direction; this happens for the quarter fill, whose
    // centre is the lower left corner.
    if (std::fabs(v.x) < 1e-5f && std::fabs(v.y) < 1e-5f) continue;  // the origin itself
    float a = std::atan2(v.x, v.y) * 180.0f / kPi;
    // Measures the corner's angle along the sweep, with 720 added so that fmod gets a positive
    // number. With start = 90 and a counter-clockwise sweep, a corner at 45 degrees gives (45 -
    // 90) * -1 = 45.
    float rel = std::fmod((a - start) * sense + 720.0f, 360.0f);
    // Corners right at either end of the sweep are left out, because the end rays hit them anyway
    // and would make triangles of no area.
    if (rel > 1e-3f && rel < mag - 1e-3f) along.emplace_back(rel, c);
  }
  // The fan needs its outline in sweep order, and the corners were visited in a fixed order.
  std::sort(along.begin(), along.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<Vector2> poly;
  poly.push_back(hit(dir(start)));
  for (auto& [rel, c] : along) poly.push_back(c);
  poly.push_back(hit(dir(start + sweep)));
  // Neighbouring outline points form one triangle with o. A full circle from the centre starts and
  // ends at the top middle with four corners between, so six points give five triangles.
  for (size_t i = 0; i + 1 < poly.size(); ++i) out.push_back({o, poly[i], poly[i + 1]});
}

void AddPieces(render::DrawQuad& q, const std::vector<Piece>& pieces, const ToScreen& map, Color c) {
  for (const Piece& p : pieces) {
    if (map.rotated()) {
      AddTurned(q, map, p.x0, p.y0, p.x1, p.y1, p.u0, p.vTop, p.u1, p.vBottom, c);
      continue;
    }
    // Opposite corners are enough for an upright piece, but a mirroring map may swap them, hence
    // the minimum and maximum below.
    Vector2 a = map(p.x0, p.y0), b = map(p.x1, p.y1);
    DrawRect r;
    r.x0 = std::min(a.x, b.x);
    r.x1 = std::max(a.x, b.x);
    r.y0 = std::min(a.y, b.y);
    r.y1 = std::max(a.y, b.y);
    // A mirroring transform mirrors the texture with the shape.
    r.u0 = a.x <= b.x ? p.u0 : p.u1;
    r.u1 = a.x <= b.x ? p.u1 : p.u0;
    // v0 belongs to the upper screen edge y1 and v1 to the lower edge y0.
    r.v0 = a.y <= b.y ? p.vTop : p.vBottom;
    r.v1 = a.y <= b.y ? p.vBottom : p.vTop;
    r.top = r.bottom = c;
    q.rects.push_back(r);
  }
}

// Reflects finished pieces about the middle of the rectangle, so unequal borders, cut tiles and
// partial fills change sides along with the picture.
void MirrorPieces(std::vector<Piece>& pieces, const Vector4& d, Flip flip) {
  bool h = flip == Flip::Horizontally || flip == Flip::Both, v = flip == Flip::Vertically || flip == Flip::Both;
  for (Piece& p : pieces) {
    if (h) {
      // In a rectangle 0..100 a piece 0..30 moves to 70..100. The old right end becomes the new
      // left end, which keeps x0 below x1, and the swapped u values mirror the texture.
      float x0 = d.x + d.z - p.x1, x1 = d.x + d.z - p.x0;
      p.x0 = x0;
      p.x1 = x1;
      std::swap(p.u0, p.u1);
    }
    if (v) {
      float y0 = d.y + d.w - p.y1, y1 = d.y + d.w - p.y0;
      p.y0 = y0;
      p.y1 = y1;
      std::swap(p.vTop, p.vBottom);
    }
  }
}

// Radial fills are not made of rectangles, so they write triangles straight into the quad and
// return. The other types collect pieces, which are then flipped and mapped together.
void ImageGeometry(const BasicSprite& w, const Source& s, const ToScreen& map, Color c, render::DrawQuad& q) {
  const Vector4 d = w.drawingDimensions();
  std::vector<Piece> pieces;
  const float amount = w.fillAmount();
  if (w.type == SpriteType::Filled &&
      (w.fillDirection == FillDirection::Radial90 || w.fillDirection == FillDirection::Radial180 ||
       w.fillDirection == FillDirection::Radial360)) {
    if (amount <= 0.001f) return;
    Vector2 o;
    float start, range;
    switch (w.fillDirection) {
      // The centre of the sweep is the lower left corner for a quarter, the middle of the bottom
      // edge for a half, and the middle of the rectangle for a full circle.
      case FillDirection::Radial90: o = {d.x, d.y}, start = 0, range = 90; break;
      case FillDirection::Radial180: o = {(d.x + d.z) / 2, d.y}, start = -90, range = 180; break;
      default: o = {(d.x + d.z) / 2, (d.y + d.w) / 2}, start = 0, range = 360; break;
    }
    float sweep = range * std::min(amount, 1.0f);
    // Inverted fills start at the far end and run back: half of a quarter covers 90 down to 45
    // degrees instead of 0 to 45.
    if (w.invert) {
      start += range;
      sweep = -sweep;
    }
    std::vector<std::array<Vector2, 3>> tris;
    FilledRadial(d, o, start, sweep, tris);
    bool fh = w.flip == Flip::Horizontally || w.flip == Flip::Both, fv = w.flip == Flip::Vertically || w.flip == Flip::Both;
    // Kept above zero because both divide below.
    float dw = std::max(d.z - d.x, 1e-6f), dh = std::max(d.w - d.y, 1e-6f);
    for (auto& tri : tris) {
      DrawTriangle t;
      t.color = c;
      for (int i = 0; i < 3; ++i) {
        Vector2 p = tri[static_cast<size_t>(i)];
        // Texture coordinates are taken from the point before it is flipped; flipping the position
        // afterwards is what mirrors the image.
        float fx = (p.x - d.x) / dw, fy = (d.w - p.y) / dh;  // 0..1 from the left, from the top
        t.uv[static_cast<size_t>(i)] = {s.u0 + (s.u1 - s.u0) * fx, s.vTop + (s.vBottom - s.vTop) * fy};
        if (fh) p.x = d.x + d.z - p.x;
        if (fv) p.y = d.y + d.w - p.y;
        t.p[static_cast<size_t>(i)] = map(p.x, p.y);
      }
      q.triangles.push_back(t);
    }
    return;
  }
  switch (w.type) {
    case SpriteType::Sliced: Sliced(d, s, w.fillCenter, pieces); break;
    case SpriteType::Tiled: Tiled(d, s, pieces); break;
    case SpriteType::Filled:
      if (amount <= 0.001f) return;
      FilledLinear(d, s, w.fillDirection == FillDirection::Vertical, w.invert, std::min(amount, 1.0f), pieces);
      break;
    default: Simple(d, s, pieces); break;
  }
  MirrorPieces(pieces, d, w.flip);
  AddPieces(q, pieces, map, c);
}

// Fills the quad from the sprite's rectangle in the atlas. Without sprite data or an atlas the
// quad is left without geometry.
void SpriteQuad(const Sprite& sp, const ToScreen& map, Color c, render::DrawQuad& q) {
  const SpriteData* data = sp.GetAtlasSprite();
  const Atlas* atlas = sp.atlas.get();
  if (!data || !atlas) return;
  Source s;
  auto tex = std::dynamic_pointer_cast<Texture2D>(atlas->texture);
  // At least 1, since every texture coordinate is divided by them.
  float tw = static_cast<float>(std::max(atlas->width(), 1)), th = static_cast<float>(std::max(atlas->height(), 1));
  s.texW = tw;
  s.texH = th;
  // Atlas pixels become fractions, with y counted from the top: x = 64 and width = 32 in an atlas
  // 256 wide give 0.25 to 0.375.
  s.u0 = static_cast<float>(data->x) / tw;
  s.u1 = static_cast<float>(data->x + data->width) / tw;
  s.vTop = static_cast<float>(data->y) / th;
  s.vBottom = static_cast<float>(data->y + data->height) / th;
  s.texelsW = static_cast<float>(data->width);
  s.texelsH = static_cast<float>(data->height);
  s.bl = static_cast<float>(data->borderLeft);
  s.br = static_cast<float>(data->borderRight);
  s.bt = static_cast<float>(data->borderTop);
  s.bb = static_cast<float>(data->borderBottom);
  // The geometry is built even when there is no texture with pixels; only the quad's texture stays
  // unset.
  if (tex && tex->width() > 0 && tex->height() > 0) q.texture = tex;
  ImageGeometry(sp, s, map, c, q);
}

void TextureQuad(const TextureWidget& tw, const ToScreen& map, Color c, render::DrawQuad& q) {
  auto tex = std::dynamic_pointer_cast<Texture2D>(tw.mainTexture);
  if (!tw.mainTexture) return;
  Source s;
  s.u0 = tw.uvRect.x;
  s.u1 = tw.uvRect.x + tw.uvRect.width;
  // uvRect counts from the bottom but v counts from the top: y = 0 with a height of 0.25 becomes
  // vTop = 0.75 and vBottom = 1.
  s.vTop = 1 - (tw.uvRect.y + tw.uvRect.height);
  s.vBottom = 1 - tw.uvRect.y;
  s.texW = static_cast<float>(std::max(tw.mainTexture->width(), 1));
  s.texH = static_cast<float>(std::max(tw.mainTexture->height(), 1));
  // The natural size follows the part shown, so a tile has the size of that part and not of the
  // whole texture.
  s.texelsW = s.texW * tw.uvRect.width;
  s.texelsH = s.texH * tw.uvRect.height;
  if (tex && tex->width() > 0 && tex->height() > 0) q.texture = tex;
  ImageGeometry(tw, s, map, c, q);
}

// The processed text's characters with the colour each is printed in: the processed text keeps
// the plain text's characters in order, with line breaks put in and spaces at breaks dropped.
std::vector<std::pair<std::u32string, std::vector<Color>>> ColouredLines(const Label& l, Color base) {
  std::u32string plain;
  std::vector<Color> plainColors;
  for (const TextRun& r : l.runs()) {
    std::u32string t = DecodeUtf8(r.text);
    plain += t;
    // One colour per decoded character, not per byte, so both arrays share their indices.
    plainColors.insert(plainColors.end(), t.size(), r.color);
  }
  std::u32string processed = DecodeUtf8(l.processedText());
  std::vector<std::pair<std::u32string, std::vector<Color>>> lines(1);
  // The next unmatched plain character. For plain "ab cd" broken into "ab" and "cd", the break
  // leaves j at the space; the search for 'c' then skips that space and finds it at 3.
  size_t j = 0;
  for (char32_t c : processed) {
    if (c == U'\n') {
      // Only a line break that is in the plain text as well is consumed; one put in by wrapping
      // has no counterpart there.
      if (j < plain.size() && plain[j] == U'\n') ++j;
      lines.emplace_back();
      continue;
    }
    size_t k = j;
    while (k < plain.size() && plain[k] != c) ++k;
    Color col = base;
    // A character that is not found keeps the base colour and leaves j alone, so those after it
    // can still be matched.
    if (k < plain.size()) {
      col = plainColors[k];
      j = k + 1;
    }
    lines.back().first += c;
    lines.back().second.push_back(col);
  }
  return lines;
}

// Appends the label's glyphs; false when the font atlas was replaced on the way (the caller
// builds the label again, all from the new atlas).
bool LabelGlyphs(const Label& l, const ToScreen& map, float alphaScale, render::DrawQuad& q) {
  render::FontChain& chain = fonts() ? *fonts() : render::FontChain::Shared();
  // Held for the whole run, to be compared with the chain's current atlas after each glyph lookup.
  std::shared_ptr<Texture2D> atlas = chain.atlas();
  q.texture = atlas;
  q.alphaTexture = true;
  const float fs = static_cast<float>(l.finalFontSize());
  const Vector4 d = l.drawingDimensions();
  const Vector2 printed = l.printedSize();
  // Pixels per unit along the label's up axis: the size glyphs are rasterized at.
  Vector2 o = map(0, 0), oy = map(0, 1);
  // The length of the mapped up axis also holds for a turned label. A font size of 20 at 1.5
  // pixels per unit is rasterized at 30 pixels.
  const float sy = std::hypot(oy.x - o.x, oy.y - o.y);
  const int pixelSize = std::clamp(static_cast<int>(std::lround(fs * sy)), 1, render::FontChain::kMaxPixelSize);
  const float lineH = LineHeight(fs) + l.spacingY();
  const float ascent = fonts() ? chain.Ascent(fs) : fs * 0.8f;
  const Vector2 pv = l.pivotOffset();
  // The pivot's height decides where the printed block sits. For a rectangle from 0 to 100 and
  // text 40 high, the top is 40 for a low pivot, 70 for a middle one and 100 for a high one.
  float top = d.w;
  if (pv.y < 0.25f)
    top = d.y + printed.y;
  else if (pv.y < 0.75f)
    top = d.w - ((d.w - d.y) - printed.y) / 2;
  Alignment align = l.alignment;
  if (align == Alignment::Automatic) align = pv.x < 0.25f ? Alignment::Left : pv.x < 0.75f ? Alignment::Center : Alignment::Right;

  auto lines = ColouredLines(l, l.color());
  struct Pass {
    Vector2 offset;  // units
    bool effect;
  };
  // Effect copies come before the plain text so that the text ends up over them. A positive y
  // distance moves the shadow down. Outline8 adds four straight copies and falls through to the
  // four diagonal ones, which makes nine passes with the text.
  std::vector<Pass> passes;
  const Vector2 e = l.effectDistance;
  switch (l.effectStyle) {
    case Effect::Shadow: passes.push_back({{e.x, -e.y}, true}); break;
    case Effect::Outline8:
      for (Vector2 v : {Vector2{e.x, 0}, Vector2{-e.x, 0}, Vector2{0, e.y}, Vector2{0, -e.y}}) passes.push_back({v, true});
      [[fallthrough]];
    case Effect::Outline:
      for (Vector2 v : {Vector2{e.x, e.y}, Vector2{-e.x, e.y}, Vector2{e.x, -e.y}, Vector2{-e.x, -e.y}})
        passes.push_back({v, true});
      break;
    default: break;
  }
  passes.push_back({{0, 0}, false});
  // Each line shaped once; the passes place the same glyphs.
  struct Placed {
    const render::GlyphImage* image;
    float x, y;   // the pen plus the glyph's offset, in units
    size_t index;  // the character it starts from
  };
  std::vector<std::vector<Placed>> placed(lines.size());
  std::vector<render::ShapedGlyph> shaped;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u32string& text = lines[i].first;
    float lineW = LineWidth(text, fs, l.spacingX());
    float x = d.x;
    if (align == Alignment::Right) x = d.z - lineW;
    if (align == Alignment::Center) x = (d.x + d.z) / 2 - lineW / 2;
    // Baselines step down from the top: with top = 100, an ascent of 16 and a line height of 24,
    // the second line sits at 60.
    const float baseline = top - static_cast<float>(i) * lineH - ascent;
    chain.Shape(text, fs, shaped);
    // The characters each cluster stands for (clusters are in visual order: right to left runs
    // count down).
    std::vector<uint32_t> starts;
    for (const render::ShapedGlyph& sg : shaped) starts.push_back(sg.cluster);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // A cluster reaches to the next distinct start or to the end of the text: with starts 0, 1, 3
    // and four characters, cluster 1 stands for two. The starts had to be sorted and made unique
    // for this search.
    auto charsOf = [&](uint32_t cluster) -> size_t {
      auto it = std::upper_bound(starts.begin(), starts.end(), cluster);
      size_t next = it == starts.end() ? text.size() : *it;
      return next > cluster ? next - cluster : 0;
    };
    // Pen steps: the shaped advances; the letter spacing after every character. Without real
    // fonts installed the pen keeps the simple metric's steps, as the printed size does.
    for (size_t g = 0; g < shaped.size(); ++g) {
      const render::ShapedGlyph& sg = shaped[g];
      const render::GlyphImage* image = chain.GlyphAt(sg.face, sg.glyph, pixelSize);
      // Looking up a glyph can replace the atlas, and glyphs placed earlier would then belong to
      // the old one, so the whole label is given up here.
      if (chain.atlas() != atlas) return false;
      placed[i].push_back({image, x + sg.dx, baseline + sg.dy, std::min<size_t>(sg.cluster, text.size() - 1)});
      // Several glyphs may share a cluster; its letter spacing and simple advances are added once,
      // after the last of them. Three characters with a spacing of 2 add 6.
      const bool last = g + 1 == shaped.size() || shaped[g + 1].cluster != sg.cluster;
      const size_t chars = last ? std::min(charsOf(sg.cluster), text.size() - std::min<size_t>(sg.cluster, text.size())) : 0;
      float step = fonts() ? sg.advance : 0;
      if (!fonts() && last)
        for (size_t c = 0; c < chars; ++c) step += GlyphAdvance(text[sg.cluster + c], fs);
      x += step + (last ? l.spacingX() * static_cast<float>(chars) : 0);
    }
  }
  // Each pass covers all lines before the next begins, so one line's outline cannot cover the text
  // of its neighbour.
  for (const Pass& pass : passes) {
    for (size_t i = 0; i < lines.size(); ++i) {
      for (const Placed& pg : placed[i]) {
        const render::GlyphImage* g = pg.image;
        // Glyphs without pixels, such as a space, have already moved the pen and need no quad.
        if (!g || g->width == 0) continue;
        Color col = pass.effect ? l.effectColor : lines[i].second[pg.index];
        col.a *= alphaScale;
        if (map.rotated()) {  // the glyph's box in units, turned with the label
          // Units per pixel: glyph boxes are measured in pixels, but the turned path works in
          // units before mapping. At 2 pixels per unit, a glyph 30 pixels wide takes 15 units.
          const float k1 = 1 / std::max(sy, 1e-6f);
          float gx = pg.x + pass.offset.x + static_cast<float>(g->left) * k1;
          float gy = pg.y + pass.offset.y + static_cast<float>(g->top) * k1;
          AddTurned(q, map, gx, gy - static_cast<float>(g->height) * k1, gx + static_cast<float>(g->width) * k1, gy, g->u0,
                    g->v0, g->u1, g->v1, col);
          continue;
        }
        Vector2 pen = map(pg.x + pass.offset.x, pg.y + pass.offset.y);
        render::DrawRect r;
        // The pen is rounded to a whole pixel and the box keeps the glyph's own pixel size, so its
        // texels line up with screen pixels instead of being blurred.
        r.x0 = std::round(pen.x) + static_cast<float>(g->left);
        r.x1 = r.x0 + static_cast<float>(g->width);
        r.y1 = std::round(pen.y) + static_cast<float>(g->top);
        r.y0 = r.y1 - static_cast<float>(g->height);
        r.u0 = g->u0;
        r.v0 = g->v0;
        r.u1 = g->u1;
        r.v1 = g->v1;
        if (!pass.effect && l.applyGradient) {
          r.top = col * l.gradientTop;
          r.bottom = col * l.gradientBottom;
        } else {
          r.top = r.bottom = col;
        }
        q.rects.push_back(r);
      }
    }
  }
  return true;
}

// Adds one region for each clipping panel from this one up through its parents. Without a panel
// there is nothing to add.
void ClipRegions(const Panel* panel, render::DrawQuad& q) {
  for (const Panel* p = panel; p; p = p->parentPanel()) {
    if (!p->hasClipping()) continue;
    // Each panel has its own transform and camera, so the widget's map cannot be reused here.
    ToScreen map(p->transform(), CameraFor(p->gameObject()));
    // The region is a centre and a size: (10, 0, 100, 50) spans -40..60 across and -25..25 up.
    Vector4 r = p->finalClipRegion();
    const Vector2 soft{std::max(p->clipSoftness.x, 0.0f), std::max(p->clipSoftness.y, 0.0f)};
    if (map.rotated()) {  // turned on screen: the region in the panel's own space
      q.clips.push_back(render::ClipRegion::InPlane(map.o, map.ax, map.ay, r.x - r.z / 2, r.y - r.w / 2, r.x + r.z / 2,
                                                    r.y + r.w / 2, soft.x, soft.y));
      continue;
    }
    Vector2 a = map(r.x - r.z / 2, r.y - r.w / 2), b = map(r.x + r.z / 2, r.y + r.w / 2);
    render::ClipRegion c;
    c.x0 = std::min(a.x, b.x);
    c.x1 = std::max(a.x, b.x);
    c.y0 = std::min(a.y, b.y);
    c.y1 = std::max(a.y, b.y);
    // Softness is given in units and must become pixels: 100 units shown over 200 pixels turn a
    // softness of 10 into 20. A region of no size uses 1 to avoid dividing by zero.
    float kx = r.z > 0 ? (c.x1 - c.x0) / r.z : 1, ky = r.w > 0 ? (c.y1 - c.y0) / r.w : 1;
    c.softX = soft.x * kx;
    c.softY = soft.y * ky;
    q.clips.push_back(c);
  }
}

// ---- the scene's kinds

Color Tint(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A material's main texture when it owns one with pixels (the page materials and their copies do).
std::shared_ptr<const Texture2D> PageTexture(const Material* m) {
  if (!m) return nullptr;
  // A texture of another kind casts to null and is treated like one without pixels.
  auto t = std::dynamic_pointer_cast<Texture2D>(m->mainTexture.owner());
  return t && t->width() > 0 && t->height() > 0 ? t : nullptr;
}

// The skeleton clip parameters of a material ("Hidden/Unlit/Skeleton N") as clip regions: screen
// rectangles while upright on screen, else rectangles in the parameters' own (turned) space.
// In the parameters' space a world point p is at c = turn(p + offset) * range.zw + range.xy, shown
// where |c| < 1 along both axes, its alpha ramping up over 1 / args.xy of c from the edge.
void SkeletonClips(const Material* m, const Camera* cam, render::DrawQuad& q) {
  static const std::string kPrefix = "Hidden/Unlit/Skeleton ";
  if (!m || !m->shader()) return;
  const std::string& shader = m->shader()->name();
  // Searching backwards from position 0 tests only whether the name starts with the prefix.
  if (shader.rfind(kPrefix, 0) != 0) return;
  // A name without a number after the prefix reads as 0 and adds no regions.
  int n = std::atoi(shader.c_str() + kPrefix.size());
  for (int i = 0; i < std::min(n, 3); ++i) {
    std::string k = std::to_string(i);
    Vector4 off = m->GetVector("_ClipOffset" + k), range = m->GetVector("_ClipRange" + k),
            args = m->GetVector("_ClipArgs" + k);
    render::ClipRegion c;
    if (range.z <= 0 || range.w <= 0) {  // a region of no size shows nothing
      c.x0 = c.x1 = c.y0 = c.y1 = -1;
      q.clips.push_back(c);
      continue;
    }
    // Sine and cosine of the turn. Both zero cannot be a rotation, so it is read as no turn.
    float sn = args.z, cs = args.w;
    if (sn == 0 && cs == 0) cs = 1;
    // c-space point -> world: undo the range, then the turn (its transpose), then the offset.
    auto world = [&](float cx, float cy) {
      // The range scales are inverse half sizes: a scale of 0.01 puts the edge c = 1 at 100 world
      // units from the centre.
      float rx = (cx - range.x) / range.z, ry = (cy - range.y) / range.w;
      return Vector3{rx * cs + ry * sn - off.x, -rx * sn + ry * cs - off.y, 0};
    };
    auto screen = [&](Vector3 w) { return cam ? cam->WorldToScreenPoint(w) : Vector2{w.x, w.y}; };
    // A sharpness of 1000 or more is the hard edge the clipping widget gives for no softness.
    const float sharpX = args.x > 0 && args.x < 1000 ? args.x : 0, sharpY = args.y > 0 && args.y < 1000 ? args.y : 0;
    // The screen position of the clip space's origin and its two axes; each axis is half the
    // region's extent, as the region runs from -1 to 1.
    const Vector2 o = screen(world(0, 0)), ax = screen(world(1, 0)) - o, ay = screen(world(0, 1)) - o;
    if (std::fabs(ax.y) > 1e-4f || std::fabs(ay.x) > 1e-4f) {  // turned on screen: the region in its own axes
      q.clips.push_back(
          render::ClipRegion::InPlane(o, ax, ay, -1, -1, 1, 1, sharpX > 0 ? 1 / sharpX : 0, sharpY > 0 ? 1 / sharpY : 0));
      continue;
    }
    // All four corners are compared, because an axis may run backwards on screen, for example
    // after a half turn.
    Vector2 pts[4] = {screen(world(-1, -1)), screen(world(-1, 1)), screen(world(1, 1)), screen(world(1, -1))};
    c.x0 = c.x1 = pts[0].x;
    c.y0 = c.y1 = pts[0].y;
    for (const Vector2& p : pts) {
      c.x0 = std::min(c.x0, p.x);
      c.x1 = std::max(c.x1, p.x);
      c.y0 = std::min(c.y0, p.y);
      c.y1 = std::max(c.y1, p.y);
    }
    // Half the width on screen is one unit of clip space, so 200 pixels and a sharpness of 4 fade
    // over 200 / 2 / 4 = 25 pixels.
    c.softX = sharpX > 0 ? (c.x1 - c.x0) / 2 / args.x : 0;
    c.softY = sharpY > 0 ? (c.y1 - c.y0) / 2 / args.y : 0;
    q.clips.push_back(c);
  }
}

// Adds the regions in their stored order, leaving out those without a posed bone, a material, a
// size or any opacity.
void SkeletonQuads(anim::SkeletonAnimation& sk, std::vector<render::DrawQuad>& out) {
  const Camera* cam = CameraFor(sk.gameObject());
  ToScreen map(sk.transform(), cam);
  for (size_t ri = 0; ri < sk.regions.size(); ++ri) {
    const anim::SkeletonRegion& r = sk.regions[ri];
    anim::BoneAffine bone;
    if (!sk.BoneToLocal(r.bone, bone)) continue;  // the posed bone
    std::shared_ptr<Material> m = sk.RegionMaterial(r);
    if (!m) continue;
    Color color = Tint(sk.skeletonColor, sk.RegionColor(ri));
    if (color.a <= 0 || r.width == 0 || r.height == 0) continue;
    // Fetched again for each region, since adding a quad may move the vector's contents. The last
    // quad may come from an earlier skeleton; with the same material the regions join it.
    render::DrawQuad* q = out.empty() ? nullptr : &out.back();
    // Consecutive regions drawing with one material are one quad (one draw call).
    if (!q || q->material != "skeleton:" + std::to_string(m->GetInstanceID())) {
      out.emplace_back();
      q = &out.back();
      q->material = "skeleton:" + std::to_string(m->GetInstanceID());
      q->renderQueue = m->renderQueue();
      // The quad keeps its first region's colour, while each triangle carries the colour of its
      // own region.
      q->color = color;
      q->texture = PageTexture(m.get());
      SkeletonClips(m.get(), cam, *q);
    }
    // Applied from right to left: the region is turned and offset within its bone, then the bone
    // carries it into the skeleton's space.
    anim::BoneAffine place = bone * anim::BoneAffine::Place(r.x, r.y, r.rotation, 1, 1);
    float hw = r.width / 2, hh = r.height / 2;
    auto at = [&](float x, float y) {
      Vector2 local = place({x, y});
      return map(local.x, local.y);
    };
    const Vector2 bl = at(-hw, -hh), tl = at(-hw, hh), tr = at(hw, hh), br = at(hw, -hh);
    render::DrawTriangle a, b;
    a.color = b.color = color;
    a.p = {bl, tl, tr};
    a.uv = {Vector2{r.u0, r.v1}, Vector2{r.u0, r.v0}, Vector2{r.u1, r.v0}};
    b.p = {bl, tr, br};
    b.uv = {Vector2{r.u0, r.v1}, Vector2{r.u1, r.v0}, Vector2{r.u1, r.v1}};
    q->triangles.push_back(a);
    q->triangles.push_back(b);
  }
}

// Builds a flat ribbon with two triangles per segment, facing along z. Fewer than two points give
// no quad.
void LineQuad(const LineRenderer& line, std::vector<render::DrawQuad>& out) {
  const auto& pts = line.positions();
  if (pts.size() < 2) return;
  const Camera* cam = CameraFor(line.gameObject());
  const Transform* t = line.transform();
  std::vector<Vector3> world(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) world[i] = line.useWorldSpace || !t ? pts[i] : t->TransformPoint(pts[i]);
  // Distance travelled up to each point, so widths and colours follow length and not the point
  // count. For x = 0, 30, 100 the middle point is at 0.3; a width going from 10 to 0 is 7 there.
  std::vector<float> along(world.size(), 0);
  for (size_t i = 1; i < world.size(); ++i) along[i] = along[i - 1] + Vector3::Distance(world[i - 1], world[i]);
  const float total = along.back();
  auto screen = [&](Vector3 w) { return cam ? cam->WorldToScreenPoint(w) : Vector2{w.x, w.y}; };
  render::DrawQuad q;
  auto shared = line.sharedMaterial();
  q.renderQueue = shared ? shared->renderQueue() : Shader::kTransparentQueue;
  q.material = "line:" + std::to_string(line.GetInstanceID());
  q.color = line.startColor;
  for (size_t i = 0; i + 1 < world.size(); ++i) {
    Vector3 a = world[i], b = world[i + 1];
    float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    // A segment that runs only along z has no side direction in the plane and is skipped, though
    // its length still counts in the total.
    if (len <= 0) continue;
    float fa = total > 0 ? along[i] / total : 0, fb = total > 0 ? along[i + 1] / total : 1;
    float wa = line.startWidth + (line.endWidth - line.startWidth) * fa;
    float wb = line.startWidth + (line.endWidth - line.startWidth) * fb;
    if (wa <= 0 && wb <= 0) continue;
    float nx = -dy / len, ny = dx / len;  // the side, in the plane of x and y
    auto side = [&](Vector3 p, float w, float sgn) {
      return screen(Vector3{p.x + nx * w / 2 * sgn, p.y + ny * w / 2 * sgn, p.z});
    };
    Vector2 a0 = side(a, wa, -1), a1 = side(a, wa, 1), b1 = side(b, wb, 1), b0 = side(b, wb, -1);
    float mid = (fa + fb) / 2;
    // One colour per segment, taken at its middle: a segment from 0.3 to 1 uses 0.65.
    Color c = Color::Lerp(line.startColor, line.endColor, mid);
    if (c.a <= 0) continue;
    render::DrawTriangle t1, t2;
    t1.color = t2.color = c;
    t1.p = {a0, a1, b1};
    t2.p = {a0, b1, b0};
    q.triangles.push_back(t1);
    q.triangles.push_back(t2);
  }
  if (!q.triangles.empty()) out.push_back(std::move(q));
}

}  // namespace drawquads

// Within each active root, skeletons are added before lines; this order decides between equal
// render queues after the stable sort of a frame.
void AppendSceneQuads(std::vector<render::DrawQuad>& out) {
  for (GameObject* root : World::Roots()) {
    if (!root || !root->activeInHierarchy()) continue;
    for (anim::SkeletonAnimation* sk : root->GetComponentsInChildren<anim::SkeletonAnimation>())
      if (sk->isActiveAndEnabled()) drawquads::SkeletonQuads(*sk, out);
    for (LineRenderer* line : root->GetComponentsInChildren<LineRenderer>())
      if (line->enabled()) drawquads::LineQuad(*line, out);
  }
}

// Building the draw list raises the panel and widget hooks, so every call runs handlers. The scene
// is gathered afterwards and sees what they changed.
void AppendFrameQuads(std::vector<render::DrawQuad>& out) {
  size_t first = out.size();
  AppendDrawQuads(BuildDrawList(), out);
  AppendSceneQuads(out);
  // Sorts only what was added here and leaves earlier quads in place. Being stable, it keeps
  // widgets in draw order and ahead of scene quads with the same queue.
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](const render::DrawQuad& a, const render::DrawQuad& b) { return a.renderQueue < b.renderQueue; });
}

render::DrawQuad MakeDrawQuad(const DrawEntry& e) {
  render::DrawQuad q;
  q.corners = e.corners;
  q.color = e.color;
  q.color.a = e.finalAlpha;
  q.renderQueue = e.renderQueue;
  q.drawCall = e.drawCall;
  q.material = e.material;
  Widget* w = e.widget;
  // Without a widget or its object there is nothing to map, so the quad carries only the entry's
  // own values. Widgets of other kinds also get no rectangles or triangles, but do get clip
  // regions.
  if (!w || !w->gameObject()) return q;
  drawquads::ToScreen map(w->transform(), drawquads::CameraFor(w->gameObject()));
  drawquads::ClipRegions(e.panel, q);
  if (auto* sp = dynamic_cast<Sprite*>(w)) {
    drawquads::SpriteQuad(*sp, map, q.color, q);
  } else if (auto* tw = dynamic_cast<TextureWidget*>(w)) {
    drawquads::TextureQuad(*tw, map, q.color, q);
  } else if (auto* l = dynamic_cast<Label*>(w)) {
    float own = l->color().a;
    // Text runs have their own alpha, so they need the fade as a factor: a label alpha of 0.8 and
    // a final alpha of 0.4 give 0.5. An alpha of zero gives 0 instead of a division by zero.
    float scale = own > 0 ? e.finalAlpha / own : 0;
    // A label whose glyphs overflow even a fresh atlas draws nothing rather than wrong glyphs.
    bool drawn = false;
    // The second try starts from the replaced atlas. Whatever the failed try added must be
    // cleared, as its coordinates refer to the old one.
    for (int attempt = 0; attempt < 2 && !drawn; ++attempt) {
      q.rects.clear();
      q.triangles.clear();
      drawn = drawquads::LabelGlyphs(*l, map, scale, q);
    }
    if (!drawn) {
      q.rects.clear();
      q.triangles.clear();
    }
  }
  return q;
}

// Clipped and transparent entries are dropped here; the others keep their draw order.
void AppendDrawQuads(const std::vector<DrawEntry>& list, std::vector<render::DrawQuad>& out) {
  for (const DrawEntry& e : list)
    if (e.visible) out.push_back(MakeDrawQuad(e));
}

}  // namespace engine::ui
