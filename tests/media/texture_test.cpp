// Images decoded from PNG files written here with zlib (an encoder of our own, independent of the
// decoder), a fixed PNG checked pixel by pixel, and round trips through the PNG and JPEG writers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/Texture2D.h"

using engine::Color32;
using engine::Texture2D;

namespace {

void Be32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xff));
}

void Chunk(std::string& png, const char* type, const std::string& body) {
  Be32(png, uint32_t(body.size()));
  std::string typed = std::string(type, 4) + body;
  png += typed;
  Be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// A PNG of the given colour type (0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA), 8 bits per sample;
// rows are raw sample bytes, each written with filter 0.
std::string MakePng(int width, int height, int colorType, const std::vector<std::string>& rows,
                    const std::string& palette = "") {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  Be32(ihdr, uint32_t(width));
  Be32(ihdr, uint32_t(height));
  ihdr += std::string{char(8), char(colorType), 0, 0, 0};
  Chunk(png, "IHDR", ihdr);
  if (!palette.empty()) Chunk(png, "PLTE", palette);
  std::string raw;
  for (const auto& r : rows) raw += std::string(1, '\0') + r;
  uLongf bound = compressBound(uLong(raw.size()));
  std::string z(bound, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &bound, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  z.resize(bound);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  return png;
}

std::string B(std::initializer_list<int> v) {
  std::string s;
  for (int x : v) s.push_back(char(x));
  return s;
}

}  // namespace

TEST(Texture2DDecode, EveryPngLayoutBecomesRgbaRowsFromTheTop) {
  struct Case {
    const char* what;
    std::string png;
    Color32 topLeft, topRight, bottomLeft;
  };
  const Case cases[] = {
      {"RGBA", MakePng(2, 2, 6, {B({255, 0, 0, 255, 0, 255, 0, 128}), B({0, 0, 255, 0, 1, 2, 3, 4})}),
       {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}},
      {"RGB", MakePng(2, 2, 2, {B({10, 20, 30, 40, 50, 60}), B({70, 80, 90, 0, 0, 0})}),
       {10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}},
      {"grey", MakePng(2, 2, 0, {B({0, 200}), B({77, 0})}), {0, 0, 0, 255}, {200, 200, 200, 255}, {77, 77, 77, 255}},
      {"grey+alpha", MakePng(2, 2, 4, {B({9, 0, 9, 99}), B({255, 255, 0, 0})}),
       {9, 9, 9, 0}, {9, 9, 9, 99}, {255, 255, 255, 255}},
      {"palette", MakePng(2, 2, 3, {B({1, 0}), B({0, 1})}, B({1, 2, 3, 250, 251, 252})),
       {250, 251, 252, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto tex = Texture2D::Decode(c.png, &error);
    ASSERT_TRUE(tex) << error;
    EXPECT_EQ(tex->width(), 2);
    EXPECT_EQ(tex->height(), 2);
    EXPECT_EQ(tex->pixels().size(), 16u);
    EXPECT_EQ(tex->GetPixel(0, 0), c.topLeft);
    EXPECT_EQ(tex->GetPixel(1, 0), c.topRight);
    EXPECT_EQ(tex->GetPixel(0, 1), c.bottomLeft);
  }
}

// A 3x1 RGB PNG written once by another encoder and kept verbatim: red, green, blue.
TEST(Texture2DDecode, KnownFileHasItsPixels) {
  const unsigned char kPng[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x94, 0x82, 0x83, 0xe3, 0x00, 0x00, 0x00,
      0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xc0, 0x00, 0xc6, 0x00, 0x0e, 0xfb, 0x02,
      0xfe, 0x14, 0x74, 0x58, 0x42, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  auto tex = Texture2D::Decode(std::string_view(reinterpret_cast<const char*>(kPng), sizeof kPng));
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 3);
  EXPECT_EQ(tex->height(), 1);
  EXPECT_EQ(tex->GetPixel(0, 0), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(tex->GetPixel(1, 0), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(tex->GetPixel(2, 0), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(tex->GetPixel(3, 0), Color32{});  // outside
}

TEST(Texture2DDecode, BadInputIsRefusedAndLeavesTheTextureAsItWas) {
  std::string good = MakePng(1, 1, 6, {B({1, 2, 3, 4})});
  std::string huge = MakePng(Texture2D::kMaxSide + 1, 1, 0, {B({0})});
  // Each side within bounds, the whole over them: refused from the header, no pixel decoded.
  std::string vast = MakePng(Texture2D::kMaxSide, Texture2D::kMaxSide, 6, {B({0, 0, 0, 0})});
  // A grey PNM image: a format the decoder knows but the loader never hands it.
  std::string pnm = "P5\n2 2\n255\n" + B({1, 2, 3, 4});
  // A chunk that claims more bytes than the file has (the reader would make room for 1 GB).
  std::string longChunk = good.substr(0, good.size() - 12) + B({0x42, 0, 0, 0x0e}) + "IDATx";
  // Image data that inflates far past what a 1x1 image needs.
  std::string bomb = MakePng(1, 1, 0, {std::string(1 << 20, '\0')});
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "no image data"},
      {"not an image", "GIF? no, plain text", "not an image"},
      {"truncated", good.substr(0, good.size() / 2), "cannot decode image"},
      {"too wide", huge, "image size 8193x1 is out of bounds"},
      {"too many pixels", vast, "image size 8192x8192 is out of bounds"},
      {"other format", pnm, "neither PNG nor JPEG"},
      {"signature only", "\x89PNG\r\n\x1a\n", "not an image"},
      {"chunk past the end", longChunk, "truncated PNG chunk"},
      {"inflates past its size", bomb, "its data inflates past its size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(Texture2D::Decode(c.bytes, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    Texture2D tex(1, 1);
    tex.SetPixel(0, 0, {5, 6, 7, 8});
    EXPECT_FALSE(tex.LoadImage(c.bytes));
    EXPECT_EQ(tex.width(), 1);
    EXPECT_EQ(tex.GetPixel(0, 0), (Color32{5, 6, 7, 8}));
  }
}

TEST(Texture2DEncode, PngRoundTripIsExactAndJpegIsClose) {
  Texture2D tex(8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) tex.SetPixel(x, y, {uint8_t(x * 30), uint8_t(y * 60), 200, uint8_t(255 - x)});

  auto png = Texture2D::Decode(tex.EncodeToPNG());
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width(), 8);
  EXPECT_EQ(png->height(), 4);
  EXPECT_EQ(png->pixels(), tex.pixels());

  Texture2D flat(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) flat.SetPixel(x, y, {40, 120, 220, 10});
  std::string jpg = flat.EncodeToJPG(100);
  ASSERT_GE(jpg.size(), 4u);
  EXPECT_EQ(static_cast<unsigned char>(jpg[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(jpg[1]), 0xD8);
  auto back = Texture2D::Decode(jpg);
  ASSERT_TRUE(back);
  Color32 c = back->GetPixel(7, 7);
  EXPECT_NEAR(c.r, 40, 3);
  EXPECT_NEAR(c.g, 120, 3);
  EXPECT_NEAR(c.b, 220, 3);
  EXPECT_EQ(c.a, 255);  // JPEG has no alpha

  EXPECT_EQ(Texture2D(0, 0).EncodeToPNG(), "");
}
