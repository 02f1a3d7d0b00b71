/*
 * Turns PNG and JPEG bytes into an RGBA pixel buffer, gives access to single pixels and writes the
 * buffer back out as PNG or JPEG. Loading runs a row of checks from cheap to costly: byte count,
 * signature, header size, then for PNG a walk over the chunks with a trial inflate, and only then
 * stb's full decode. The texture's members are assigned after the decode has succeeded, so a
 * failed load leaves the old image in place. Encoding collects stb's output through a callback
 * into a string, which is empty when there was nothing to write or the writer failed.
 */
#include "engine/media/Texture2D.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The write callback for stb, where context is the output string. It appends because the writer
// may deliver one file in several pieces.
void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Only these two formats are decoded: stb's readers of the others are not made for hostile input.
bool IsPngOrJpeg(std::string_view bytes) {
  // The lengths are given explicitly and substr shortens itself to what is there, so input shorter
  // than a signature simply compares unequal.
  static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
  static constexpr std::string_view kJpeg("\xff\xd8\xff", 3);
  return bytes.substr(0, kPng.size()) == kPng || bytes.substr(0, kJpeg.size()) == kJpeg;
}

// Reads four bytes, highest first: 00 00 01 00 gives 256. The step through uint8_t keeps bytes
// above 127 from being sign-extended where char is signed. The caller must make sure that at + 4
// bytes exist.
std::uint32_t Be32At(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

// The PNG reader trusts the file's chunk lengths (it makes room for a chunk before it reads it)
// and grows its inflate buffer for as long as the image data inflates. So before it runs: every
// chunk up to IEND lies inside the bytes, and the image data inflates to no more than the rows of
// an image of its header's size need (IHDR: width, height, bit depth, colour type, interlace).
bool CheckPngStructure(std::string_view b, std::string* why) {
  // Starts past the 8-byte signature.
  std::size_t at = 8;
  std::uint64_t limit = 0;
  z_stream z{};
  bool inflating = false, over = false;
  std::uint64_t inflated = 0;
  unsigned char scratch[16384];
  while (at < b.size()) {
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so 12 besides the data.
    // The first test must come first, or the subtraction in the second would wrap around. With 20
    // bytes left, a length of 8 fits and 9 is refused.
    if (b.size() - at < 12 || Be32At(b, at) > b.size() - at - 12) {
      *why = "cannot decode image: truncated PNG chunk";
      // Leaves by break rather than return, so that inflateEnd below still runs.
      break;
    }
    const std::uint32_t len = Be32At(b, at);
    std::string_view type = b.substr(at + 4, 4), data = b.substr(at + 8, len);
    // The limit is taken from the first header that yields one. Image data that comes before it
    // meets a limit of 0, so its first inflated byte is already too much.
    if (type == "IHDR" && len >= 13 && limit == 0) {
      static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
      const std::uint64_t w = Be32At(data, 0), h = Be32At(data, 4);
      const unsigned depth = std::uint8_t(data[8]), color = std::uint8_t(data[9]);
      // Bits per pixel, rounded up to whole bytes per row below. A 100x50 image with 8-bit RGBA
      // has 32 bits, so 400 + 1 bytes per row and a limit of 20050.
      const std::uint64_t bits = (color < 7 ? kChannels[color] : 4) * std::uint64_t(depth ? depth : 16);
      // Rows with their filter byte; interlacing adds at most two bytes per row of each pass.
      limit = h * ((w * bits + 7) / 8 + 1) + (data[12] ? 14 * h + 64 : 0);
    } else if (type == "IDAT" && !over) {
      // All IDAT chunks together form one zlib stream, so z is set up once and carried from chunk
      // to chunk.
      if (!inflating) {
        if (inflateInit(&z) != Z_OK) break;
        inflating = true;
      }
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
      z.avail_in = len;
      // Reset for each chunk: inflate also returns a code other than Z_OK when it merely has no
      // input left to work on, and the next chunk must then continue the stream.
      int rc = Z_OK;
      // A full scratch buffer can mean that output is still pending after the input is used up,
      // hence the second condition. The output is overwritten each round, as only its amount
      // counts.
      while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0)) {
        z.next_out = scratch;
        z.avail_out = sizeof(scratch);
        rc = inflate(&z, Z_NO_FLUSH);
        inflated += sizeof(scratch) - z.avail_out;
        if (inflated > limit) {
          // Ends the inflating but not the walk, so later chunks still have their bounds checked,
          // and a truncated one takes precedence in the error message.
          over = true;
          break;
        }
      }
    } else if (type == "IEND") {
      break;
    }
    at += 12 + std::size_t(len);
  }
  if (inflating) inflateEnd(&z);
  if (over && why->empty()) *why = "cannot decode image: its data inflates past its size";
  return why->empty();
}

}  // namespace

// The members are initialized in the order of their declaration, so pixels_ is sized from the
// clamped width_ and height_, and a negative side gives an empty texture.
Texture2D::Texture2D(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)), pixels_(size_t(width_) * size_t(height_) * 4, 0) {}

std::shared_ptr<Texture2D> Texture2D::Decode(std::string_view bytes, std::string* error) {
  auto tex = std::make_shared<Texture2D>(0, 0);
  if (!tex->LoadImage(bytes, error)) return nullptr;
  return tex;
}

bool Texture2D::LoadImage(std::string_view bytes, std::string* error) {
  // stb takes the length as an int, so anything longer has to be refused before the cast below.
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
  // Both limits are needed: 8192x8192 passes for each side but has four times kMaxPixels, while
  // 8192x2048 just fits. The product is formed in long long before comparing.
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || static_cast<long long>(w) * h > kMaxPixels) {
    SetError(error, "image size " + std::to_string(w) + "x" + std::to_string(h) + " is out of bounds");
    return false;
  }
  // The signature test has let only PNG and JPEG through, so the first byte is enough to tell them
  // apart.
  if (std::string why; bytes[0] == '\x89' && !CheckPngStructure(bytes, &why)) {
    SetError(error, why);
    return false;
  }
  // The final 4 asks for RGBA whatever the file holds; comp still reports the file's own channel
  // count.
  stbi_uc* decoded = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (!decoded) {
    SetError(error, std::string("cannot decode image: ") + stbi_failure_reason());
    return false;
  }
  width_ = w;
  height_ = h;
  // The pixels are copied, so stb's buffer can be freed right after.
  pixels_.assign(decoded, decoded + size_t(w) * size_t(h) * 4);
  stbi_image_free(decoded);
  return true;
}

Color32 Texture2D::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  // Four bytes per pixel: in an image 10 wide, (3, 2) is pixel 23 and starts at byte 92. The
  // bounds check above also covers an empty texture, where no index is valid.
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
  // The last argument is the row stride; rows are packed without padding. Clearing on failure
  // keeps a partly written file from reaching the caller.
  if (!stbi_write_png_to_func(AppendBytes, &out, width_, height_, 4, pixels_.data(), width_ * 4)) out.clear();
  return out;
}

std::string Texture2D::EncodeToJPG(int quality) const {
  std::string out;
  if (width_ == 0 || height_ == 0) return out;
  // A quality out of range is pulled in rather than refused: 0 becomes 1 and 250 becomes 100.
  quality = std::clamp(quality, 1, 100);
  if (!stbi_write_jpg_to_func(AppendBytes, &out, width_, height_, 4, pixels_.data(), quality)) out.clear();
  return out;
}

}  // namespace engine
