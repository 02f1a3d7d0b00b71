/*
 * Settles which language the player gets and supplies texts in it from the host's text tables and
 * the templates' label files. GetPlayerLanguageShort picks the language once and stores it;
 * ChangeGameObjectLanuage applies a language's label texts to an instance and swaps its sprites.
 * Parsed files are cached by language code. Theme label files are merged into the label data of
 * their language, and themeLanguageSignMap records which ones, so those two maps have to be
 * dropped together.
 */
#include "client/localization/MultiLanguageUtil.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "client/base/AppData.h"
#include "client/base/Logger.h"
#include "client/base/PersistentDataMgr.h"
#include "client/base/PokerConst.h"
#include "client/base/Util.h"
#include "engine/core/Application.h"
#include "engine/core/Transform.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"

namespace {

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Empty pieces are kept and blanks are not trimmed: "en,pt," gives "en", "pt" and "".
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = list.find(',', start)) != std::string::npos; start = at + 1) out.push_back(list.substr(start, at - start));
  out.push_back(list.substr(start));
  return out;
}

nlohmann::json ReadSupportFile() {
  std::string path = Orrinet::Util::LanguageDirectory() + PokerConst::SupportLanguageFileName;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream buf;
  buf << in.rdbuf();
  auto doc = nlohmann::json::parse(buf.str());  // throws on bad JSON
  if (!doc.is_object()) throw std::runtime_error(path + " is not a JSON object");
  // Checking every member here lets ListOf read any of them as null or a string without a type
  // error.
  for (auto& [k, v] : doc.items())
    if (!v.is_string() && !v.is_null()) throw std::runtime_error(path + ": member " + k + " is not a string");
  return doc;
}

std::vector<std::string> ListOf(const nlohmann::json& doc, const std::string& member) {
  auto it = doc.find(member);
  if (it == doc.end()) throw std::runtime_error("the support list has no member \"" + member + "\"");
  // A null member is a valid empty list, whereas a missing one is an error.
  if (it->is_null()) return {};
  return SplitList(it->get<std::string>());
}

}  // namespace

// Asks the hook first, then the engine. Two codes are translated, "fil" to "ph" and "in", the
// older code for Indonesian, to "id"; others pass unchanged.
std::string MultiLanguageUtil::FindLanguageShort() {
  std::string code = deviceLanguage ? deviceLanguage() : engine::Application::systemLanguage();
  if (code == "fil") return "ph";
  if (code == "in") return "id";
  return code;
}

std::string MultiLanguageUtil::GetPlayerLanguageShort() {
  // A stored choice is returned without being checked against the support list. As the first call
  // stores its result, a later change of the device language has no effect while the key exists.
  if (PersistentDataMgr::HasKey(SELECT_LANGUAGE_KEY)) return PersistentDataMgr::GetString(SELECT_LANGUAGE_KEY);
  supportLanguage = GetSupportLanguage();
  std::string device = FindLanguageShort();
  // An unreadable support list arrives here empty, so the default is chosen and stored.
  std::string choice =
      std::find(supportLanguage->begin(), supportLanguage->end(), device) != supportLanguage->end() ? device
                                                                                                     : DEFAULT_LANGUAGE;
  PersistentDataMgr::SetString(SELECT_LANGUAGE_KEY, choice);
  return choice;
}

std::vector<std::string> MultiLanguageUtil::GetSupportLanguage() {
  try {
    std::string appKey;
    if (LocalChannelData* ch = AppData::ChannelData()) {
      // The member name is the app name in lower case without white space: "My Game" looks for
      // "mygame".
      for (char c : ch->AppName)
        if (!std::isspace(static_cast<unsigned char>(c))) appKey += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    auto doc = ReadSupportFile();
    // The app's own list replaces the common one entirely, even when it is null and therefore
    // empty.
    if (!appKey.empty() && doc.contains(appKey)) return ListOf(doc, appKey);
    return ListOf(doc, "common");
  } catch (const std::exception& e) {
    Logger::Warning(e.what());
    return {};
  }
}

std::vector<std::string> MultiLanguageUtil::GetCommonLanguage() {
  try {
    return ListOf(ReadSupportFile(), "common");
  } catch (const std::exception& e) {
    Logger::Warning(e.what());
    return {};
  }
}

// Stricter than the label parser: a malformed line or a repeated key throws with the file and line
// number, and the whole table is lost.
std::map<std::string, std::string> MultiLanguageUtil::ParseCSLocalizable(const std::string& text,
                                                                       const std::string& origin) {
  std::map<std::string, std::string> table;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // GetCSLocalizableData reads in binary mode, so the "\r" of Windows line ends is still there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The first separator splits the line, so a value may itself contain " = ".
    size_t sep = line.find(" = ");
    if (sep == std::string::npos)
      throw std::runtime_error(origin + ":" + std::to_string(number) + ": no \" = \" separator");
    std::string key = line.substr(0, sep);
    std::string value = line.substr(sep + 3);
    // The length test rejects a lone quote, which would otherwise pass as both the opening and the
    // closing one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
      throw std::runtime_error(origin + ":" + std::to_string(number) + ": no quoted value");
    if (table.count(key)) throw std::runtime_error(origin + ":" + std::to_string(number) + ": key " + key + " repeated");
    table.emplace(std::move(key), value.substr(1, value.size() - 2));
  }
  return table;
}

std::map<std::string, std::string> MultiLanguageUtil::GetCSLocalizableData(const std::string& language) {
  std::string path = Orrinet::Util::LanguageDirectory() + "CSLocalizable_" + Upper(language) + ".txt";
  std::ifstream in(path, std::ios::binary);
  // A missing file is an empty table, not an error; keys then read as "".
  if (!in) return {};
  std::stringstream buf;
  buf << in.rdbuf();
  return ParseCSLocalizable(buf.str(), path);
}

std::string MultiLanguageUtil::GetCSLocalizableText(const std::string& language, const std::string& key, bool usedCash) {
  auto cached = csLocalizableMap.find(language);
  if (!usedCash || cached == csLocalizableMap.end()) {
    // Erased first because emplace would keep an existing entry. If parsing throws, nothing is
    // cached and the next call reads the file again.
    csLocalizableMap.erase(language);
    cached = csLocalizableMap.emplace(language, GetCSLocalizableData(language)).first;
  }
  auto it = cached->second.find(key);
  return it == cached->second.end() ? "" : it->second;
}

std::optional<std::vector<std::string>> MultiLanguageUtil::LoadLabelFile(const std::string& language) {
  if (!readContentText) return std::nullopt;
  auto text = readContentText("Assets/Arts/Config/Runtime/Language/PrefabLabelIn_" + Upper(language) + ".txt");
  if (!text) return std::nullopt;
  return KelvoraLabelLanguageData::SplitLines(*text);
}

std::optional<std::vector<std::string>> MultiLanguageUtil::LoadThemeLabelFile(const std::string& language, int themeid) {
  if (!readContentText) return std::nullopt;
  auto text = readContentText("Assets/Slots/Themes/" + std::to_string(themeid) + "/Language/PrefabLabelIn_" +
                              Upper(language) + ".txt");
  if (!text) return std::nullopt;
  return KelvoraLabelLanguageData::SplitLines(*text);
}

KelvoraLabelLanguageData& MultiLanguageUtil::ReadLanguageLabelInfo(const std::string& language, bool usedCash) {
  if (usedCash) {
    auto it = labelLanguageDataMap.find(language);
    if (it != labelLanguageDataMap.end()) return *it->second;
  }
  labelLanguageDataMap.erase(language);
  // The fresh data contains no theme texts, so the marks saying they were merged must go too.
  themeLanguageSignMap.erase(language);
  auto lines = LoadLabelFile(language);
  // A missing file is cached as an object without labels. The returned reference holds until the
  // language is reread or the caches are cleared.
  auto data = std::make_unique<KelvoraLabelLanguageData>(language, lines ? *lines : std::vector<std::string>{});
  return *labelLanguageDataMap.emplace(language, std::move(data)).first->second;
}

void MultiLanguageUtil::ReadLanguageLabelInfo_Theme(const std::string& language, int themeid) {
  auto& merged = themeLanguageSignMap[language];
  if (std::find(merged.begin(), merged.end(), themeid) != merged.end()) return;
  KelvoraLabelLanguageData& data = ReadLanguageLabelInfo(language, true);
  auto lines = LoadThemeLabelFile(language, themeid);
  // An absent theme file is not marked as merged, so a later call looks for it again.
  if (!lines || lines->empty()) return;
  data.InterpretText(*lines);
  // Looked up anew because ReadLanguageLabelInfo may have erased the entry that `merged` refers
  // to.
  themeLanguageSignMap[language].push_back(themeid);
}

std::map<std::string, std::string> MultiLanguageUtil::FindLableInfoByPath(const std::string& path,
                                                                        const std::string& language) {
  return ReadLanguageLabelInfo(language, true).FindAllLabelDataByPath(path);
}

// Builds the path from the object upwards, stopping below the UI root or UI camera: a "Label" in
// "Panel" in "Shop" gives "Shop/Panel/Label".
std::string MultiLanguageUtil::GetGameObjectPath(const engine::GameObject* go) {
  if (!go) return "";
  std::string path = go->name();
  const engine::GameObject* uiRoot = uiRootObject ? uiRootObject() : nullptr;
  const engine::GameObject* uiCamera = uiCameraObject ? uiCameraObject() : nullptr;
  for (engine::Transform* t = go->transform()->parent(); t; t = t->parent()) {
    const engine::GameObject* above = t->gameObject();
    if (above == uiRoot || above == uiCamera) break;
    path = above->name() + "/" + path;
  }
  return path;
}

engine::GameObject* MultiLanguageUtil::ChangeGameObjectLanuage(const std::string& path, engine::GameObject* go,
                                                              const std::string& language) {
  if (!go) return go;
  std::string assetPath = realAssetPath ? realAssetPath(path) : path;
  size_t slash = assetPath.rfind('/');
  // A template's ending is ".tpl.json" as a whole (the asset is named without it); other
  // assets lose their last extension.
  static const std::string kTemplateEnding = ".tpl.json";
  size_t dot = assetPath.size() > kTemplateEnding.size() &&
                       assetPath.compare(assetPath.size() - kTemplateEnding.size(), kTemplateEnding.size(),
                                         kTemplateEnding) == 0
                   ? assetPath.size() - kTemplateEnding.size()
                   : assetPath.rfind('.');
  // The dot must come after the last slash, or a dot in a folder name would be taken for an
  // extension.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    const std::string ext = assetPath.substr(dot);
    // Removes every occurrence of the ending, as the label parser does with template paths, so
    // both sides form the same key: "UI/Shop.tpl.json" becomes "UI/Shop".
    for (size_t at; (at = assetPath.find(ext)) != std::string::npos;) assetPath.erase(at, ext.size());
  }
  std::map<std::string, std::string> labels;
  try {
    // On failure the labels stay empty and only their step is skipped; sprites are still switched.
    labels = FindLableInfoByPath(assetPath, language);
  } catch (const std::exception& e) {  // a broken label file: the instance keeps its own texts
    Logger::Error(std::string("MultiLanguageUtil.ChangeGameObjectLanuage: ") + e.what());
  }
  slash = assetPath.rfind('/');
  const std::string templateName = slash == std::string::npos ? assetPath : assetPath.substr(slash + 1);

  if (!labels.empty()) {
    for (engine::ui::Label* label : go->GetComponentsInChildren<engine::ui::Label>(true)) {
      std::string labelPath = GetGameObjectPath(label->gameObject());
      const std::string first = labelPath.substr(0, labelPath.find('/'));
      // Label files name the root after the template, but an instance may be called otherwise:
      // with template "Shop", "Shop(Clone)/Label" is looked up as "Shop/Label". Every occurrence
      // of the root's name is replaced, and the search resumes behind each match so that inserted
      // names are not matched again.
      if (!first.empty() && first != templateName) {
        std::string replaced;
        for (size_t from = 0;;) {
          size_t at = labelPath.find(first, from);
          replaced += labelPath.substr(from, at == std::string::npos ? std::string::npos : at - from);
          if (at == std::string::npos) break;
          replaced += templateName;
          from = at + first.size();
        }
        labelPath = std::move(replaced);
      }
      auto it = labels.find(labelPath);
      if (it == labels.end()) continue;
      std::string text = it->second;
      // A backslash and "n" still present after Unescape were written in the file with a doubled
      // backslash; they become a line break here.
      for (size_t at = 0; (at = text.find("\\n", at)) != std::string::npos; ++at) text.replace(at, 2, "\n");
      label->set_text(std::move(text));
    }
  }
  for (engine::ui::Sprite* sprite : go->GetComponentsInChildren<engine::ui::Sprite>(true))
    if (sprite->mIsMulitLanguage) ChangeSpriteLanguage(*sprite);
  return go;
}

void MultiLanguageUtil::ChangeSpriteLanguage(engine::ui::Sprite& sprite) {
  // Sprites follow the stored choice, not the language passed to ChangeGameObjectLanuage.
  const std::string language = PersistentDataMgr::GetString(SELECT_LANGUAGE_KEY, DEFAULT_LANGUAGE);
  auto at = std::find(sprite.mCommonSupLang.begin(), sprite.mCommonSupLang.end(), language);
  if (at == sprite.mCommonSupLang.end()) return;
  // The two lists run in parallel: the language's position in the first selects the image name in
  // the second. If that name is missing or empty, the sprite keeps its image.
  size_t index = static_cast<size_t>(at - sprite.mCommonSupLang.begin());
  if (index >= sprite.mMulitLanguageList.size() || sprite.mMulitLanguageList[index].empty()) return;
  sprite.set_spriteName(sprite.mMulitLanguageList[index]);
  if (!sprite.mIsMulitLanguageSnap) return;
  // Must follow set_spriteName, so that the size comes from the new image; if none is found, the
  // old size stays.
  if (const engine::ui::SpriteData* image = sprite.GetAtlasSprite()) sprite.SetDimensions(image->width, image->height);
}

// Ends the validity of references from ReadLanguageLabelInfo. The player's stored language is not
// touched.
void MultiLanguageUtil::ClearCaches() {
  labelLanguageDataMap.clear();
  csLocalizableMap.clear();
  themeLanguageSignMap.clear();
  supportLanguage.reset();
}
