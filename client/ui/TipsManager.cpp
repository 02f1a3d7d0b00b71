#include "client/ui/TipsManager.h"

#include "client/host/Logger.h"
#include "client/host/TaskRunner.h"
#include "client/localization/Localizable.h"
#include "engine/core/Task.h"

namespace {

engine::Task AnswerLater(std::weak_ptr<TipsData> weak, TipsManager::AutoAnswer answer) {
  co_await engine::NextFrame{};
  auto data = weak.lock();
  if (!data || data->state != TipsData::TipsState::Showing) co_return;
  Logger::Log(std::string("Tips auto-answer: ") + (answer == TipsManager::AutoAnswer::Confirm ? "confirm" : "cancel") +
              " id=" + data->id);
  if (answer == TipsManager::AutoAnswer::Confirm)
    data->ConfirmHandler();
  else
    data->CancelHandler();
}

}  // namespace

void TipsData::Show() {
  state = TipsState::Showing;
  Logger::Log("Tips dialog: id=" + id + " content=" + content + " confirm=" + confirmBtnText +
              " cancel=" + cancenlBtnText);
  if (TipsManager::autoAnswer != TipsManager::AutoAnswer::None) {
    // The queue keeps this entry alive while it is on screen.
    for (auto& d : TipsManager::Instance()->tipsList())
      if (d.get() == this) {
        // On the manager's own object: the answer survives the stopping of app-wide tasks.
        TipsManager::Instance()->StartTask(AnswerLater(d, TipsManager::autoAnswer));
        break;
      }
  }
}

void TipsData::Finish() {
  state = TipsState::Finish;
  TipsManager::Instance()->Pop();
}

void TipsData::ConfirmHandler() {
  if (state != TipsState::Showing) return;
  auto action = confirmEvent;
  Finish();
  if (action) action();
}

void TipsData::CancelHandler() {
  if (state != TipsState::Showing) return;
  auto action = cancelEvent;
  Finish();
  if (action) action();
}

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
  if (tipsList_.size() == 1) Pop();
}

void TipsManager::Pop() {
  if (!tipsList_.empty() && tipsList_.front()->state == TipsData::TipsState::Finish)
    tipsList_.erase(tipsList_.begin());
  if (!tipsList_.empty() && tipsList_.front()->state == TipsData::TipsState::Start) {
    auto head = tipsList_.front();
    head->Show();
  }
}

std::shared_ptr<TipsData> TipsManager::Current() const {
  if (!tipsList_.empty() && tipsList_.front()->state == TipsData::TipsState::Showing) return tipsList_.front();
  return nullptr;
}
