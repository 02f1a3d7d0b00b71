// The channel record text.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "client/base/AppData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    // The parsed record is dropped; a std::exception is an accepted refusal, while anything else
    // ends the run.
    AppData::Parse(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception&) {
  }
  return 0;
}
