// The error window of debug runs: every error and exception the engine logs (except a few known
// noisy ones) is queued and shown, one at a time, in the window template
// "UI/Reservation/Prefab/LogErrorWin" under the UI's child camera; its buttons close it (the next
// one shows), clear the queue, or copy the text.
//
// Lines may be logged on any thread: the log listener only queues them under a lock, and the
// component takes them over in its own update, on the main thread.
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace engine::ui {
class Button;
class Label;
}  // namespace engine::ui

class LogView : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "LogView"; }
  bool WantsUpdate() const override { return false; }
  void Awake() override;

  engine::Ref<engine::ui::Label> errorTex;
  engine::Ref<engine::ui::Button> btnCopy;
  engine::Ref<engine::ui::Button> btnClear;
  engine::Ref<engine::ui::Button> btnClose;
};

class LogManager : public engine::Behaviour {
 public:
  struct LogInfo {
    std::string condition;
    std::string stackTrace;
    engine::LogType type = engine::LogType::Error;
  };
  static constexpr const char* path = "UI/Reservation/Prefab/LogErrorWin";

  std::string TypeName() const override { return "LogManager"; }
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // Whether a line of this kind and text is shown (errors and exceptions, minus the known noise).
  static bool Wanted(engine::LogType type, const std::string& text);
  // The window's text for one entry: "Error" or "Exception", two line feeds, the message, two
  // line feeds, the stack trace.
  static std::string WindowText(const LogInfo& info);

  void ShowNext();
  void Close();
  void Clear();
  void Copy();

  std::deque<LogInfo> queueInfos;
  bool isHanding = false;
  engine::Ref<engine::GameObject> window;

 private:
  int token_ = 0;
  std::mutex mu_;
  std::vector<LogInfo> arrived_;  // from the listener, any thread
};
