// The host's modal message dialog with a first-in, first-out queue: exactly one dialog is on
// screen at a time, in the order of the requests. Each dialog is an instance of the template at
// PokerConst::TipsViewPath under the UI root, whose TipsView shows the text and the two buttons.
// Headless runs can answer each dialog automatically (the player's --auto-dialog): one frame after
// it shows, the button is pressed and the dialog's id, content and captions are logged.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/base/SingletonComponent.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine::ui {
class Button;
class Label;
}  // namespace engine::ui

class TipsView;

class TipsData : public std::enable_shared_from_this<TipsData> {
 public:
  enum class TipsState { None = 0, Start = 1, Showing = 2, Finish = 3 };

  std::string id;  // a caller's tag: neither shown nor compared
  std::string content;
  std::function<void()> confirmEvent;
  std::function<void()> cancelEvent;
  TipsState state = TipsState::None;
  engine::Ref<engine::GameObject> go;
  engine::Ref<TipsView> view;
  std::string confirmBtnText;
  std::string cancenlBtnText;

  // Puts the dialog on screen; a failure (template or view missing) finishes it at once, logged.
  void Show();
  // Leaves the queue (showing the next dialog) and then destroys this dialog's object.
  void Finish();
  // The confirm action, or the cancel action when there is none; then Finish.
  void ConfirmHandler();
  // The cancel action; then Finish.
  void CancelHandler();

 private:
  void RunAndFinish(const std::function<void()>& action);
};

class TipsView : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "TipsView"; }
  bool WantsUpdate() const override { return false; }

  engine::Ref<engine::ui::Label> tipsContent;      // "TipsLabel"
  engine::Ref<engine::ui::Button> confirmBtn;      // "Confirm"
  engine::Ref<engine::ui::Label> confirmBtnLabel;  // "Confirm/Label"
  engine::Ref<engine::ui::Button> cancelBtn;       // "Cancel"
  engine::Ref<engine::ui::Label> cancelBtnLabel;   // "Cancel/Label"
  engine::Ref<engine::GameObject> midGo;           // "MidPos": where a lone button goes
  engine::Ref<engine::ui::Label> title;            // "Title": the template's own text stays

  void Awake() override;
  // Shows the data's texts and wires the buttons; without a confirm action the dialog has one
  // button, the confirm button moved to "MidPos".
  void Init(const std::shared_ptr<TipsData>& data);

  static void RegisterType();
};

class TipsManager final : public SingletonComponent<TipsManager> {
 public:
  static constexpr const char* kTypeName = "TipsManager";
  std::string TypeName() const override { return "TipsManager"; }
  bool WantsUpdate() const override { return false; }

  enum class AutoAnswer { None, Confirm, Cancel };
  // Headless answer given one frame after a dialog shows (set by the player).
  static inline AutoAnswer autoAnswer = AutoAnswer::None;

  // Queues a dialog; absent or empty captions become "Confirm" and "Cancel".
  void Push(const std::string& id, const std::string& content, std::function<void()> confirmEvent,
            std::function<void()> cancelEvent, const std::string& confirmBtnText = "",
            const std::string& cancenlBtnText = "");
  // Drops the head when it is finished and shows the new head.
  void Pop();

  const std::vector<std::shared_ptr<TipsData>>& tipsList() const { return tipsList_; }
  // The dialog on screen, or none.
  std::shared_ptr<TipsData> Current() const;

 protected:
  void Initialize() override {}

 private:
  friend class TipsData;
  void ScheduleAutoAnswer(const std::shared_ptr<TipsData>& data);
  std::vector<std::shared_ptr<TipsData>> tipsList_;
};
