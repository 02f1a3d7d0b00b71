// The tips dialog queue on the shell's dialog template: one dialog on screen, in request order.
#include <filesystem>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "client/ui/TipsManager.h"
#include "engine/core/Log.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Pushes requests into TipsManager, presses the buttons of the dialog on screen and compares the
// order in which the actions ran. The manager keeps a list whose current entry owns the visible
// dialog, while later entries wait in the Start state. Pressing a button runs its action, closes
// the dialog and shows the next entry within the same call, which is why most checks here need no
// frame.
class Tips : public uitest::UiFixture {
 protected:
  // Fetched per use: the fixture starts every test with a fresh world.
  struct Tips_ {
    TipsManager* operator->() const { return TipsManager::Instance(); }
  } tips;
  // Gives null when no dialog is current, so a test can tell an empty queue from a shown dialog.
  GameObject* OnScreen() {
    auto d = tips->Current();
    return d ? d->go.get() : nullptr;
  }
  std::vector<std::string> said;
  // Makes a button action that appends its word to `said`. The word is copied into the action,
  // since the action runs long after the argument is gone.
  std::function<void()> Say(std::string what) {
    return [this, what] { said.push_back(what); };
  }
};

TEST_F(Tips, DialogsShowOneAtATimeInRequestOrderWithTheirCaptions) {
  tips->Push("same", "first", Say("ok 1"), Say("no 1"));
  tips->Push("same", "second", Say("ok 2"), Say("no 2"), "Yes", "No");
  ASSERT_EQ(tips->tipsList().size(), 2u) << "equal ids do not merge";
  Ref<GameObject> first = OnScreen();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->transform()->parent(), IMO::UIRoot()->transform());
  EXPECT_EQ(Text(first.get(), "TipsLabel"), "first");
  EXPECT_EQ(Text(first.get(), "Confirm/Label"), "Confirm") << "default captions";
  EXPECT_EQ(Text(first.get(), "Cancel/Label"), "Cancel");
  EXPECT_EQ(Text(first.get(), "Title"), "Tips") << "the template's title stays";
  EXPECT_TRUE(Shown(first.get(), "Cancel"));
  EXPECT_EQ(tips->tipsList()[1]->state, TipsData::TipsState::Start) << "the second waits";

  // The press closes the first dialog and shows the second before it returns. The old object is
  // only marked for destruction, so both exist for a moment and have to be told apart.
  Press(first.get(), "Cancel");
  EXPECT_EQ(said, (std::vector<std::string>{"no 1"}));
  EXPECT_TRUE(first->destroyPending());
  Ref<GameObject> second = OnScreen();
  ASSERT_TRUE(second);
  EXPECT_NE(second.get(), first.get());
  EXPECT_EQ(Text(second.get(), "TipsLabel"), "second");
  EXPECT_EQ(Text(second.get(), "Confirm/Label"), "Yes");
  EXPECT_EQ(Text(second.get(), "Cancel/Label"), "No");
  Press(second.get(), "Confirm");
  Press(second.get(), "Confirm");  // a second press of a closing dialog does nothing
  EXPECT_EQ(said, (std::vector<std::string>{"no 1", "ok 2"}));
  EXPECT_TRUE(tips->tipsList().empty());
}

TEST_F(Tips, APushFromAButtonActionShowsRightAfterThatDialogCloses) {
  // A push from inside an action must not replace the dialog whose action is still running.
  // "outer" therefore stays current until its action returns, and "inner" is shown after that.
  tips->Push("outer", "outer", [&] {
    said.push_back("outer ok");
    tips->Push("inner", "inner", Say("inner ok"), nullptr);
    EXPECT_EQ(tips->Current()->id, "outer") << "the new dialog waits while the action runs";
  }, nullptr);
  Ref<GameObject> outer = OnScreen();
  Press(outer.get(), "Confirm");
  ASSERT_TRUE(tips->Current());
  EXPECT_EQ(tips->Current()->id, "inner");
  EXPECT_TRUE(outer->destroyPending()) << "the old dialog goes in the same step";
  Press(OnScreen(), "Confirm");
  EXPECT_EQ(said, (std::vector<std::string>{"outer ok", "inner ok"}));
}

TEST_F(Tips, WithoutAConfirmActionTheDialogHasOneCentredButton) {
  // A null confirm action leads to the single-button layout: Cancel is hidden, Confirm moves to
  // the MidPos marker and takes over the cancel action. Empty captions fall back to the default
  // ones.
  tips->Push("one", "only cancel", nullptr, Say("cancelled"), "", "");
  GameObject* d = OnScreen();
  ASSERT_TRUE(d);
  EXPECT_FALSE(Shown(d, "Cancel"));
  EXPECT_EQ(Child(d, "Confirm")->transform()->localPosition(), Child(d, "MidPos")->transform()->localPosition());
  EXPECT_EQ(Text(d, "Confirm/Label"), "Confirm");
  Press(d, "Confirm");
  EXPECT_EQ(said, (std::vector<std::string>{"cancelled"})) << "the lone button runs the cancel action";

  tips->Push("none", "no actions", nullptr, nullptr);
  d = OnScreen();
  ASSERT_TRUE(d);
  EXPECT_FALSE(Shown(d, "Cancel"));
  Press(d, "Confirm");
  EXPECT_TRUE(tips->tipsList().empty()) << "it only closes";
}

TEST_F(Tips, ADialogThatCannotShowClosesAndTheNextOneShows) {
  std::filesystem::rename(root / "app/Resources/UI/Reservation/Prefab/LocalTipsPanel.tpl.json", root / "tips.json");
  // Drops a template that may still be loaded, so the push really has to look for the file that
  // was moved away.
  engine::Resources::UnloadUnusedAssets();
  engine::LogCapture log;
  tips->Push("broken", "lost", Say("ok"), Say("no"));
  // The failed entry is removed within Push. If it stayed at the head of the queue, it would block
  // the dialogs behind it.
  EXPECT_TRUE(tips->tipsList().empty());
  EXPECT_TRUE(said.empty()) << "neither action runs";
  EXPECT_TRUE(log.Contains("no dialog template at UI/Reservation/Prefab/LocalTipsPanel"));

  std::filesystem::rename(root / "tips.json", root / "app/Resources/UI/Reservation/Prefab/LocalTipsPanel.tpl.json");
  // With the file back, the next push succeeds, so the earlier failure was not remembered.
  tips->Push("fine", "shown", Say("ok"), nullptr);
  EXPECT_EQ(Text(OnScreen(), "TipsLabel"), "shown");
}

TEST_F(Tips, HeadlessAnswersPressTheDialogsButtonAndLogWhatWasAsked) {
  TipsManager::autoAnswer = TipsManager::AutoAnswer::Cancel;
  engine::LogCapture log;
  tips->Push("q1", "really?", Say("ok"), Say("no"), "Sure", "Never");
  tips->Push("q2", "lone", nullptr, Say("lone cancel"));
  // The question is logged before any frame runs, which means when the dialog is shown and not
  // when it is answered.
  EXPECT_TRUE(log.Contains("id=q1 content=really? confirm=Sure cancel=Never"));
  // One dialog is answered per frame. q2 appears once q1 closes and has to wait for the following
  // frame.
  Frame();
  EXPECT_EQ(said, (std::vector<std::string>{"no"}));
  // The setting asks for Cancel, but q2 has no separate cancel button, so its lone button is
  // pressed and runs the cancel action.
  Frame();
  EXPECT_EQ(said, (std::vector<std::string>{"no", "lone cancel"})) << "a single-button dialog answers with its button";
  EXPECT_TRUE(tips->tipsList().empty());
}

}  // namespace
