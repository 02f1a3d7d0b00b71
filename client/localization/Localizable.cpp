/*
 * Fetches the host's own texts in the player's language and fills in sizes and step counts.
 * Lookups pass through Text, which uses the cached table and turns a failure into an empty string.
 */
#include "client/localization/Localizable.h"

#include "client/base/Logger.h"
#include "client/localization/MultiLanguageUtil.h"

std::string Localizable::Text(const std::string& key) {
  try {
    return MultiLanguageUtil::GetCSLocalizableText(MultiLanguageUtil::GetPlayerLanguageShort(), key, true);
  } catch (const std::exception& e) {
    Logger::Error(std::string("Localizable: ") + e.what());
    return "";
  }
}

std::string Localizable::GetGameStateStr(int type) {
  switch (type) {
    case 0: return Text("CheckingVersion");
    case 1: return Text("Updating");
    case 2: return Text("Loading");
    default: return "";
  }
}

std::string Localizable::GetHotUpgradeTips(const std::string& size) {
  std::string format = Text("UpgradeTips");
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    // Replaces each "{0}". The inserted size is not scanned again, and near the end a shorter
    // remainder simply fails to match.
    if (format.compare(i, 3, "{0}") == 0) {
      out += size;
      i += 2;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string Localizable::GetVersionCheckStr(int step) {
  return GetGameStateStr(0) + " (" + std::to_string(step) + "/11)";
}

std::string Localizable::GetUpdateCheckStr(int step) {
  return GetGameStateStr(1) + " (" + std::to_string(step) + "/1)";
}
