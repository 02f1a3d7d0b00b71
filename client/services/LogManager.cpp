/*
 * Shows logged errors and exceptions to the user in a window, one after another. The log listener
 * filters lines with Wanted and puts them in arrived_ under a mutex; Update moves them to
 * queueInfos, which is used without the lock. ShowNext takes one entry and opens a window for it,
 * and isHanding holds back the next until the buttons or an outside destruction end that window.
 */
#include "client/services/LogManager.h"

#include <utility>

#include "client/base/Logger.h"
#include "client/content/ResourceManager.h"
#include "client/ui/IMO.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/native/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

namespace {

template <class T>
T* LogViewChild(engine::GameObject* root, const char* path) {
  // A missing child or component gives null, so users of these fields must check them.
  engine::Transform* t = root->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

}  // namespace

void LogView::Awake() {
  engine::GameObject* root = gameObject();
  errorTex = LogViewChild<engine::ui::Label>(root, "Scroll/ErrorText");
  btnCopy = LogViewChild<engine::ui::Button>(root, "Btns/Copy");
  btnClear = LogViewChild<engine::ui::Button>(root, "Btns/Clear");
  btnClose = LogViewChild<engine::ui::Button>(root, "Btns/Close");
}

bool LogManager::Wanted(engine::LogType type, const std::string& text) {
  if (type != engine::LogType::Error && type != engine::LogType::Exception) return false;
  // A line is left out when one of these texts appears anywhere in its message.
  static const char* const kNoise[] = {"下载头像失败", "HeardBeatUpdate", "下载分享配置信息失败", "AddData error",
                                       "error[TCP]send packet error"};
  for (const char* n : kNoise)
    if (text.find(n) != std::string::npos) return false;
  return true;
}

std::string LogManager::WindowText(const LogInfo& info) {
  return std::string(info.type == engine::LogType::Exception ? "Exception" : "Error") + "\n\n" + info.condition +
         "\n\n" + info.stackTrace;
}

void LogManager::Awake() {
  // The listener captures this, so OnDestroy has to remove it by its token before the object goes
  // away.
  token_ = engine::Log::AddListener(
      engine::Log::DetailedListener([this](engine::LogType type, const std::string& message, const std::string& trace) {
        if (!Wanted(type, message)) return;
        std::lock_guard<std::mutex> lock(mu_);
        // At most 1000 lines are kept between two updates, which bounds memory during a flood of
        // errors; later ones are dropped.
        if (arrived_.size() < 1000) arrived_.push_back({message, trace, type});
      }));
}

void LogManager::OnDestroy() {
  if (token_) engine::Log::RemoveListener(token_);
  token_ = 0;
  if (engine::GameObject* w = window.get()) engine::Destroy(w);
}

void LogManager::Update() {
  std::vector<LogInfo> arrived;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Swapping keeps the lock short, so threads that log do not wait while the lines are queued.
    arrived.swap(arrived_);
  }
  for (auto& a : arrived) queueInfos.push_back(std::move(a));
  if (isHanding && !window.get()) isHanding = false;  // destroyed behind our back
  if (!isHanding) ShowNext();
}

void LogManager::ShowNext() {
  if (queueInfos.empty()) return;
  LogInfo info = std::move(queueInfos.front());
  // The entry leaves the queue before the window is made, so one that cannot be shown is not
  // retried, and the next Update goes on with the following entry.
  queueInfos.pop_front();
  auto tpl = Brennic::ResourceManager::getInstance().Load(path);
  engine::GameObject* parent = IMO::ChildCamera();
  engine::GameObject* go = tpl ? engine::Instantiate(*tpl, parent ? parent->transform() : nullptr) : nullptr;
  if (!go) return;  // no window to show it in: the console has the line already
  go->transform()->set_localScale({1, 1, 1});
  // The window may hang below a parent, so the root of its hierarchy is what gets marked to
  // survive scene loads.
  engine::DontDestroyOnLoad(go->transform()->root()->gameObject());
  LogView* view = go->GetComponent<LogView>();
  if (!view) view = go->AddComponent<LogView>();
  if (engine::ui::Label* label = view->errorTex.get()) label->set_text(WindowText(info));
  // The buttons hold a checked reference rather than this, so a click after the manager is gone
  // does nothing.
  engine::Ref<LogManager> self(this);
  if (auto* b = view->btnClose.get())
    b->onClick.Add([self] {
      if (auto* m = self.get()) m->Close();
    });
  if (auto* b = view->btnClear.get())
    b->onClick.Add([self] {
      if (auto* m = self.get()) m->Clear();
    });
  if (auto* b = view->btnCopy.get())
    b->onClick.Add([self] {
      if (auto* m = self.get()) m->Copy();
    });
  window = go;
  isHanding = true;
}

void LogManager::Close() {
  if (engine::GameObject* w = window.get()) engine::Destroy(w);
  window = nullptr;
  isHanding = false;
  // The window state must be cleared before this call, since ShowNext sets it again. With three
  // errors queued, closing the first shows the second and leaves one waiting.
  ShowNext();
}

void LogManager::Clear() {
  if (engine::GameObject* w = window.get()) engine::Destroy(w);
  window = nullptr;
  // Lines still in arrived_ are not cleared and are queued by the next Update.
  queueInfos.clear();
  isHanding = false;
}

void LogManager::Copy() {
  engine::GameObject* w = window.get();
  LogView* view = w ? w->GetComponent<LogView>() : nullptr;
  if (view && view->errorTex.get()) engine::native::Clipboard::SetText(view->errorTex->text());
}
