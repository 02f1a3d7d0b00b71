/*
 * Runs a staged connection check and shows its progress as a growing coloured log. Start launches
 * Detect, which tests for a network, then the game's server, then a public host, and stops at the
 * first stage that settles the matter. The outcome decides which buttons appear, and the findings
 * gather in _resDic. Closing the view adds the button used, hands the findings to the HTTP
 * client's handler as JSON and destroys the view.
 */
#include "client/ui/NetWorkDetectionView.h"

#include "client/base/Logger.h"
#include "client/base/PokerConst.h"
#include "client/content/ResourceManager.h"
#include "client/ui/IMO.h"
#include "client/localization/Localizable.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "client/net/http/NetWorkUtils.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/services/Services.h"
#include "engine/ui/Button.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Label.h"

namespace Brennic::Net {

namespace {

template <class T>
T* ChildComponent(engine::GameObject* root, const char* path) {
  engine::Transform* t = root->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

void ShowButton(const engine::Ref<engine::ui::Button>& button, bool on) {
  if (engine::ui::Button* b = button.get()) b->gameObject()->SetActive(on);
}

const std::string kWaitColour = "[DC8A4C]";
const std::string kFailColour = "[F81A00]";

}  // namespace

// The coloured result words are built once for each view, so a later change of the localized texts
// does not reach a view that is already open.
NetWorkDetectionView::NetWorkDetectionView()
    : _sucStr("[00FF11]" + Localizable::Suc + "[-]"), _faildStr(kFailColour + Localizable::Faild + "[-]") {}

void NetWorkDetectionView::Awake() {
  engine::GameObject* root = gameObject();
  _tipsContent = ChildComponent<engine::ui::Label>(root, "ContentLabel");
  _retryBtn = ChildComponent<engine::ui::Button>(root, "Btns/Confirm");
  _toSettingBtn = ChildComponent<engine::ui::Button>(root, "Btns/Cancel");
  _closeBtn = ChildComponent<engine::ui::Button>(root, "CloseBtn");
  _skipBtn = ChildComponent<engine::ui::Button>(root, "Btns/Skip");
  _btnsGrid = ChildComponent<engine::ui::Grid>(root, "Btns");
  engine::Ref<NetWorkDetectionView> self(this);
  // Wraps a member function as a click handler that checks through the Ref that the view still
  // exists.
  auto on = [self](void (NetWorkDetectionView::*handler)()) {
    return [self, handler] {
      if (NetWorkDetectionView* v = self.get()) (v->*handler)();
    };
  };
  if (auto* b = _retryBtn.get()) b->onClick.Add(on(&NetWorkDetectionView::OnRetry));
  if (auto* b = _toSettingBtn.get()) b->onClick.Add(on(&NetWorkDetectionView::OnSetting));
  if (auto* b = _closeBtn.get()) b->onClick.Add(on(&NetWorkDetectionView::OnClose));
  if (auto* b = _skipBtn.get()) b->onClick.Add(on(&NetWorkDetectionView::OnSkip));
  // The choice buttons stay hidden until Detect knows which of them fit the result.
  RefreshBtns(false, false, false);
}

void NetWorkDetectionView::Start() { StartTask(Detect()); }

void NetWorkDetectionView::Show(const std::string& text) {
  if (engine::ui::Label* label = _tipsContent.get()) label->set_text(text);
}

engine::Task NetWorkDetectionView::Detect() {
  Show(kWaitColour + Localizable::WaitingTips + "[-]");
  // Gives the waiting text a moment on screen before the first result replaces it.
  co_await engine::WaitForSeconds(0.1);

  _isConnectedNetwork = NetWorkUtils::IsConnectedNetwork();
  _resDic["network"] = _isConnectedNetwork ? "0" : "-1";
  // Assigns where the later stages append, so the log starts afresh here.
  _log = kWaitColour + Localizable::NetworkReachable + "..." + (_isConnectedNetwork ? _sucStr : _faildStr) + "\n";
  if (!_isConnectedNetwork) {
    Show(_log + "\n" + kFailColour + Localizable::NoNetWorkTips + "[-]");
    RefreshBtns(false, true, false);
    co_return;
  }
  Show(_log);

  // Builds the callback for one ping. The flag is captured by reference, so found must be a member
  // and not a short-lived local; text and key are copied. A time of 35 stores "35" under the key,
  // while zero or less counts as a failure and stores the error text.
  auto finding = [this](bool& found, const std::string& text, const char* key) {
    return [this, &found, text, key](int time, const std::string& error) {
      found = time > 0;
      _log += text + "..." + (found ? _sucStr : _faildStr) + "\n";
      Show(_log);
      _resDic[key] = found ? std::to_string(time) : error;
    };
  };
  // The callback has to run before this await ends, because the next line branches on the flag it
  // sets.
  co_await NetWorkUtils::PingCheck(PokerConst::HotUpdateURLHost,
                                   finding(_isConnectedServer, Localizable::ServerReachable, "server"));
  if (_isConnectedServer) {
    RefreshBtns(true, false, false);
    co_return;
  }

  // Reached only when the server did not answer. The public host tells trouble with the server
  // from a device on which nothing can be reached.
  co_await NetWorkUtils::PingCheck(NetWorkUtils::PublicReachabilityHost,
                                   finding(_isConnectedGoogle, Localizable::GoogleReachable, "google"));
  if (_isConnectedGoogle) {
    // The internet works but the server does not, so skipping is offered next to retrying and the
    // findings are reported.
    RefreshBtns(true, false, true);
    engine::services::CrashReports::ReportException("NetworkException", ResultJson(), "NetWorkChekView");
    engine::services::Social::LogAppEvent("qz_con_server_error");
    co_return;
  }
  _log += "\n" + kFailColour + Localizable::NoNetWorkPermissionTips + "[-]";
  Show(_log);
  RefreshBtns(false, true, false);
}

void NetWorkDetectionView::RefreshBtns(bool retryBtn, bool settingBtn, bool skipBtn) {
  ShowButton(_retryBtn, retryBtn);
  ShowButton(_toSettingBtn, settingBtn);
  // Skip needs both a result that allows it and the permission given to Open.
  ShowButton(_skipBtn, skipBtn && _canSkip);
  // Laid out again after the switching, so that the visible buttons close the gaps left by hidden
  // ones.
  if (engine::ui::Grid* grid = _btnsGrid.get()) grid->Reposition();
}

std::string NetWorkDetectionView::ResultJson() const {
  // The ordered type keeps the keys in the order in which _resDic yields them, for example
  // {"network":"0","server":"35"}.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (auto& [key, value] : _resDic) out[key] = value;
  return out.dump();
}

void NetWorkDetectionView::Close(const std::string& btn) {
  // Stored before ResultJson is called, so that the handler's JSON includes the button.
  _resDic["btn"] = btn;
  KelvoraHttpClient* client = KelvoraHttpClient::getInstance();
  if (client->ReceiveNetDetectionHandler) client->ReceiveNetDetectionHandler.Invoke(ResultJson());
  engine::Destroy(gameObject());
}

// Chooses the page by the stage that failed: the system's network settings without a network, the
// app's own page when there is a network but neither host answered. Without a native bridge it
// only logs a warning.
void NetWorkDetectionView::OnSetting() {
  if (!_isConnectedNetwork) {
    if (openSysSetting)
      openSysSetting();
    else
      Logger::Warning("NetWorkDetectionView: no native bridge to open the network settings");
  } else if (!_isConnectedServer && !_isConnectedGoogle) {
    if (openAppDetailsSetting)
      openAppDetailsSetting();
    else
      Logger::Warning("NetWorkDetectionView: no native bridge to open the app's settings page");
  }
}

void NetWorkDetectionView::RegisterType() {
  engine::ComponentRegistry::Register<NetWorkDetectionView>("NetWorkDetectionView");
}

bool NetWorkDetectionView::Open(bool canSkip) {
  auto tpl = Brennic::ResourceManager::getInstance().Load(PokerConst::NetDetectionViewPath);
  engine::GameObject* root = IMO::UIRoot();
  if (!tpl || !root) {
    Logger::Error(tpl ? std::string("NetWorkUtils.OpenNetworkDetection: no UI root")
                      : "NetWorkUtils.OpenNetworkDetection: no template at " + PokerConst::NetDetectionViewPath);
    return false;
  }
  engine::GameObject* go = Brennic::ResourceManager::InstanceGameObject(*tpl, "", root->transform());
  auto* view = go ? go->GetComponent<NetWorkDetectionView>() : nullptr;
  if (!view) {
    Logger::Error("NetWorkUtils.OpenNetworkDetection: the template has no NetWorkDetectionView");
    // The instance already hangs under the UI root, so it is removed before the failure is
    // returned.
    if (go) engine::Destroy(go);
    return false;
  }
  // Setting this after the instance is made is early enough, since Detect waits 0.1 seconds before
  // it first updates the buttons.
  view->set_canSkip(canSkip);
  return true;
}

}  // namespace Brennic::Net
