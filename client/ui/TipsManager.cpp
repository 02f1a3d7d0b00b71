/*
 * Runs modal message dialogs one after another from a queue. Push appends a TipsData, and Pop
 * removes a finished head and shows a waiting one. Show makes the dialog object from the template,
 * and its TipsView wires the buttons back to the data. A press runs the caller's action and then
 * Finish, which calls Pop again, so each closing dialog brings up the next. The state field drives
 * all of this: Pop acts only on a head in Start or Finish, and presses count only while Showing.
 */
#include "client/ui/TipsManager.h"

#include <exception>
#include <stdexcept>

#include "client/ui/IMO.h"
#include "client/content/ResourceManager.h"
#include "client/base/Logger.h"
#include "client/base/PokerConst.h"
#include "client/localization/Localizable.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Task.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

namespace {

template <class T>
T* ChildComponent(engine::GameObject* root, const char* path) {
  // The path is relative to the root's transform; a missing child gives null, just as a missing
  // component does.
  engine::Transform* t = root->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

// The dialog is held weakly across the one-frame wait, so a dialog that was answered meanwhile is
// not kept alive. The state check covers one that is finished but still referenced elsewhere.
engine::Task AnswerLater(std::weak_ptr<TipsData> weak, TipsManager::AutoAnswer answer) {
  co_await engine::NextFrame{};
  auto data = weak.lock();
  if (!data || data->state != TipsData::TipsState::Showing) co_return;
  const bool confirm = answer == TipsManager::AutoAnswer::Confirm;
  Logger::Log(std::string("Tips auto-answer: ") + (confirm ? "confirm" : "cancel") + " id=" + data->id);
  TipsView* view = data->view.get();
  engine::ui::Button* button = view ? (confirm ? view->confirmBtn.get() : view->cancelBtn.get()) : nullptr;
  // A single-button dialog answers "cancel" with its lone button too.
  if (button && !button->gameObject()->activeInHierarchy() && view) button = view->confirmBtn.get();
  // The press goes through the button when it can be used; with no view, no button or a disabled
  // one, the handler is called directly so that the queue still moves on.
  if (button && button->isEnabled()) {
    button->OnClick();
  } else if (confirm) {
    data->ConfirmHandler();
  } else {
    data->CancelHandler();
  }
}

}  // namespace

// ---------------------------------------------------------------- TipsData

void TipsData::Show() {
  state = TipsState::Showing;
  Logger::Log("Tips dialog: id=" + id + " content=" + content + " confirm=" + confirmBtnText +
              " cancel=" + cancenlBtnText);
  // Whatever fails in here, including a throw from TipsView::Init, ends in Finish, so a broken
  // template cannot block the dialogs queued behind it.
  try {
    auto tpl = Brennic::ResourceManager::getInstance().Load(PokerConst::TipsViewPath);
    if (!tpl) throw std::runtime_error("TipsData.Show: no dialog template at " + PokerConst::TipsViewPath);
    engine::GameObject* root = IMO::UIRoot();
    if (!root) throw std::runtime_error("TipsData.Show: no UI root");
    engine::GameObject* made = Brennic::ResourceManager::InstanceGameObject(*tpl, "", root->transform());
    if (!made) throw std::runtime_error("TipsData.Show: the dialog template could not be made");
    // Stored before the view is checked, so that Finish can destroy the object even when the
    // template has no TipsView.
    go = made;
    TipsView* v = made->GetComponent<TipsView>();
    if (!v) throw std::runtime_error("TipsData.Show: the dialog template has no TipsView");
    view = v;
    v->Init(shared_from_this());
  } catch (const std::exception& e) {
    Logger::Error(std::string("TipsData.Show failed: ") + e.what());
    Finish();
    return;
  }
  // Reached only when the dialog was built; the failure path has already returned.
  if (TipsManager::autoAnswer != TipsManager::AutoAnswer::None) TipsManager::Instance()->ScheduleAutoAnswer(shared_from_this());
}

void TipsData::Finish() {
  // Must come before Pop, which erases the head only when its state is Finish.
  state = TipsState::Finish;
  auto keep = shared_from_this();  // Pop drops the queue's reference
  TipsManager::Instance()->Pop();
  if (engine::GameObject* g = go.get()) engine::Destroy(g);
}

void TipsData::RunAndFinish(const std::function<void()>& action) {
  if (state != TipsState::Showing) return;  // a second press of a closing dialog
  // The action arrives as a reference to a member of this object, so the object has to outlive the
  // call. A dialog pushed by the action queues behind this one and appears during Finish.
  auto keep = shared_from_this();
  if (action) {
    try {
      action();
    } catch (const std::exception& e) {
      Logger::Error("Tips dialog " + id + ": the button's action failed: " + e.what());
    }
  }
  Finish();
}

void TipsData::ConfirmHandler() { RunAndFinish(confirmEvent ? confirmEvent : cancelEvent); }

void TipsData::CancelHandler() { RunAndFinish(cancelEvent); }

// ---------------------------------------------------------------- TipsView

void TipsView::Awake() {
  engine::GameObject* root = gameObject();
  tipsContent = ChildComponent<engine::ui::Label>(root, "TipsLabel");
  confirmBtn = ChildComponent<engine::ui::Button>(root, "Confirm");
  confirmBtnLabel = ChildComponent<engine::ui::Label>(root, "Confirm/Label");
  cancelBtn = ChildComponent<engine::ui::Button>(root, "Cancel");
  cancelBtnLabel = ChildComponent<engine::ui::Label>(root, "Cancel/Label");
  if (engine::Transform* mid = root->transform()->Find("MidPos")) midGo = mid->gameObject();
  title = ChildComponent<engine::ui::Label>(root, "Title");
}

void TipsView::Init(const std::shared_ptr<TipsData>& data) {
  // Only the text and the two buttons are required; the captions, "MidPos" and the title may be
  // absent.
  if (!tipsContent || !confirmBtn || !cancelBtn)
    throw std::runtime_error("TipsView.Init: the dialog lacks TipsLabel, Confirm or Cancel");
  tipsContent->set_text(data->content);
  // Weak captures keep the buttons from owning the data: a press after the dialog is gone finds
  // nothing to lock and does nothing.
  std::weak_ptr<TipsData> weak = data;
  confirmBtn->onClick.Add([weak] {
    if (auto d = weak.lock()) d->ConfirmHandler();
  });
  cancelBtn->onClick.Add([weak] {
    if (auto d = weak.lock()) d->CancelHandler();
  });
  if (confirmBtnLabel) confirmBtnLabel->set_text(data->confirmBtnText);
  if (cancelBtnLabel) cancelBtnLabel->set_text(data->cancenlBtnText);
  // The remaining button still calls ConfirmHandler, which falls back to cancelEvent when there is
  // no confirm action.
  if (!data->confirmEvent) {
    cancelBtn->gameObject()->SetActive(false);
    if (engine::GameObject* mid = midGo.get()) confirmBtn->transform()->set_localPosition(mid->transform()->localPosition());
  }
}

void TipsView::RegisterType() { engine::ComponentRegistry::Register<TipsView>("TipsView"); }

// ---------------------------------------------------------------- TipsManager

void TipsManager::Push(const std::string& id, const std::string& content, std::function<void()> confirmEvent,
                       std::function<void()> cancelEvent, const std::string& confirmBtnText,
                       const std::string& cancenlBtnText) {
  auto d = std::make_shared<TipsData>();
  d->id = id;
  d->content = content;
  d->confirmEvent = std::move(confirmEvent);
  d->cancelEvent = std::move(cancelEvent);
  d->confirmBtnText = confirmBtnText.empty() ? Localizable::Confirm : confirmBtnText;
  d->cancenlBtnText = cancenlBtnText.empty() ? Localizable::Cancel : cancenlBtnText;
  d->state = TipsData::TipsState::Start;
  tipsList_.push_back(d);
  // A size of 1 means nothing was waiting or showing before, so the new dialog goes up at once;
  // otherwise the Finish of an earlier one reaches it.
  if (tipsList_.size() == 1) Pop();
}

// With A finished and B waiting, one call erases A and shows B. If B fails to show, its Finish
// calls Pop again from inside Show, so a run of failing dialogs is worked off in nested calls.
void TipsManager::Pop() {
  if (!tipsList_.empty() && tipsList_.front()->state == TipsData::TipsState::Finish)
    tipsList_.erase(tipsList_.begin());
  // Only a queued head is shown: a head already on screen stays as it is.
  if (!tipsList_.empty() && tipsList_.front()->state == TipsData::TipsState::Start) {
    // A copy of the pointer, because a failing Show removes the dialog from the list while its
    // method is still running.
    auto head = tipsList_.front();
    head->Show();
  }
}

std::shared_ptr<TipsData> TipsManager::Current() const {
  if (!tipsList_.empty() && tipsList_.front()->state == TipsData::TipsState::Showing) return tipsList_.front();
  return nullptr;
}

// The setting is read when the dialog shows, so a later change affects only dialogs shown after
// it.
void TipsManager::ScheduleAutoAnswer(const std::shared_ptr<TipsData>& data) {
  // On the manager's own object: the answer survives the stopping of app-wide tasks.
  StartTask(AnswerLater(data, autoAnswer));
}
