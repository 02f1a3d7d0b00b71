// The build's settings, read once from the app package's player.json: the debug and local hot-fix
// switches, addresses, and the outside services' account values (forms only; no real accounts).
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct ServiceSettings {
  std::string talkingDataAppId;    // 32 upper-case hexadecimal digits
  std::string talkingDataChannel;  // a short channel label
  std::string buglyAppId;          // 10 lower-case hexadecimal characters
  std::string oneSignalAppId;      // UUID 8-4-4-4-12
  std::string amplitudeApiKey;     // 32 lower-case hexadecimal digits
  std::string adjustAppToken;      // 12 lower-case letters and digits
  // The attribution app secret: a small secret id and four 32-bit integers. Never logged.
  long long adjustSecretId = 0;
  long long adjustSecretInfo[4] = {0, 0, 0, 0};
};

struct BuildSettings {
  // The application's identity and its first scene.
  std::string productName = "pokerclient";
  std::string companyName;
  std::string identifier = "local.pokerclient";
  std::string version = "1.0.0";
  std::string platform = "Android";  // Android, WindowsDesktop or Other
  std::string firstScene = "Splash";
  bool debugMode = false;
  bool localHotfix = false;
  std::string localHotfixProtocol = "http";
  std::string localHotfixHost = "127.0.0.1:8080";
  std::string localHotfixPath = "hotupdate";
  std::string localHotfixProjectName = "PokerClient";
  std::string updateHost = "update.example.com";
  std::string cdnHotUpdateUrl = "https://cdn.example.com/game_config/br_hot_update_url";
  std::string webUrl = "http://127.0.0.1:8080/";
  // Where the content library points before the hot-update record names the real server.
  std::string bundlePlaceholderUrl = "http://127.0.0.1/";
  // The well-known public host the network-detection view pings after the update server.
  std::string reachabilityHost = "www.google.com";
  int androidApiLevel = 0;  // the device API level the desktop native side reports
  // The memory the scripts' interpreter may hold, in MiB (0: no limit); past it an allocation fails
  // as a script error of the call that made it.
  int scriptMemoryLimitMB = 1024;
  // Permissions the desktop native side does not hold ("android.permission.INTERNET", ...); the
  // network ones are held otherwise.
  std::vector<std::string> revokedPermissions;
  // The content operator's Ed25519 public keys (64 hex digits each; two while a key is rotated).
  // Set: the hot update installs signed content only (bundlekit/README.md).
  std::vector<std::string> contentPublicKeys;
  ServiceSettings services;
  nlohmann::json raw = nlohmann::json::object();

  // Reads <dir>/player.json; missing members keep their defaults. False (error set, one line) when
  // the file is unreadable or not a JSON object, or when a setting has the wrong type (the error
  // names it: "player.json: the setting localHotfix.enabled must be true or false (it is "yes")").
  bool Load(const std::string& appDir, std::string* error);
  static BuildSettings& Current();
  // Fills the shell's static settings (AppConst, LocalHotfix, PokerConst defaults) from these and
  // revokes the listed permissions on the native side. Settings of libraries above this one (the
  // public reachability host) are applied by the host's ApplyBuildSettings.
  void Apply() const;
};
