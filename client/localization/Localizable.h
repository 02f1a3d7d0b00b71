// The host's own named texts. Localized ones come from the host text table of the player's
// language (an absent key reads as ""); the others are fixed English texts.
#pragma once
#include <string>

#include "client/base/HostServices.h"

class Localizable {
 public:
  static std::string GoDownLoad() { return Text("GoDownLoad"); }
  static std::string ExitGame() { return Text("ExitGame"); }
  static std::string Update() { return Text("Update"); }
  static std::string Retry() { return Text("Retry"); }
  static std::string AppOutDate() { return Text("AppOutDate"); }
  static std::string NewVersionApp() { return Text("NewVersionApp"); }
  static std::string Skip() { return Text("Skip"); }
  static std::string InitError() { return Text("InitError"); }
  static std::string NetWorkError() { return Text("NetWorkError"); }
  static std::string UpgradeError() { return Text("UpgradeError"); }
  static std::string ZipError() { return Text("ZipError"); }
  static std::string DownLoadTips() { return Text("DownLoadTips"); }
  static std::string UseFlow() { return Text("UseFlow"); }
  static std::string Tips() { return Text("Tips"); }
  static std::string PCConnectAdministrator() { return Text("PCConnectAdministrator"); }

  static std::string GetGameStateStr(int type);
  static std::string GetHotUpgradeTips(const std::string& size);
  static std::string GetVersionCheckStr(int step);
  static std::string GetUpdateCheckStr(int step);

  static inline const std::string Confirm = "Confirm";
  static inline const std::string Cancel = "Cancel";
  static inline const std::string VFileNotFound = "Version file not found";
  static inline const std::string& InitFaild = Brennic::HostServices::InitFaild;
  static inline const std::string SpaceNoEnough = "Device space insufficient!";
  static inline const std::string DecompressFileError = "File Error!";
  static inline const std::string NetworkDetection = "Network Detection";
  static inline const std::string NetworkReachable = "Network reachable";
  static inline const std::string ServerReachable = "Server reachable";
  static inline const std::string GoogleReachable = "Google reachable";
  static inline const std::string Suc = "suc";
  static inline const std::string Faild = "faild";
  static inline const std::string NoNetWorkTips = "Tips:Make sure the network is valid before trying again.";
  static inline const std::string NoNetWorkPermissionTips =
      "Tips:Make sure that Network Permissions is turned on or Switch Network Retry.";
  static inline const std::string WaitingTips = "waiting...";

  // The text of key in the player's language table ("" when absent). A table that cannot be
  // loaded is logged and reads as "" here: the host's own dialogs must still be able to show.
  static std::string Text(const std::string& key);
};
