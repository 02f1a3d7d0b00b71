// The host's modal message dialog with a first-in, first-out queue: exactly one dialog is on
// screen at a time, in the order of the requests. Headless runs can answer each dialog
// automatically (the player's --auto-dialog), logging what was asked.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/host/SingletonComponent.h"

class TipsData {
 public:
  enum class TipsState { None = 0, Start = 1, Showing = 2, Finish = 3 };

  std::string id;
  std::string content;
  std::function<void()> confirmEvent;
  std::function<void()> cancelEvent;
  TipsState state = TipsState::None;
  std::string confirmBtnText;
  std::string cancenlBtnText;

  void Show();
  void Finish();
  void ConfirmHandler();
  void CancelHandler();
};

class TipsManager final : public SingletonComponent<TipsManager> {
 public:
  static constexpr const char* kTypeName = "TipsManager";
  std::string TypeName() const override { return "TipsManager"; }
  bool WantsUpdate() const override { return false; }

  enum class AutoAnswer { None, Confirm, Cancel };
  // Headless answer given one frame after a dialog shows (set by the player).
  static inline AutoAnswer autoAnswer = AutoAnswer::None;

  void Push(const std::string& id, const std::string& content, std::function<void()> confirmEvent,
            std::function<void()> cancelEvent, const std::string& confirmBtnText = "",
            const std::string& cancenlBtnText = "");
  void Pop();

  const std::vector<std::shared_ptr<TipsData>>& tipsList() const { return tipsList_; }
  // The dialog on screen, or none.
  std::shared_ptr<TipsData> Current() const;

 private:
  std::vector<std::shared_ptr<TipsData>> tipsList_;
};
