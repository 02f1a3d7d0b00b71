// The player's language, the languages this build supports, the host's own text tables and the
// per-language label files that relabel freshly made screens.
//
// Support file (<language folder>/SupportLanguage.txt): a JSON object of strings; "common" is the
// default list, a member named by the app key (the channel's AppName without blanks, lower-cased)
// is that app's list; lists are codes separated by ",".
// Text table (<language folder>/CSLocalizable_<CODE>.txt): lines `key = "value"`; the key is the text
// before the first " = ", the value the rest with its first and last character removed; no escapes.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/localization/KelvoraLabelLanguageData.h"

namespace engine {
class GameObject;
namespace ui {
class Sprite;
}
}  // namespace engine

class MultiLanguageUtil {
 public:
  static inline const std::string DEFAULT_LANGUAGE = "en";
  static inline const std::string SELECT_LANGUAGE_KEY = "SelectLanguage";

  static std::string GetPlayerLanguageShort();
  static std::string GetSystemLanguageShort() { return FindLanguageShort(); }
  static std::string FindLanguageShort();
  static std::vector<std::string> GetSupportLanguage();
  static std::vector<std::string> GetCommonLanguage();

  // The key's text ("" when the table has no such key). A table that cannot be loaded (a malformed
  // line, a repeated key) throws std::runtime_error naming the file and line; nothing is cached,
  // so the next lookup reads the file again.
  static std::string GetCSLocalizableText(const std::string& language, const std::string& key, bool usedCash);
  // Lines are `key = "value"`: the key is the text before the first " = ", the value the rest
  // without its surrounding quotes. Empty lines are skipped. Throws std::runtime_error for a line
  // without the separator or a quoted value, or a repeated key.
  static std::map<std::string, std::string> GetCSLocalizableData(const std::string& language);
  static std::map<std::string, std::string> ParseCSLocalizable(const std::string& text, const std::string& origin);

  static KelvoraLabelLanguageData& ReadLanguageLabelInfo(const std::string& language, bool usedCash);
  static void ReadLanguageLabelInfo_Theme(const std::string& language, int themeid);
  static std::map<std::string, std::string> FindLableInfoByPath(const std::string& path, const std::string& language);

  // Relabels a fresh instance of the template loaded as `path`: every label under go (inactive ones
  // too) whose path below the UI root, with its first segment replaced by the template's file name,
  // has a text in the language's label data takes that text ("\\n" becomes a line break); every
  // multi-language sprite shows its image for the selected language. Returns go.
  static engine::GameObject* ChangeGameObjectLanuage(const std::string& path, engine::GameObject* go,
                                                     const std::string& language);
  // Shows the sprite's image for the selected language (persistent "SelectLanguage", default "en")
  // when its settings list one; otherwise the sprite is left as it is.
  static void ChangeSpriteLanguage(engine::ui::Sprite& sprite);
  // The slash-separated path from below the UI root (or the UI camera object) down to go.
  static std::string GetGameObjectPath(const engine::GameObject* go);

  // The label files come from the content library; it installs this reader (asset path -> text).
  static inline std::function<std::optional<std::string>(const std::string& assetPath)> readContentText;
  // Installed by the host's set-up (the content and UI libraries sit above this one): the real
  // asset path of a template (the app's own variant when it has one; the path itself when
  // nothing is installed), and the UI root and UI camera objects that end a relabelled object's
  // path (none when nothing is installed: the path then runs up to the scene root).
  static inline std::function<std::string(const std::string& path)> realAssetPath;
  static inline std::function<const engine::GameObject*()> uiRootObject;
  static inline std::function<const engine::GameObject*()> uiCameraObject;
  // The device's language as the native side reports it (empty without a platform bridge).
  static inline std::function<std::string()> deviceLanguage;
  static std::optional<std::vector<std::string>> LoadLabelFile(const std::string& language);
  static std::optional<std::vector<std::string>> LoadThemeLabelFile(const std::string& language, int themeid);

  // The last support list computed by GetPlayerLanguageShort.
  static inline std::optional<std::vector<std::string>> supportLanguage;
  static void ClearCaches();

 private:
  static inline std::map<std::string, std::unique_ptr<KelvoraLabelLanguageData>> labelLanguageDataMap;
  static inline std::map<std::string, std::map<std::string, std::string>> csLocalizableMap;
  static inline std::map<std::string, std::vector<int>> themeLanguageSignMap;
};
