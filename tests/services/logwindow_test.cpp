// The error window of debug runs: which lines it takes, what it shows, and its three buttons, on
// the shell's own window template.
#include "ServicesFixture.h"
#include "client/base/Logger.h"
#include "client/services/LogManager.h"
#include "engine/core/GameObject.h"
#include "engine/native/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UI.h"

namespace servicestest {
namespace {

// Drives the manager through Logger calls and frames, and presses the window's buttons by calling
// their OnClick directly.
class LogWindow : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    engine::Resources::SetRoot(std::string(PC_SOURCE_DIR) + "/package/Resources");
    engine::ui::RegisterComponents();
    manager = engine::GameObject::Create("LogManager")->AddComponent<LogManager>();
  }
  // Gives a fixed text when the window, its view or its label is absent, so a failed comparison
  // prints something readable instead of crashing.
  std::string Shown() {
    engine::GameObject* w = manager->window.get();
    auto* view = w ? w->GetComponent<LogView>() : nullptr;
    return view && view->errorTex.get() ? view->errorTex->text() : "<no window>";
  }
  LogManager* manager = nullptr;
};

TEST_F(LogWindow, ShowsErrorsAndExceptionsOneAtATime) {
  Logger::Warning("just a warning");
  Logger::Log("an ordinary line");
  Logger::Error("HeardBeatUpdate timed out");  // known noise
  Frame();
  // None of the three lines may open the window: a warning and a plain line are the wrong kind,
  // and the error is on the ignore list.
  EXPECT_FALSE(manager->isHanding);
  Logger::Error("the table is gone");
  Logger::Exception("attempt to index a nil value", "stack traceback:\n\tMain.lua:3: in main chunk");
  Frame();
  ASSERT_TRUE(manager->isHanding);
  // The parts are kind, message and stack with a blank line between them. This error has no stack,
  // so the text ends after the second gap.
  ASSERT_EQ(Shown(), "Error\n\nthe table is gone\n\n");
  // The line on show has already left the queue; only the exception is waiting.
  EXPECT_EQ(manager->queueInfos.size(), 1u);
  manager->window->GetComponent<LogView>()->btnCopy->OnClick();
  EXPECT_EQ(engine::native::Clipboard::GetText(), "Error\n\nthe table is gone\n\n");
  // Closing moves straight on to the waiting exception, with no frame in between.
  manager->window->GetComponent<LogView>()->btnClose->OnClick();
  EXPECT_EQ(Shown(), "Exception\n\nattempt to index a nil value\n\nstack traceback:\n\tMain.lua:3: in main chunk");
  Logger::Error("one more");
  Frame();
  // Unlike close, clear also drops what is waiting, here "one more", and ends the display.
  manager->window->GetComponent<LogView>()->btnClear->OnClick();
  EXPECT_FALSE(manager->isHanding);
  EXPECT_TRUE(manager->queueInfos.empty());
  Frame();
  EXPECT_FALSE(manager->isHanding) << "a cleared queue shows nothing more";
}

}  // namespace
}  // namespace servicestest
