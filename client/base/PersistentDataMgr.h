// The key/value preference store of the host and the scripts. Every key is stored with the
// Version prefix in front of it. The remembered password (passwordKey) is a credential: it is kept
// encrypted at rest (AES-256-GCM) under a random key held in a file only the user may read, outside
// the store; reads give back exactly what was stored.
#pragma once
#include <string>

class PersistentDataMgr {
 public:
  static inline std::string Version;
  static inline std::string autoTypeKey = "LoginType";
  static inline std::string accountKey = "Account";
  static inline std::string passwordKey = "Password";

  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static void Save();

  // Where the at-rest key lives (default: <data folder>/keys/prefs.key); tests point it elsewhere.
  static void SetKeyFile(const std::string& path);
  static std::string KeyFile();
  // At start, once the store is loaded: puts a loosened key file back to 0600 and its folder to
  // 0700, and replaces a damaged key file with a new key (the values sealed under the old one
  // cannot be read any more and are dropped, logged once). A damaged key found later is replaced
  // when the next password is sealed; a sealed value that cannot be read is dropped at its read.
  static void SecureKeyFile();
};
