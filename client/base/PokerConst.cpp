#include "client/base/PokerConst.h"

#include <algorithm>
#include <cctype>

#include "client/base/AppData.h"
#include "client/base/PersistentDataMgr.h"
#include "engine/core/Application.h"

namespace {
std::string Lang() {
  std::string l = engine::Application::systemLanguage().substr(0, 2);
  std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return l;
}
}  // namespace

void PokerConst::EnsureConfigured() {
  if (configured_) return;
  configured_ = true;
  SetServerConfig();
}

std::string PokerConst::GetServerCode() {
  std::string code = ServerCodeOf();
  // The first answer of an install sticks: stored at once, it is what later launches read, also
  // when the device's language has changed meanwhile (until the preferences are cleared).
  if (PersistentDataMgr::GetString("ServerCode").empty())
    PersistentDataMgr::SetString("ServerCode", code == "es" ? "es" : "pt");
  return code;
}

std::string PokerConst::ServerCodeOf() {
  LocalChannelData* ch = AppData::ChannelData();
  std::string id = ch ? ch->ChannelID : "";
  if (id == "2001") return "pt";
  if (id == "2003" || id == "1003") return "es";
  std::string stored = PersistentDataMgr::GetString("ServerCode");
  if (!stored.empty()) return stored;
  static const char* const kPortugueseFirst[] = {"2004", "1004", "2006", "2101", "2005", "1005", "2009"};
  for (const char* c : kPortugueseFirst)
    if (id == c) return Lang() == "pt" ? "pt" : "es";
  return Lang() == "es" ? "es" : "pt";
}

void PokerConst::SetServerConfig() {
  configured_ = true;
  PersistentDataMgr::SetString("ServerCode", GetServerCode() == "es" ? "es" : "pt");
}

bool PokerConst::IsSupportASTC() { return false; }  // desktop graphics decode no ASTC
