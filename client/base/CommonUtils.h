// File-based key/value helpers, speed texts, version comparison, hashing and small platform checks.
#pragma once
#include <string>

class CommonUtils {
 public:
  static std::string FileRootPath();
  static std::string GetFileContent(const std::string& fileName);
  static void SaveFileContent(const std::string& fileName, const std::string& content);
  // The file is a JSON object of strings.
  static void SaveToFile(const std::string& fileName, const std::string& key, const std::string& val);
  static void SaveKeyFile(const std::string& fileName, const std::string& key, const std::string& val);
  static std::string GetByFile(const std::string& fileName, const std::string& key, const std::string& delVal);
  static void DelByFile(const std::string& fileName, const std::string& key);
  // The file is a JSON object of objects of strings.
  static std::string GetPlayerInfo(const std::string& fileName, const std::string& id, const std::string& key,
                                   const std::string& delVal);
  static void SavePlayerInfo(const std::string& fileName, const std::string& id, const std::string& key,
                             const std::string& value);
  // The numeric value of a key code by name ("A" -> 97, "Escape" -> 27, ...); -1 when unknown.
  static int GetKeyCodeNum(const std::string& key);
  static std::string TransformNetSpeedStr(double distance, double time);
  // 1, 0 or -1; throws std::invalid_argument for a component that is not a number.
  static int CompareVersion(const std::string& versionA, const std::string& versionB);
  static std::string EscapeURL(const std::string& url);
  static std::string CreateMD5Hash(const std::string& input);
  static bool IsWifiConnect();
  static void ReportException(const std::string& name, const std::string& message, const std::string& stackTrace);
};
