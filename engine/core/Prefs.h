// Typed key/value preference store (int, float, string) kept in one file of the data folder.
// Loaded at start; written by Save and at quit through a temporary file, fsync and rename, so a
// write torn at any point leaves either the previous store or the new one, never a mix.
#pragma once
#include <string>
#include <vector>

namespace engine {

class Prefs {
 public:
  // Loads the store from path (a missing file is an empty store). A damaged file is kept aside
  // as path + ".bad" and the store starts empty; returns false in that case. Earlier damaged
  // stores move on to path + ".bad.1", ".bad.2", ...: the newest kKeptDamaged are kept.
  static bool Load(const std::string& path);
  static constexpr int kKeptDamaged = 5;
  static const std::string& path() { return path_; }

  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  // A key stored with another type reads as the default.
  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static std::vector<std::string> Keys();

  // Writes the store now; false (and a log line) when the file could not be written.
  static bool Save();
  static bool dirty();

  static void Reset();  // forget everything in memory and the path (tests)

 private:
  static inline std::string path_;
};

// Writes data to path atomically (temporary file beside it, fsync, rename, fsync of the folder).
bool WriteFileAtomic(const std::string& path, const std::string& data, std::string* error = nullptr);

}  // namespace engine
