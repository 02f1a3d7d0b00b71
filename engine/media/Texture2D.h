// A decoded image held as 8-bit RGBA pixels, rows from the top. PNG and JPEG files decode into it
// (grey, grey+alpha and RGB sources are expanded to RGBA); it encodes back to PNG or JPEG.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Texture.h"

namespace engine {

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Color32&) const = default;
};

class Texture2D final : public Texture {
 public:
  // Images above this many pixels on a side, or above kMaxPixels in all (64 MB of RGBA), are
  // refused from their header, before any pixel is decoded.
  static constexpr int kMaxSide = 8192;
  static constexpr long long kMaxPixels = 4096ll * 4096;

  Texture2D(int width, int height);  // transparent black
  std::string TypeName() const override { return "Texture2D"; }

  // A texture from PNG or JPEG bytes, known by their signatures (no other format reaches the
  // decoder, whatever the file is called); none (and *error set when given) when the bytes are
  // neither or the image is too large.
  static std::shared_ptr<Texture2D> Decode(std::string_view bytes, std::string* error = nullptr);
  // Replaces size and pixels with the decoded image; false (texture unchanged) on failure.
  bool LoadImage(std::string_view bytes, std::string* error = nullptr);

  int width() const override { return width_; }
  int height() const override { return height_; }
  // width * height * 4 bytes: R, G, B, A of each pixel, row by row from the top.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // (0, 0) is the top-left pixel; outside the image: transparent black.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 c);  // ignored outside the image

  std::string EncodeToPNG() const;
  std::string EncodeToJPG(int quality = 75) const;  // quality 1..100; alpha is dropped

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

}  // namespace engine
