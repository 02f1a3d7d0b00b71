// Label files and host text tables from the language package and the content library.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "client/localization/KelvoraLabelLanguageData.h"
#include "client/localization/MultiLanguageUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    KelvoraLabelLanguageData d("en", KelvoraLabelLanguageData::SplitLines(text));
    for (auto& [path, labels] : d.allLabelData) d.FindAllLabelDataByPath(path);
  } catch (const std::runtime_error&) {
  }
  try {
    MultiLanguageUtil::ParseCSLocalizable(text, "fuzz");
  } catch (const std::runtime_error&) {
  }
  KelvoraLabelLanguageData::Unescape(text);
  return 0;
}
