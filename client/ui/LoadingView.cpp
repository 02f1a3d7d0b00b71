/*
 * Fills the loading screen from two sources: the channel record, read once in Awake for the
 * version line, and the host's progress broadcast, which drives the status line and the bar. The
 * subscription lasts from OnEnable to OnDisable, and its handle doubles as the mark that one
 * exists. A widget that was not found is skipped.
 */
#include "client/ui/LoadingView.h"

#include "client/base/AppConst.h"
#include "client/base/AppData.h"
#include "client/base/PersistentDataMgr.h"
#include "client/base/HostServices.h"
#include "client/base/PokerConst.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/ui/Label.h"
#include "engine/ui/ProgressBar.h"

namespace {

template <class T>
T* ViewChild(engine::GameObject* root, const char* path) {
  engine::Transform* t = root->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

}  // namespace

std::string LoadingView::VersionText() {
  LocalChannelData* ch = AppData::ChannelData();
  if (!ch) return "";
  // The record's Svn is passed as the default, so it counts only while no revision is stored.
  const std::string svn = std::to_string(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey, ch->Svn));
  const std::string edition = ch->ModuleCtl != 0 ? "Standard" : "Pro";
  const std::string server = PokerConst::GetServerCode();
  std::string line = Orrinet::AppConst::DebugMode ? "V" + ch->Version + "_" + server + "_DEV_" + edition
                                                  : "V" + ch->Version + "_" + ch->Branch + "_" + svn + "_" + server +
                                                        "_" + edition;
  // Comes last because the hot-fix form replaces either line built above, the debug one included.
  if (LocalHotfix::isLocalHotfix) line = "V" + ch->Version + "_HotUp_" + svn + "_" + edition;
  return line;
}

void LoadingView::Awake() {
  engine::GameObject* root = gameObject();
  progressTips = ViewChild<engine::ui::Label>(root, "ContentPanel/Label");
  progressBar = ViewChild<engine::ui::ProgressBar>(root, "ContentPanel/Progress");
  versionLabel = ViewChild<engine::ui::Label>(root, "ContentPanel/Version");
  if (versionLabel && AppData::ChannelData()) versionLabel->set_text(VersionText());
}

void LoadingView::OnEnable() {
  // A handle of 0 means not subscribed. This keeps a repeated call from adding a second handler,
  // and lets OnDestroy call OnDisable again without harm.
  if (subscription_) return;
  engine::Ref<LoadingView> self(this);
  subscription_ = Brennic::HostServices::updateProgress.Add(
      [self](const std::string& info, float progress, bool isDownload, const std::string& sizeStr,
             const std::string& speedStr) {
        if (LoadingView* v = self.get()) v->UpdateInfoAndProgress(info, progress, isDownload, sizeStr, speedStr);
      });
}

void LoadingView::OnDisable() {
  if (!subscription_) return;
  Brennic::HostServices::updateProgress.RemoveHandle(subscription_);
  subscription_ = 0;
}

void LoadingView::UpdateInfoAndProgress(const std::string& info, float progress, bool isDownload,
                                        const std::string& sizeStr, const std::string& speedStr) {
  std::string status = info;
  if (engine::ui::ProgressBar* bar = progressBar.get()) {
    // Zero still shows the bar, at its empty end; only a negative value hides it.
    if (progress >= 0) {
      bar->gameObject()->SetActive(true);
      bar->set_value(progress);
    } else {
      bar->gameObject()->SetActive(false);
    }
  }
  // A download drops info altogether: size "3MB" with speed "1MB/s" shows both, and with an empty
  // speed just "3MB".
  if (isDownload) status = speedStr.empty() ? sizeStr : sizeStr + "\xEF\xBC\x88" + speedStr + "\xEF\xBC\x89";
  if (engine::ui::Label* label = progressTips.get()) label->set_text(status);
}

void LoadingView::RegisterType() { engine::ComponentRegistry::Register<LoadingView>("LoadingView"); }
