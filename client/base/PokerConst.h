// Names of content files, bundles, view templates and preference keys; the default address of
// the hot-update information; the game-server region of this install.
#pragma once
#include <string>

class PokerConst {
 public:
  static inline std::string SvnVersionKey = "SvnVersionKey";
  static inline std::string HotUpdateInfoFile = "HotUpdate.txt";
  static inline std::string ServerInfoBundleName = "Info";
  static inline std::string LocalInfoBundleName = "Info_Local";
  static inline std::string LocalFileVersionName = "Info_Version";
  static inline std::string LanguageBundleName = "language";
  static inline std::string CSLanguageZipName = "CSLanguage.zip";
  static inline std::string SupportLanguage = "SupportLanguage";
  static inline std::string SupportLanguageFileName = "SupportLanguage.txt";
  static inline std::string CSLanguageVersionFileName = "CSLanguageVersion.txt";
  static inline std::string SupportLanguageBundleName = "Language/SupportLanguage";
  static inline std::string PrefabLabelLanguage = "PrefabLabelIn_{0}";
  static inline std::string PrefabLabelLanguageBundleName = "Language/PrefabLabelIn_{0}";
  static inline std::string DeviceTimeStampKey = "DeviceTimeStampKey";
  static inline std::string RunningKey = "RunningKey";
  static inline std::string LoadingViewPath = "UI/Reservation/Prefab/Loading";
  static inline std::string TipsViewPath = "UI/Reservation/Prefab/LocalTipsPanel";
  static inline std::string NetDetectionViewPath = "UI/Reservation/Prefab/UINetWorkDetection";
  static inline std::string CSLanguageVersionKey = "CSLanguageVersionKey";
  static inline std::string HotUpdateURLProtocolKey = "HotUpdateURLProtocolKey";
  static inline std::string HotUpdateURLHostKey = "HotUpdateURLHostKey";
  static inline std::string HotUpdateURLPathKey = "HotUpdateURLPathKey";
  static inline std::string HotUpdateURLValidCount = "HotUpdateURLValidCount";
  static inline std::string LocalHotUpdateVersionKey = "IsSkipLocalHotUpdateKey";
  static inline std::string HotUpdateURLProtocol = "https";
  static inline std::string HotUpdateURLHost = "update.example.com";  // replaced by the build settings
  static inline std::string HotUpdateURLPath = "version/upgrade/client_update_config";
  static inline std::string CDNHotUpdateURL = "https://cdn.example.com/game_config/br_hot_update_url";

  // "pt" or "es" (or a stored region) for this install; stored when none is stored yet.
  static std::string GetServerCode();
  static void SetServerConfig();
  static bool IsSupportASTC();
  // Runs SetServerConfig once per process (the first use of the class); later calls do nothing.
  static void EnsureConfigured();
  static void ResetForTests() { configured_ = false; }

 private:
  // The region by the channel, the stored code and the device language.
  static std::string ServerCodeOf();
  static inline bool configured_ = false;
};
