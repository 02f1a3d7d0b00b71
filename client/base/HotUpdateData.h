// The hot-update record: the update endpoint's answer, telling which app versions and content
// revisions the operator accepts and where the content lives. Kept in AppData for the scripts too.
#pragma once
#include <string>

class HotUpdateData {
 public:
  std::string MinVersion;
  std::string Version;
  int MinSvnVersion = 0;
  int SvnVersion = 0;
  std::string DownLoadURL;
  std::string ServerURL;
  std::string BDicPath;
  std::string VDic;

  // Reads the record from a JSON object. Keys match fields by name whatever their letter case;
  // unknown keys are ignored, missing ones keep the defaults. Throws std::runtime_error when the
  // text is not a JSON object or a value has the wrong kind (a string where a number belongs, or a
  // number that does not fit 32 bits).
  static HotUpdateData FromJson(const std::string& text);

  std::string ToString() const;
  // ServerURL + BDicPath + "/" + the platform folder + "/".
  std::string GetBundlePath() const;
  const std::string& GetVersionsPath() const { return VDic; }
};

// Outcome of comparing the app and the content with the record.
enum class AppVersionState : int {
  MustUpdateAPP = 0,
  HaveNewerApp = 1,
  MustHotUpdateData = 2,
  HaveNewerData = 3,
  NotHotUpdate = 4,
};
