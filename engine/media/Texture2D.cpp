#include "engine/media/Texture2D.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Only these two formats are decoded: stb's readers of the others are not made for hostile input.
bool IsPngOrJpeg(std::string_view bytes) {
  static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
  static constexpr std::string_view kJpeg("\xff\xd8\xff", 3);
  return bytes.substr(0, kPng.size()) == kPng || bytes.substr(0, kJpeg.size()) == kJpeg;
}

}  // namespace

Texture2D::Texture2D(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)), pixels_(size_t(width_) * size_t(height_) * 4, 0) {}

std::shared_ptr<Texture2D> Texture2D::Decode(std::string_view bytes, std::string* error) {
  auto tex = std::make_shared<Texture2D>(0, 0);
  if (!tex->LoadImage(bytes, error)) return nullptr;
  return tex;
}

bool Texture2D::LoadImage(std::string_view bytes, std::string* error) {
  if (bytes.empty() || bytes.size() > size_t(INT_MAX)) {
    SetError(error, bytes.empty() ? "no image data" : "image data too large");
    return false;
  }
  if (!IsPngOrJpeg(bytes)) {
    SetError(error, "not an image: neither PNG nor JPEG");
    return false;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
    SetError(error, std::string("not an image: ") + stbi_failure_reason());
    return false;
  }
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || static_cast<long long>(w) * h > kMaxPixels) {
    SetError(error, "image size " + std::to_string(w) + "x" + std::to_string(h) + " is out of bounds");
    return false;
  }
  stbi_uc* decoded = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (!decoded) {
    SetError(error, std::string("cannot decode image: ") + stbi_failure_reason());
    return false;
  }
  width_ = w;
  height_ = h;
  pixels_.assign(decoded, decoded + size_t(w) * size_t(h) * 4);
  stbi_image_free(decoded);
  return true;
}

Color32 Texture2D::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

std::string Texture2D::EncodeToPNG() const {
  std::string out;
  if (width_ == 0 || height_ == 0) return out;
  if (!stbi_write_png_to_func(AppendBytes, &out, width_, height_, 4, pixels_.data(), width_ * 4)) out.clear();
  return out;
}

std::string Texture2D::EncodeToJPG(int quality) const {
  std::string out;
  if (width_ == 0 || height_ == 0) return out;
  quality = std::clamp(quality, 1, 100);
  if (!stbi_write_jpg_to_func(AppendBytes, &out, width_, height_, 4, pixels_.data(), quality)) out.clear();
  return out;
}

}  // namespace engine
