/*
 * Paints rectangles and triangles into an array of 32-bit pixels whose row 0 is the top, while
 * shapes and clip regions count y from the bottom. Paint sorts the quads and passes their shapes
 * on; each shape calls ClipSpan, which cuts its pixel box and fills the soft-edge weights per
 * column and row. For turned regions TurnedRow then cuts each row further, using what ClipSpan
 * left in turned_. These work buffers are members reused by every shape, so two threads must not
 * paint with one renderer.
 */
#include "engine/render/soft/SoftRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace engine::render {

namespace {

// Red sits in the low byte, so on a little-endian machine the bytes in memory run r, g, b, a.
// PaintRect relies on that when it copies texels whole. A value over 255 would spill into the next
// channel.
constexpr uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }

// x * y / 255, rounded, for x, y in 0..255.
inline uint32_t Mul255(uint32_t x, uint32_t y) {
  // Avoids a division: 255 * 128 + 128 = 32768, and (32768 + 128) >> 8 = 128.
  uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// Source-over of a straight colour (r, g, b in 0..255, a in 0..255) onto *dst.
inline void Blend(uint32_t* dst, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a == 0) return;
  if (a >= 255) {
    *dst = Pack(r, g, b, 255);
    return;
  }
  uint32_t d = *dst;
  uint32_t dr = d & 0xFF, dg = (d >> 8) & 0xFF, db = (d >> 16) & 0xFF, da = d >> 24;
  uint32_t inv = 255 - a;
  // Output alpha and colour of "over" with straight colours; an opaque destination (the usual
  // case: the frame is cleared opaque) keeps the plain lerp.
  uint32_t oa = a + Mul255(da, inv);
  if (da == 255) {
    *dst = Pack(Mul255(r, a) + Mul255(dr, inv), Mul255(g, a) + Mul255(dg, inv), Mul255(b, a) + Mul255(db, inv), 255);
    return;
  }
  if (oa == 0) return;
  // The destination counts by its own alpha times what the source lets through, and dividing by oa
  // makes the colour straight again. Over an empty pixel wd is 0 and oa equals a, so the source
  // colour comes out unchanged.
  uint32_t wd = Mul255(da, inv);
  *dst = Pack((r * a + dr * wd) / oa, (g * a + dg * wd) / oa, (b * a + db * wd) / oa, oa);
}

// Source-over of a packed texel with alpha a (0..255) onto *dst, two channels per multiply when
// the destination is opaque.
inline void BlendPacked(uint32_t* dst, uint32_t src, uint32_t a) {
  if (a == 0) return;
  if (a >= 255) {
    *dst = src | 0xFF000000u;
    return;
  }
  uint32_t d = *dst;
  // The shortcut below writes alpha 255, which is right only over an opaque pixel; others take the
  // full formula.
  if ((d >> 24) != 255) {
    Blend(dst, src & 0xFF, (src >> 8) & 0xFF, (src >> 16) & 0xFF, a);
    return;
  }
  uint32_t inv = 255 - a;
  // Red and blue lie 16 bits apart, so one multiply serves both. Each sum is at most 255 * 255 +
  // 128 = 65153 and cannot carry into its neighbour, because a and inv add up to 255.
  uint32_t rb = (src & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * inv + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t g = ((src >> 8) & 0xFFu) * a + ((d >> 8) & 0xFFu) * inv + 0x80u;
  g = ((g + (g >> 8)) >> 8) & 0xFFu;
  *dst = rb | (g << 8) | 0xFF000000u;
}

// Clamping first keeps bright or negative colours from wrapping; 0.5 becomes 128.
inline uint32_t To255(float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The soft-edge factor (0..256) of a pixel centre c for the span lo..hi with softness s.
inline int EdgeFactor(float c, float lo, float hi, float s) {
  // A hard edge is left to the pixel box alone, and the test also keeps the division below off
  // zero.
  if (s <= 0) return 256;
  // The nearer side decides. With lo 10, softness 4 and a far hi, a centre at 12 gives 0.5 and so
  // 128. Full weight is 256, not 255, so that multiplying and shifting by 8 leaves a value
  // unchanged.
  float d = std::min(c - lo, hi - c) / s;
  if (d >= 1) return 256;
  if (d <= 0) return 0;
  return static_cast<int>(d * 256.0f + 0.5f);
}

// First pixel whose centre is at or after v.
inline int FirstPixel(float v) { return static_cast<int>(std::ceil(v - 0.5f)); }
// The same for a bound that may lie far off (or be no number): kept to -1..limit + 1.
inline int FirstPixelNear(float v, int limit) {
  // Both tests are written in the negative so that a NaN fails the first and returns here;
  // converting a NaN or a huge float to int is undefined.
  if (!(v > -1.0f)) return -1;
  if (!(v < static_cast<float>(limit) + 1.0f)) return limit + 1;
  return FirstPixel(v);
}

// Narrows the centres lo..hi along a row to where a * x + k lies in [from, to].
inline bool NarrowTo(float a, float k, float from, float to, float& lo, float& hi) {
  // Dividing by so small a slope would give useless bounds, so lo and hi stay as they are and k
  // alone decides.
  if (std::fabs(a) < 1e-12f) return k >= from && k <= to;  // the same all along the row
  float t0 = (from - k) / a, t1 = (to - k) / a;
  // A negative slope reverses the bounds: a = -1, k = 10 and 2..6 give 8 and 4, swapped to 4..8.
  if (a < 0) std::swap(t0, t1);
  lo = std::max(lo, t0);
  hi = std::min(hi, t1);
  return lo <= hi;
}

}  // namespace

void SoftRenderer::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // An unchanged size keeps the old pixels, so a caller who wants an empty image must also call
  // Clear. A new size resets every buffer, and the work buffers always match the image's sides.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  colFactor_.assign(static_cast<size_t>(width), 256);
  rowFactor_.assign(static_cast<size_t>(height), 256);
  texX_.assign(static_cast<size_t>(width), 0);
  pixFactor_.assign(static_cast<size_t>(width), 256);
}

void SoftRenderer::Clear(Color32 c) { std::fill(pixels_.begin(), pixels_.end(), Pack(c.r, c.g, c.b, c.a)); }

Color32 SoftRenderer::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
  return {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
          static_cast<uint8_t>(p >> 24)};
}

std::shared_ptr<Texture2D> SoftRenderer::ToTexture() const {
  auto t = std::make_shared<Texture2D>(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) t->SetPixel(x, y, GetPixel(x, y));
  return t;
}

// Cuts the box x0..x1, y0..y1 (ends excluded) to the image and to all clip regions, and returns
// false when nothing is left. It must run before a shape reads the weights or calls TurnedRow.
// turned_ keeps pointers into clips, so that list must stay in place until the shape is painted.
bool SoftRenderer::ClipSpan(const std::vector<ClipRegion>& clips, int& x0, int& y0, int& x1, int& y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  const float h = static_cast<float>(height_);
  bool soft = false;
  turned_.clear();
  turnedSoft_ = false;
  for (const ClipRegion& c : clips) {
    if (!c.frame.identity()) {  // by its box on screen here, by its own sides row by row (TurnedRow)
      float bx0, by0, bx1, by1;
      c.ScreenBounds(bx0, by0, bx1, by1);
      x0 = std::max(x0, FirstPixelNear(bx0, width_));
      x1 = std::min(x1, FirstPixelNear(bx1, width_));
      y0 = std::max(y0, FirstPixelNear(h - by1, height_));
      y1 = std::min(y1, FirstPixelNear(h - by0, height_));
      turned_.push_back(&c);
      turnedSoft_ = turnedSoft_ || c.softX > 0 || c.softY > 0;
      continue;
    }
    x0 = std::max(x0, FirstPixel(c.x0));
    x1 = std::min(x1, FirstPixel(c.x1));
    // The region's upper side y1 becomes the first row: at height 100, y 20..60 covers rows
    // 40..80.
    y0 = std::max(y0, FirstPixel(h - c.y1));
    y1 = std::min(y1, FirstPixel(h - c.y0));
    soft = soft || c.softX > 0 || c.softY > 0;
  }
  if (x0 >= x1 || y0 >= y1) return false;
  // Only the box is reset; entries outside it are left over from earlier shapes and must not be
  // read.
  for (int x = x0; x < x1; ++x) colFactor_[x] = 256;
  for (int y = y0; y < y1; ++y) rowFactor_[y] = 256;
  if (!soft) return true;
  // Weights of nested regions multiply: two of 128 give 128 * 128 >> 8 = 64. Straight edges fade
  // by column and by row separately, so no weight per pixel is needed.
  for (const ClipRegion& c : clips) {
    if (!c.frame.identity()) continue;
    if (c.softX > 0)
      for (int x = x0; x < x1; ++x)
        colFactor_[x] = (colFactor_[x] * EdgeFactor(static_cast<float>(x) + 0.5f, c.x0, c.x1, c.softX)) >> 8;
    if (c.softY > 0)
      for (int y = y0; y < y1; ++y)
        rowFactor_[y] = (rowFactor_[y] * EdgeFactor(static_cast<float>(y) + 0.5f, h - c.y1, h - c.y0, c.softY)) >> 8;
  }
  return true;
}

// Cuts one row to the pixels inside all turned regions and returns false if none remain. factors
// is indexed by the image's x and holds until the next call. flat says that the turned regions add
// no fading on this row; the straight regions' column weights may still vary.
bool SoftRenderer::TurnedRow(int y, int& x0, int& x1, const int*& factors, bool& flat) {
  const float sy = static_cast<float>(height_) - (static_cast<float>(y) + 0.5f);  // the row's centre, from the bottom
  float lo = static_cast<float>(x0) + 0.5f, hi = static_cast<float>(x1) - 0.5f;  // the pixel centres that show
  for (const ClipRegion* c : turned_) {
    const ClipFrame& f = c->frame;
    // With sy fixed, the region's own x is linear in the screen's x, so its two sides leave a
    // single interval of the row. The next line does the same for its y.
    if (!NarrowTo(f.xx, f.xy * sy + f.xo, c->x0, c->x1, lo, hi)) return false;
    if (!NarrowTo(f.yx, f.yy * sy + f.yo, c->y0, c->y1, lo, hi)) return false;
  }
  x0 = std::max(x0, FirstPixel(lo));
  // hi is the last centre allowed, itself included, hence floor and + 1: 7.5 gives an end of 8,
  // 7.4 gives 7.
  x1 = std::min(x1, static_cast<int>(std::floor(hi - 0.5f)) + 1);
  if (x0 >= x1) return false;
  factors = colFactor_.data();
  flat = true;
  if (!turnedSoft_) return true;
  // The pixels past every soft edge's ramp, [in0, in1), keep the columns' factors.
  float ilo = lo, ihi = hi;
  bool past = true;
  for (const ClipRegion* c : turned_) {
    const ClipFrame& f = c->frame;
    // Shrinks the region by its softness to find the fully weighted middle. A region 0..10 with
    // softness 6 asks for 6..4, which is empty, so past turns false and the whole row is worked
    // out as a ramp.
    if (past && c->softX > 0) past = NarrowTo(f.xx, f.xy * sy + f.xo, c->x0 + c->softX, c->x1 - c->softX, ilo, ihi);
    if (past && c->softY > 0) past = NarrowTo(f.yx, f.yy * sy + f.yo, c->y0 + c->softY, c->y1 - c->softY, ilo, ihi);
  }
  int in0 = x1, in1 = x1;
  if (past) {
    in0 = std::max(x0, FirstPixel(ilo));
    in1 = std::min(x1, static_cast<int>(std::floor(ihi - 0.5f)) + 1);
    // Moving both ends to x1 makes the first ramp cover the whole row and leaves the copy and the
    // second ramp empty.
    if (in0 >= in1) in0 = in1 = x1;
  }
  if (in0 == x0 && in1 == x1) return true;  // the whole row
  auto ramp = [&](int from, int to) {
    for (int x = from; x < to; ++x) {
      const float cx = static_cast<float>(x) + 0.5f;
      // Starting from the column's weight keeps the fading of straight regions that apply as well.
      int k = colFactor_[x];
      for (const ClipRegion* c : turned_) {
        const ClipFrame& f = c->frame;
        if (c->softX > 0) k = (k * EdgeFactor(f.xx * cx + f.xy * sy + f.xo, c->x0, c->x1, c->softX)) >> 8;
        if (c->softY > 0) k = (k * EdgeFactor(f.yx * cx + f.yy * sy + f.yo, c->y0, c->y1, c->softY)) >> 8;
      }
      pixFactor_[x] = k;
    }
  };
  ramp(x0, in0);
  // The middle needs no edge arithmetic, so it is copied; the result must still be one complete
  // array for the caller.
  std::copy(colFactor_.begin() + in0, colFactor_.begin() + in1, pixFactor_.begin() + in0);
  ramp(in1, x1);
  factors = pixFactor_.data();
  flat = false;
  return true;
}

void SoftRenderer::PaintRect(const DrawRect& r, const Texture2D* tex, bool alphaTexture,
                             const std::vector<ClipRegion>& clips) {
  const float h = static_cast<float>(height_);
  const float fx0 = std::min(r.x0, r.x1), fx1 = std::max(r.x0, r.x1);
  const float fy0 = h - std::max(r.y0, r.y1), fy1 = h - std::min(r.y0, r.y1);  // rows from the top
  // Empty rectangles stop here, before the divisions by width and height further down.
  if (fx1 - fx0 <= 0 || fy1 - fy0 <= 0) return;
  int x0 = FirstPixel(fx0), x1 = FirstPixel(fx1), y0 = FirstPixel(fy0), y1 = FirstPixel(fy1);
  if (!ClipSpan(clips, x0, y0, x1, y1)) return;

  const int tw = tex ? tex->width() : 0, th = tex ? tex->height() : 0;
  // A missing texture and one with no pixels are treated alike: the shape is filled with its plain
  // colour.
  const bool sampled = tw > 0 && th > 0;
  const uint8_t* texels = sampled ? tex->pixels().data() : nullptr;
  if (sampled) {
    float du = (r.u1 - r.u0) / (fx1 - fx0);
    // The texel column depends on x alone, so it is found once here and reused by each row.
    // Sampling is at the pixel's centre: 4 pixels across 8 texels start at texel 1. The clamp
    // repeats the edge texel for coordinates outside 0..1.
    for (int x = x0; x < x1; ++x) {
      float u = r.u0 + (static_cast<float>(x) + 0.5f - fx0) * du;
      texX_[x] = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(tw))), 0, tw - 1);
    }
  }
  const float dv = (r.v1 - r.v0) / (fy1 - fy0);
  const bool gradient = !(r.top == r.bottom);
  uint32_t cr = To255(r.top.r), cg = To255(r.top.g), cb = To255(r.top.b), ca = To255(r.top.a);
  bool flatCols = true;
  for (int x = x0; x < x1 && flatCols; ++x) flatCols = colFactor_[x] == 256;
  // Alpha is left out of the test, because rowA carries it and both fast loops below take it into
  // account.
  const bool untinted = sampled && !alphaTexture && !gradient && cr == 255 && cg == 255 && cb == 255;
  const bool turned = !turned_.empty();
  for (int y = y0; y < y1; ++y) {
    float ty = (static_cast<float>(y) + 0.5f - fy0) / (fy1 - fy0);
    if (gradient) {
      Color c = Color::Lerp(r.top, r.bottom, ty);
      cr = To255(c.r), cg = To255(c.g), cb = To255(c.b), ca = To255(c.a);
    }
    // A factor of 256 leaves ca as it was, and a row faded to nothing is skipped before any
    // clipping or sampling.
    uint32_t rowA = (ca * static_cast<uint32_t>(rowFactor_[y])) >> 8;
    if (rowA == 0) continue;
    // The row's part inside the clip regions and its columns' soft-edge factors.
    int rx0 = x0, rx1 = x1;
    const int* cols = colFactor_.data();
    bool flat = flatCols;
    if (turned) {
      bool rowFlat = true;
      if (!TurnedRow(y, rx0, rx1, cols, rowFlat)) continue;
      flat = flatCols && rowFlat;
    }
    uint32_t* row = &pixels_[static_cast<size_t>(y) * width_];
    if (!sampled) {
      // The alpha byte can stay 0, since BlendPacked takes alpha as its own argument and ignores
      // this one.
      const uint32_t packed = Pack(cr, cg, cb, 0);
      if (flat)
        for (int x = rx0; x < rx1; ++x) BlendPacked(row + x, packed, rowA);
      else
        for (int x = rx0; x < rx1; ++x) BlendPacked(row + x, packed, (rowA * static_cast<uint32_t>(cols[x])) >> 8);
      continue;
    }
    // Rows run downwards, so v0 belongs to the top edge and v1 to the bottom.
    float v = r.v0 + (static_cast<float>(y) + 0.5f - fy0) * dv;
    int tyi = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(th))), 0, th - 1);
    const uint8_t* trow = texels + static_cast<size_t>(tyi) * tw * 4;
    if (untinted && flat) {  // untinted texels, no soft edge across the row: the common sprite
      if (rowA >= 255) {
        for (int x = rx0; x < rx1; ++x) {
          uint32_t t;
          // Copying the bytes avoids reading a byte array through a uint32_t pointer, which the
          // language does not allow.
          std::memcpy(&t, trow + texX_[x] * 4, 4);
          // Alpha is the top byte, so this is true exactly when it is 255 and the texel can
          // replace the pixel outright.
          if (t >= 0xFF000000u)
            row[x] = t;
          else
            BlendPacked(row + x, t, t >> 24);
        }
      } else {
        for (int x = rx0; x < rx1; ++x) {
          uint32_t t;
          std::memcpy(&t, trow + texX_[x] * 4, 4);
          BlendPacked(row + x, t, Mul255(t >> 24, rowA));
        }
      }
      continue;
    }
    for (int x = rx0; x < rx1; ++x) {
      const uint8_t* t = trow + texX_[x] * 4;
      // The texel's alpha, the row's and the column's soft edge combine into one value here. An
      // alpha texture supplies just this coverage, and the colour comes from the rectangle.
      uint32_t a = Mul255(t[3], (rowA * static_cast<uint32_t>(cols[x])) >> 8);
      if (a == 0) continue;
      if (alphaTexture)
        Blend(row + x, cr, cg, cb, a);
      else
        Blend(row + x, Mul255(t[0], cr), Mul255(t[1], cg), Mul255(t[2], cb), a);
    }
  }
}

void SoftRenderer::PaintTriangle(const DrawTriangle& t, const Texture2D* tex, bool alphaTexture,
                                 const std::vector<ClipRegion>& clips) {
  const float h = static_cast<float>(height_);
  Vector2 p[3];
  for (int i = 0; i < 3; ++i) p[i] = {t.p[i].x, h - t.p[i].y};
  // Twice the signed area: (0,0), (4,0), (0,4) give 16, and the opposite winding gives -16. The
  // weights are divided by it, so both windings come out positive inside. Near zero there is no
  // inside to paint, and the division would fail.
  float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
  if (std::fabs(area) < 1e-6f) return;
  int x0 = FirstPixel(std::min({p[0].x, p[1].x, p[2].x})), x1 = FirstPixel(std::max({p[0].x, p[1].x, p[2].x}));
  int y0 = FirstPixel(std::min({p[0].y, p[1].y, p[2].y})), y1 = FirstPixel(std::max({p[0].y, p[1].y, p[2].y}));
  if (!ClipSpan(clips, x0, y0, x1, y1)) return;
  const int tw = tex ? tex->width() : 0, th = tex ? tex->height() : 0;
  const bool sampled = tw > 0 && th > 0;
  uint32_t cr = To255(t.color.r), cg = To255(t.color.g), cb = To255(t.color.b), ca = To255(t.color.a);
  auto edge = [](Vector2 a, Vector2 b, float x, float y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
  const bool turned = !turned_.empty();
  for (int y = y0; y < y1; ++y) {
    float cy = static_cast<float>(y) + 0.5f;
    uint32_t rowA = (ca * static_cast<uint32_t>(rowFactor_[y])) >> 8;
    if (rowA == 0) continue;
    int rx0 = x0, rx1 = x1;
    // There is no flat shortcut for triangles: the column weight is read for each pixel, and
    // rowFlat just receives TurnedRow's answer.
    const int* cols = colFactor_.data();
    bool rowFlat = true;
    if (turned && !TurnedRow(y, rx0, rx1, cols, rowFlat)) continue;
    uint32_t* row = &pixels_[static_cast<size_t>(y) * width_];
    for (int x = rx0; x < rx1; ++x) {
      float cx = static_cast<float>(x) + 0.5f;
      // Each weight is a corner's share of the pixel. In that triangle the centre (0.5, 0.5) gives
      // 12 / 16 = 0.75, then 0.125, and the remainder 0.125. A negative weight means the centre
      // lies outside.
      float w0 = edge(p[1], p[2], cx, cy) / area, w1 = edge(p[2], p[0], cx, cy) / area, w2 = 1 - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      uint32_t a = (rowA * static_cast<uint32_t>(cols[x])) >> 8;
      if (!sampled) {
        Blend(row + x, cr, cg, cb, a);
        continue;
      }
      float u = w0 * t.uv[0].x + w1 * t.uv[1].x + w2 * t.uv[2].x;
      float v = w0 * t.uv[0].y + w1 * t.uv[1].y + w2 * t.uv[2].y;
      int tx = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(tw))), 0, tw - 1);
      int tyi = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(th))), 0, th - 1);
      const uint8_t* s = tex->pixels().data() + (static_cast<size_t>(tyi) * tw + tx) * 4;
      a = Mul255(s[3], a);
      if (alphaTexture)
        Blend(row + x, cr, cg, cb, a);
      else
        Blend(row + x, Mul255(s[0], cr), Mul255(s[1], cg), Mul255(s[2], cb), a);
    }
  }
}

FrameStats SoftRenderer::Paint(const std::vector<DrawQuad>& quads) {
  // Indices are sorted rather than the quads, which stay untouched. The sort is stable, so quads
  // of the same queue keep the order they were given in and later ones paint over earlier ones.
  std::vector<size_t> order(quads.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return quads[a].renderQueue < quads[b].renderQueue; });
  FrameStats stats;
  const DrawQuad* last = nullptr;
  for (size_t i : order) {
    const DrawQuad& q = quads[i];
    if (q.rects.empty() && q.triangles.empty()) continue;
    ++stats.quads;
    // Counts runs of quads that share texture and clips: textures A, A, B, A under the same clips
    // make 3. Empty quads are skipped above and do not break a run.
    if (!last || last->texture != q.texture || last->clips != q.clips) ++stats.drawCalls;
    last = &q;
    const Texture2D* tex = q.texture.get();
    // Within a quad the rectangles come first, so its triangles lie on top.
    for (const DrawRect& r : q.rects) PaintRect(r, tex, q.alphaTexture, q.clips);
    for (const DrawTriangle& t : q.triangles) PaintTriangle(t, tex, q.alphaTexture, q.clips);
  }
  return stats;
}

}  // namespace engine::render
