// Real fonts for labels: a chain of font faces (FreeType) asked in order for each character, so
// text that the first face lacks (CJK after a Latin face) comes from the next one that has it.
// The chain is the faces added (the package's own fonts) followed by the system's defaults:
// DejaVu Sans for Latin, Greek and Cyrillic, then WenQuanYi Micro Hei for CJK.
//
// Metrics are the faces' linear (unhinted) ones, so they scale exactly with the size and are the
// same with or without a window: the advance of a character is its advance in font units times
// size / units-per-em (a character no face has takes the first face's missing-glyph advance);
// a line is (ascent + descent) x size tall, ascent and descent being the largest over the chain.
// Lines are shaped with HarfBuzz, run by run of one face, with kerning and ligatures off: every
// character keeps its own advance (so a line is exactly as wide as its advances add up, which is
// what wrapping and shrink-to-fit measure), while combining marks take the positions the font
// gives them over their base. A line of characters that need no shaping (Latin without combining
// marks, CJK, kana, Hangul syllables, full-width forms) skips the shaper: the result is the same.
// Glyphs are rasterized (anti-aliased, coverage as alpha) at whole pixel sizes into one shared
// atlas texture; a full atlas is replaced by a fresh one (what was drawn from the old one keeps
// it alive). Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/media/Texture2D.h"

namespace engine::render {

// A glyph in the atlas: its bitmap's size and its offset from the pen (left: to the right; top:
// up from the baseline), in pixels, and its place in the atlas (0..1, v from the top).
struct GlyphImage {
  int width = 0, height = 0;
  int left = 0, top = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// A shaped glyph: the face drawing it, its glyph index there, the character it starts from
// (index into the shaped text) and its advance and offset from the pen, in units of the size.
struct ShapedGlyph {
  int face = 0;
  uint32_t glyph = 0;
  uint32_t cluster = 0;
  float advance = 0, dx = 0, dy = 0;
};

class FontChain {
 public:
  static constexpr int kAtlasSize = 1024;
  static constexpr int kMaxPixelSize = 256;

  FontChain();
  ~FontChain();
  FontChain(const FontChain&) = delete;
  FontChain& operator=(const FontChain&) = delete;

  // The process's chain, with the system's default faces loaded on first use.
  static FontChain& Shared();
  // The default faces' files, in chain order (those that exist on this system).
  static std::vector<std::string> DefaultFontFiles();

  // Puts a face (TrueType/OpenType file, first face of a collection) before the defaults and
  // after the faces added earlier; false (and *error) when FreeType cannot read it.
  bool AddFont(const std::string& path, std::string* error = nullptr);
  bool AddDefaultFonts();  // false when none of them could be read
  bool empty() const { return faces_.empty(); }
  size_t faceCount() const { return faces_.size(); }
  // Which face in the chain draws the character (-1: none has it).
  int FaceFor(char32_t c);
  std::string FaceFile(int face) const;

  float Advance(char32_t c, float size);
  float Ascent(float size) const { return ascent_ * size; }
  float Descent(float size) const { return descent_ * size; }
  float LineHeight(float size) const { return (ascent_ + descent_) * size; }

  // The characters as glyphs in visual order; characters no face has take the first face's
  // missing glyph.
  void Shape(std::u32string_view text, float size, std::vector<ShapedGlyph>& out);

  // The character's glyph at a whole pixel size (1..kMaxPixelSize); none when no face can draw it
  // (spaces have an empty image, not none).
  const GlyphImage* Glyph(char32_t c, int pixelSize);
  // A glyph of a face by its index (as Shape gives it); none when it cannot be rasterized.
  const GlyphImage* GlyphAt(int face, uint32_t glyph, int pixelSize);
  // The atlas the glyphs returned since the last replacement live in.
  const std::shared_ptr<Texture2D>& atlas() const { return atlas_; }

 private:
  struct Face;
  struct Cached {
    int face = -1;
    uint32_t glyph = 0;
    float advance = 0;  // in em
  };
  Cached& Lookup(char32_t c);
  void NewAtlas();
  bool Place(int w, int h, int& x, int& y);

  void* library_ = nullptr;  // FT_Library
  std::vector<std::unique_ptr<Face>> faces_;
  size_t added_ = 0;  // faces added before the defaults
  float ascent_ = 0.8f, descent_ = 0.2f;
  std::vector<Cached> basic_;  // the Basic Multilingual Plane, filled as asked
  std::vector<bool> basicKnown_;
  std::unordered_map<char32_t, Cached> other_;
  std::unordered_map<uint64_t, GlyphImage> glyphs_;  // (size << 40 | face << 32 | glyph index)
  void* buffer_ = nullptr;                            // hb_buffer_t
  std::shared_ptr<Texture2D> atlas_;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

}  // namespace engine::render
