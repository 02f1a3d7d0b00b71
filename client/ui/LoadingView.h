// The loading screen's component: a status line, a progress bar and a version line. While it is
// enabled it follows the host's progress broadcast (Brennic::HostServices::updateProgress).
//
// Version line, from the channel record: "V<version>_<server>_DEV_<edition>" in debug builds, else
// "V<version>_<branch>_<svn>_<server>_<edition>"; with the local hot-fix switch
// "V<version>_HotUp_<svn>_<edition>". svn is the stored content revision (the record's Svn until
// one is stored), the edition "Standard" when the record's ModuleCtl is set, else "Pro".
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine::ui {
class Label;
class ProgressBar;
}  // namespace engine::ui

class LoadingView : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "LoadingView"; }
  bool WantsUpdate() const override { return false; }

  engine::Ref<engine::ui::Label> progressTips;       // "ContentPanel/Label"
  engine::Ref<engine::ui::ProgressBar> progressBar;  // "ContentPanel/Progress"
  engine::Ref<engine::ui::Label> versionLabel;       // "ContentPanel/Version"

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }

  // Status line = info; progress >= 0 shows the bar at that value, < 0 hides it; a download shows
  // the size text, followed by the speed text in full-width parentheses when there is one.
  void UpdateInfoAndProgress(const std::string& info, float progress, bool isDownload, const std::string& sizeStr,
                             const std::string& speedStr);

  // The version line for the current channel record and settings ("" without a record).
  static std::string VersionText();
  static void RegisterType();

 private:
  std::uint64_t subscription_ = 0;
};
