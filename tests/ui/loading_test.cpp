// The loading view: texts from the host's progress broadcast while enabled, and its version line.
#include "UiFixture.h"
#include "client/base/AppConst.h"
#include "client/base/PersistentDataMgr.h"
#include "client/host/PokerClient.h"
#include "client/ui/LoadingView.h"
#include "engine/ui/ProgressBar.h"

namespace {

using engine::GameObject;

// Opens the loading view through PanelManager, feeds it through PokerClient's static progress
// calls and reads the results back from the named children of the view. The link between the two
// is the static updateProgress event, so a test never calls the view directly and a broadcast
// reaches it only while it is subscribed. The version line is the exception: it comes from static
// settings and stored data, which have to be in place before the view is opened.
class Loading : public uitest::UiFixture {
 protected:
  // The false flag registers an ordinary panel, so OnDestroy on its path closes it at once and
  // does not keep it waiting for another scene panel.
  GameObject* Open() { return PanelManager::getInstance().CreatePanel(PokerConst::LoadingViewPath, "Loading", false); }
  static float Bar(GameObject* view) {
    return Child(view, "ContentPanel/Progress")->GetComponent<engine::ui::ProgressBar>()->value();
  }
};

TEST_F(Loading, StatusLineAndBarFollowTheBroadcast) {
  GameObject* view = Open();
  ASSERT_TRUE(view && view->GetComponent<LoadingView>());
  // There are two overloads: text first with a plain value, and value first with a downloading
  // flag, a size and a speed. Both end in the same label and bar.
  PokerClient::UpdateProgress("Checking (3/11)", 0.25f);
  EXPECT_EQ(Text(view, "ContentPanel/Label"), "Checking (3/11)");
  EXPECT_TRUE(Shown(view, "ContentPanel/Progress"));
  EXPECT_FLOAT_EQ(Bar(view), 0.25f);

  PokerClient::UpdateProgress("Loading", -1);
  EXPECT_EQ(Text(view, "ContentPanel/Label"), "Loading");
  EXPECT_FALSE(Shown(view, "ContentPanel/Progress")) << "a negative progress hides the bar";

  PokerClient::UpdateProgress(0.5f, true, "1.50MB/3.00MB", "");
  EXPECT_EQ(Text(view, "ContentPanel/Label"), "1.50MB/3.00MB") << "the size alone without a speed";
  EXPECT_TRUE(Shown(view, "ContentPanel/Progress"));
  EXPECT_FLOAT_EQ(Bar(view), 0.5f);
  // With a speed present, the label becomes the size followed by the speed in brackets.
  PokerClient::UpdateProgress(0.75f, true, "2.25MB/3.00MB", "512KB/s");
  // The literal is split before 512 because a hex escape swallows every hex digit after it, so the
  // digits would otherwise become part of the last escaped byte.
  EXPECT_EQ(Text(view, "ContentPanel/Label"), "2.25MB/3.00MB\xEF\xBC\x88" "512KB/s\xEF\xBC\x89");
  // With the flag false, both strings are dropped and the label returns to the text of the last
  // text-first call, the "Loading" sent with -1 above.
  PokerClient::UpdateProgress(0.75f, false, "ignored", "ignored");
  EXPECT_EQ(Text(view, "ContentPanel/Label"), "Loading") << "the last info when not downloading";
}

TEST_F(Loading, HiddenViewsStopFollowingAndResumeWhenShownAgain) {
  GameObject* view = Open();
  PokerClient::UpdateProgress("one", 0.1f);
  view->SetActive(false);
  PokerClient::UpdateProgress("two", 0.2f);
  EXPECT_EQ(Text(view, "ContentPanel/Label"), "one");
  view->SetActive(true);
  EXPECT_EQ(Text(view, "ContentPanel/Label"), "one") << "nothing until the next broadcast";
  PokerClient::UpdateProgress("three", 0.3f);
  EXPECT_EQ(Text(view, "ContentPanel/Label"), "three");
  // Hiding and showing again must remove and add one subscription. A second one left behind would
  // show up here as a count of 2.
  EXPECT_EQ(PokerClient::updateProgress.Count(), 1u) << "subscribed once";
  engine::DestroyImmediate(view);
  EXPECT_EQ(PokerClient::updateProgress.Count(), 0u);
  PokerClient::UpdateProgress("after", 0.4f);  // nobody listens any more
}

TEST_F(Loading, VersionLineFromTheChannelRecord) {
  // The fixture's record: Version 1.2.3, Svn 7, ModuleCtl 1, channel 2001 (server "pt").
  struct Case {
    bool debug, hotfix;
    const char* branch;
    int moduleCtl, storedSvn;
    const char* line;
  } cases[] = {
      {true, false, "", 1, -1, "V1.2.3_pt_DEV_Standard"},
      {false, false, "main", 1, -1, "V1.2.3_main_7_pt_Standard"},
      {false, false, "main", 0, 42, "V1.2.3_main_42_pt_Pro"},
      {true, true, "main", 0, 42, "V1.2.3_HotUp_42_Pro"},
  };
  // In the rows, a stored svn of 42 wins over the record's 7, and -1 means no stored value.
  // ModuleCtl 1 ends the line in Standard and 0 in Pro. The last row sets both flags, and the
  // hotfix form wins over the debug one.
  for (auto& c : cases) {
    WriteChannel("2001", c.branch);
    AppData::ChannelData()->ModuleCtl = c.moduleCtl;
    if (c.storedSvn >= 0)
      PersistentDataMgr::SetInt(PokerConst::SvnVersionKey, c.storedSvn);
    else
      PersistentDataMgr::DeleteKey(PokerConst::SvnVersionKey);
    Orrinet::AppConst::DebugMode = c.debug;
    LocalHotfix::isLocalHotfix = c.hotfix;
    GameObject* view = Open();
    EXPECT_EQ(Text(view, "ContentPanel/Version"), c.line);
    // Without this, the next Open would get the registered panel back, still showing the previous
    // row's line. The frame after it lets the pending destruction finish.
    PanelManager::getInstance().OnDestroy(PokerConst::LoadingViewPath);
    Frame();
  }
}

}  // namespace
