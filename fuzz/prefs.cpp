// A preference store file as found on disk (possibly damaged).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id keeps fuzzers running side by side from overwriting each other's file.
  static std::string path = "/tmp/fuzz-prefs-" + std::to_string(::getpid()) + ".json";
  engine::Log::SetEnabled(false);
  // The temporary stream is closed at the end of this statement, so the bytes are on file before
  // Load opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  engine::Prefs::Load(path);
  for (const auto& k : engine::Prefs::Keys()) {
    engine::Prefs::GetInt(k);
    engine::Prefs::GetFloat(k);
    engine::Prefs::GetString(k);
  }
  engine::Prefs::Reset();
  ::unlink(path.c_str());
  ::unlink((path + ".bad").c_str());
  return 0;
}
