// Downloaded images and sound files: PNG/JPEG decoding with its size bound, and WAV parsing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/media/AudioClip.h"
#include "engine/media/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto tex = engine::Texture2D::Decode(bytes)) (void)tex->GetPixel(tex->width() - 1, tex->height() - 1);
  if (auto clip = engine::AudioClip::DecodeWav(bytes)) (void)clip->EncodeWav();
  return 0;
}
