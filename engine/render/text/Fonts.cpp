/*
 * Turns text into positioned glyphs, and glyphs into atlas pixels. Lookup picks a face for each
 * character and caches the answer; Shape groups characters into runs by face and yields face and
 * glyph index pairs, which GlyphAt rasterizes and packs through Place. Advances come from unscaled
 * font units, and only rasterizing sets a pixel size on a face. The caches refer to faces by
 * index, so adding a font, which shifts the indexes, drops them. Pointers to glyph images last
 * until a font is added or the atlas is replaced.
 */
#include "engine/render/text/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <hb.h>

#include <algorithm>
#include <filesystem>

namespace engine::render {

// One font file opened twice: by FreeType for lookup, advances and bitmaps, and by HarfBuzz for
// shaping. It owns both handles and must be destroyed while the FreeType library is alive.
struct FontChain::Face {
  FT_Face face = nullptr;
  hb_font_t* shaper = nullptr;  // at the face's own units per em
  std::string path;
  int sizeSet = 0;  // the pixel size last set on the face
  ~Face() {
    if (shaper) hb_font_destroy(shaper);
    if (face) FT_Done_Face(face);
  }
};

FontChain::FontChain() {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) == 0) library_ = lib;
  buffer_ = hb_buffer_create();
  basic_.resize(0x10000);
  basicKnown_.assign(0x10000, false);
  NewAtlas();
}

FontChain::~FontChain() {
  // The faces go first: FT_Done_FreeType also frees the faces still open in the library, so a
  // later FT_Done_Face would touch freed memory.
  faces_.clear();
  hb_buffer_destroy(static_cast<hb_buffer_t*>(buffer_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

FontChain& FontChain::Shared() {
  static FontChain* chain = [] {
    auto* c = new FontChain;
    c->AddDefaultFonts();
    return c;
  }();
  return *chain;
}

std::vector<std::string> FontChain::DefaultFontFiles() {
  std::vector<std::string> out;
  std::error_code ec;
  for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"})
    if (std::filesystem::is_regular_file(p, ec)) out.emplace_back(p);
  return out;
}

bool FontChain::AddFont(const std::string& path, std::string* error) {
  if (!library_) {
    if (error) *error = "the font library did not start";
    return false;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face) != 0 || !face) {
    if (error) *error = "cannot read the font " + path;
    return false;
  }
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    if (error) *error = "the font " + path + " has no outlines";
    return false;
  }
  auto f = std::make_unique<Face>();
  f->face = face;
  f->path = path;
  hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
  hb_face_t* shapeFace = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  f->shaper = hb_font_create(shapeFace);
  hb_face_destroy(shapeFace);
  // With the scale equal to the units per em, HarfBuzz positions come out in font units. Shape
  // converts them: at size 20 with 2048 units per em, an advance of 1024 becomes 10.
  hb_font_set_scale(f->shaper, static_cast<int>(face->units_per_EM), static_cast<int>(face->units_per_EM));
  float em = static_cast<float>(face->units_per_EM);
  // FreeType's descender is normally negative, hence the sign change: 1000 units per em with 800
  // and -200 give 0.8 and 0.2.
  float asc = static_cast<float>(face->ascender) / em, desc = static_cast<float>(-face->descender) / em;
  if (faces_.empty()) {
    ascent_ = asc;
    descent_ = desc;
  } else {
    ascent_ = std::max(ascent_, asc);
    descent_ = std::max(descent_, desc);
  }
  // Inserting at added_ moves the defaults back: with two defaults loaded and added_ at 0, a new
  // font takes index 0 and the defaults become 1 and 2.
  faces_.insert(faces_.begin() + static_cast<std::ptrdiff_t>(added_), std::move(f));
  ++added_;
  // Earlier answers may name other faces now.
  basicKnown_.assign(0x10000, false);
  other_.clear();
  glyphs_.clear();
  return true;
}

bool FontChain::AddDefaultFonts() {
  size_t before = added_;
  bool any = false;
  // AddFont stands left of || so that it runs even after an earlier file has succeeded.
  for (const std::string& p : DefaultFontFiles()) any = AddFont(p) || any;
  // The defaults go after whatever is added later.
  added_ = before;
  return any;
}

// The slot is marked known before the search, so a character no face has is also searched for only
// once; it keeps face -1, glyph 0 and the first face's advance for that glyph.
FontChain::Cached& FontChain::Lookup(char32_t c) {
  Cached* slot;
  if (c < 0x10000) {
    slot = &basic_[c];
    if (basicKnown_[c]) return *slot;
    basicKnown_[c] = true;
  } else {
    auto [it, fresh] = other_.try_emplace(c);
    slot = &it->second;
    if (!fresh) return *slot;
  }
  slot->face = -1;
  slot->advance = 0;
  FT_UInt gid = 0;
  for (size_t i = 0; i < faces_.size(); ++i)
    if ((gid = FT_Get_Char_Index(faces_[i]->face, c)) != 0) {
      slot->face = static_cast<int>(i);
      break;
    }
  if (faces_.empty()) return *slot;
  FT_Face face = faces_[static_cast<size_t>(std::max(slot->face, 0))]->face;
  slot->glyph = gid;
  FT_Fixed adv = 0;
  if (FT_Get_Advance(face, gid, FT_LOAD_NO_SCALE, &adv) == 0)
    slot->advance = static_cast<float>(adv) / static_cast<float>(face->units_per_EM);
  return *slot;
}

int FontChain::FaceFor(char32_t c) { return Lookup(c).face; }

std::string FontChain::FaceFile(int face) const {
  return face >= 0 && static_cast<size_t>(face) < faces_.size() ? faces_[static_cast<size_t>(face)]->path : std::string();
}

float FontChain::Advance(char32_t c, float size) {
  if (c == U'\n' || c == U'\r') return 0;
  return Lookup(c).advance * size;
}

void FontChain::NewAtlas() {
  atlas_ = std::make_shared<Texture2D>(kAtlasSize, kAtlasSize);
  shelfX_ = shelfY_ = shelfH_ = 0;
  // The entries hold coordinates in the old texture, so they cannot outlive it here.
  glyphs_.clear();
}

// Packs rectangles left to right on shelves, leaving one pixel free to the right and below. A 10 x
// 12 glyph in an empty atlas lands at (0, 0) and moves shelfX_ to 11; once shelfX_ reaches 1014,
// another would need 1025 pixels, so it opens a shelf at y = 13. False means it fits neither on
// the shelf nor below it.
bool FontChain::Place(int w, int h, int& x, int& y) {
  if (w + 1 > kAtlasSize || h + 1 > kAtlasSize) return false;
  if (shelfX_ + w + 1 > kAtlasSize) {
    shelfY_ += shelfH_ + 1;
    shelfX_ = 0;
    shelfH_ = 0;
  }
  if (shelfY_ + h + 1 > kAtlasSize) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

namespace {
// Characters whose glyph is their own cmap entry at their own advance, with no context.
bool NeedsNoShaping(char32_t c) {
  return c < 0x0300 || (c >= 0x1E00 && c <= 0x1EFF) || (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x30FF) ||
         (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFF00 && c <= 0xFFEF);
}
}  // namespace

void FontChain::Shape(std::u32string_view text, float size, std::vector<ShapedGlyph>& out) {
  out.clear();
  if (faces_.empty() || text.empty()) return;
  if (std::all_of(text.begin(), text.end(), NeedsNoShaping)) {
    for (size_t i = 0; i < text.size(); ++i) {
      const Cached& c = Lookup(text[i]);
      out.push_back({std::max(c.face, 0), c.glyph, static_cast<uint32_t>(i), c.advance * size, 0, 0});
    }
    return;
  }
  auto* buf = static_cast<hb_buffer_t*>(buffer_);
  static const hb_feature_t kFeatures[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                           {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                           {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
  const auto* codes = reinterpret_cast<const uint32_t*>(text.data());
  const int length = static_cast<int>(text.size());
  for (int start = 0; start < length;) {
    // A run of one face; a combining mark stays with the face of what it sits on when that face
    // has it. Characters no face has go to the first face (its missing glyph).
    auto faceOf = [this](char32_t c) { return std::max(Lookup(c).face, 0); };
    const int face = faceOf(text[static_cast<size_t>(start)]);
    int end = start + 1;
    for (; end < length; ++end) {
      char32_t c = text[static_cast<size_t>(end)];
      if (faceOf(c) == face) continue;
      bool mark = hb_unicode_general_category(hb_unicode_funcs_get_default(), c) ==
                  HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK;
      if (!mark || !FT_Get_Char_Index(faces_[static_cast<size_t>(face)]->face, c)) break;
    }
    // Clearing also resets the script and direction left by the previous run, which the guess
    // below fills in only when unset.
    hb_buffer_clear_contents(buf);
    // The whole text is passed with the run as a window, so clusters are indexes into the full
    // text and the neighbours serve as context.
    hb_buffer_add_utf32(buf, codes, length, static_cast<unsigned>(start), end - start);
    hb_buffer_guess_segment_properties(buf);
    Face& f = *faces_[static_cast<size_t>(face)];
    hb_shape(f.shaper, buf, kFeatures, 3);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
    const float k = size / static_cast<float>(f.face->units_per_EM);
    for (unsigned i = 0; i < n; ++i)
      out.push_back({face, info[i].codepoint, info[i].cluster, static_cast<float>(pos[i].x_advance) * k,
                     static_cast<float>(pos[i].x_offset) * k, static_cast<float>(pos[i].y_offset) * k});
    start = end;
  }
}

const GlyphImage* FontChain::Glyph(char32_t c, int pixelSize) {
  int index = Lookup(c).face;
  if (index < 0) return nullptr;
  return GlyphAt(index, FT_Get_Char_Index(faces_[static_cast<size_t>(index)]->face, c), pixelSize);
}

const GlyphImage* FontChain::GlyphAt(int index, uint32_t glyph, int pixelSize) {
  if (index < 0 || static_cast<size_t>(index) >= faces_.size()) return nullptr;
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  // The face index has bits 32 to 39 to itself, enough for 256 faces. Clamping first makes sizes
  // 300 and 256 share one entry.
  uint64_t key = (static_cast<uint64_t>(pixelSize) << 40) | (static_cast<uint64_t>(index) << 32) | glyph;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  Face& f = *faces_[static_cast<size_t>(index)];
  if (f.sizeSet != pixelSize) {
    if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return nullptr;
    f.sizeSet = pixelSize;
  }
  if (FT_Load_Glyph(f.face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return nullptr;
  const FT_Bitmap& bm = f.face->glyph->bitmap;
  GlyphImage g;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  g.left = f.face->glyph->bitmap_left;
  g.top = f.face->glyph->bitmap_top;
  // Blank glyphs such as spaces, and bitmaps in other pixel modes, skip the atlas and are cached
  // with zero size.
  if (g.width > 0 && g.height > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
    int x = 0, y = 0;
    // A full atlas is replaced and the glyph tried once more; a bitmap over 1023 pixels either way
    // fits no atlas and gives null.
    if (!Place(g.width, g.height, x, y)) {
      NewAtlas();
      if (!Place(g.width, g.height, x, y)) return nullptr;
    }
    for (int row = 0; row < g.height; ++row)
      for (int col = 0; col < g.width; ++col) {
        uint8_t a = bm.buffer[row * bm.pitch + col];
        atlas_->SetPixel(x + col, y + row, {255, 255, 255, a});
      }
    const float s = static_cast<float>(kAtlasSize);
    g.u0 = static_cast<float>(x) / s;
    g.v0 = static_cast<float>(y) / s;
    g.u1 = static_cast<float>(x + g.width) / s;
    g.v1 = static_cast<float>(y + g.height) / s;
  } else {
    g.width = g.height = 0;
  }
  // Map nodes stay put when the table grows, so the pointer holds until glyphs_ is cleared.
  return &glyphs_.emplace(key, g).first->second;
}

}  // namespace engine::render
