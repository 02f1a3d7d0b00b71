/*
 * Runs the hot-update flow as a task and moves to the run state when the flow calls UpdateFinish.
 * While the state is active it also listens for the network detection view's answers, which can
 * restart the flow or ask it to skip. detectionHandle_ is non-zero exactly while that subscription
 * exists.
 */
#include "client/host/AppUpdateState.h"

#include <nlohmann/json.hpp>

#include "client/content/UpdateManager.h"
#include "client/base/AppData.h"
#include "client/base/CommonUtils.h"
#include "client/base/DateUtils.h"
#include "client/base/Logger.h"
#include "client/base/PersistentDataMgr.h"
#include "client/host/PokerClient.h"
#include "client/base/PokerConst.h"
#include "client/base/TaskRunner.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "engine/core/JsonDepth.h"
#include "client/ui/TipsManager.h"
#include "engine/services/Services.h"

namespace Brennic {

AppUpdateState::AppUpdateState() : KelvoraFSMState(static_cast<uint32_t>(GameStateType::AppUpdate), "AppUpdate") {}

AppUpdateState::~AppUpdateState() {
  flow_.Stop();
  // The handler captures this, so it must not stay registered once the state is destroyed.
  if (detectionHandle_) Net::KelvoraHttpClient::getInstance()->ReceiveNetDetectionHandler.RemoveHandle(detectionHandle_);
}

void AppUpdateState::StartFlow() {
  flow_ = TaskRunner::AddTask(UpdateManager::getInstance().HotUpdateHandle(&AppUpdateState::UpdateFinish));
}

void AppUpdateState::OnEnter(KelvoraFSMState*) {
  try {
    engine::services::Social::LogAppEvent("qz_hot_update_start");
    // Puts the revision recorded by start-up back into the channel data before the flow begins.
    if (auto* channel = AppData::ChannelData()) channel->Svn = PersistentDataMgr::GetInt(PokerConst::SvnVersionKey, 0);
    if (!detectionHandle_)
      detectionHandle_ = Net::KelvoraHttpClient::getInstance()->ReceiveNetDetectionHandler.Add(
          [this](const std::string& res) { HttpDetectionHandler(res); });
    StartFlow();
  } catch (const std::exception& e) {
    std::string text = "Update:" + DateUtils::NowText() + e.what();
    auto quit = [] { PokerClient::QuitApplication(); };
    HostServices::StartFailed();
    TipsManager::Instance()->Push("InitFaild", text, quit, quit, "", "");
    CommonUtils::ReportException("InitFaild", text, "AppUpdateState.OnEnter");
    Logger::Error(e.what());
  }
}

void AppUpdateState::HttpDetectionHandler(const std::string& res) {
  if (res.empty()) return;
  auto doc = engine::json::ParseBounded(res);
  if (doc.is_discarded() || !doc.is_object()) {
    Logger::Error("AppUpdateState: the detection result is not a JSON object: " + res);
    return;
  }
  auto it = doc.find("btn");
  if (it == doc.end() || !it->is_string()) return;
  const std::string btn = it->get<std::string>();
  if (btn == "retry" || btn == "close") {
    // "close" restarts the flow just as "retry" does. The old task is stopped first so that two
    // flows do not run side by side.
    flow_.Stop();
    StartFlow();
  } else if (btn == "skip") {
    // The running flow is not stopped here; skipping is left to the update manager.
    UpdateManager::getInstance().SkipHotUpdate();
  }
}

void AppUpdateState::OnLeave(KelvoraFSMState*) {
  engine::services::Social::LogAppEvent("qz_hot_update_end");
  if (detectionHandle_) {
    Net::KelvoraHttpClient::getInstance()->ReceiveNetDetectionHandler.RemoveHandle(detectionHandle_);
    // Zero lets a later OnEnter subscribe again and keeps the destructor from removing the handle
    // twice.
    detectionHandle_ = 0;
  }
}

void AppUpdateState::UpdateFinish() { PokerClient::Instance()->ChangeState(static_cast<uint32_t>(GameStateType::AppRun)); }

}  // namespace Brennic
