// The network-detection view: checks the network, the game's update server and a well-known public
// host in turn, shows what it found and reports the player's choice to the scripts as a JSON object
// of strings through KelvoraHttpClient::ReceiveNetDetectionHandler, members in the order they were
// first set: "network" ("0" or "-1"), "server" and "google" (ping milliseconds, or the resolution
// error text), "btn" ("retry", "close" or "skip").
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace engine::ui {
class Button;
class Grid;
class Label;
}  // namespace engine::ui

namespace Brennic::Net {

class NetWorkDetectionView : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "NetWorkDetectionView"; }
  bool WantsUpdate() const override { return false; }

  engine::Ref<engine::ui::Label> _tipsContent;   // "ContentLabel"
  engine::Ref<engine::ui::Button> _retryBtn;     // "Btns/Confirm"
  engine::Ref<engine::ui::Button> _toSettingBtn;  // "Btns/Cancel"
  engine::Ref<engine::ui::Button> _closeBtn;     // "CloseBtn"
  engine::Ref<engine::ui::Button> _skipBtn;      // "Btns/Skip"
  engine::Ref<engine::ui::Grid> _btnsGrid;       // "Btns"

  nlohmann::ordered_map<std::string, std::string> _resDic;
  bool _isConnectedNetwork = false;
  bool _isConnectedServer = false;
  bool _isConnectedGoogle = false;
  const std::string _sucStr;
  const std::string _faildStr;

  NetWorkDetectionView();
  bool canSkip() const { return _canSkip; }
  void set_canSkip(bool on) { _canSkip = on; }

  void Awake() override;
  void Start() override;

  // Shows retry and settings as asked, skip only when asked and allowed; the close button stays.
  void RefreshBtns(bool retryBtn, bool settingBtn, bool skipBtn);
  void OnRetry() { Close("retry"); }
  void OnClose() { Close("close"); }
  void OnSkip() { Close("skip"); }
  void OnSetting();
  // The result map as the JSON text the scripts receive.
  std::string ResultJson() const;

  // The system screens the settings button opens; the native bridge installs them. Without one the
  // press is logged.
  static inline std::function<void()> openSysSetting;
  static inline std::function<void()> openAppDetailsSetting;

  static void RegisterType();
  // Puts the view (template PokerConst::NetDetectionViewPath) under the UI root; skip is offered
  // only with canSkip. False (logged) when the view cannot be made. This is the detection-view
  // service the host's set-up lends to the libraries below (NetWorkUtils.OpenNetworkDetection).
  static bool Open(bool canSkip);

 private:
  engine::Task Detect();
  void Show(const std::string& text);
  void Close(const std::string& btn);
  bool _canSkip = false;
  std::string _log;
};

}  // namespace Brennic::Net
