/*
 * Checks how widgets and clipping panels place their edges from anchors, each edge being a target
 * plus a relative share of the target's size plus an absolute offset. The tests build small
 * scenes, set anchors, then either run frames or ask for the evaluation directly, and compare the
 * resulting rectangle with numbers worked out by hand. Targets range from widgets, panel regions
 * and the root to plain objects, and they move, resize or get destroyed between frames. The last
 * test builds the same anchors from a JSON template and reads them back from a copy and a text
 * dump.
 */
#include <string>

#include "UiTest.h"
#include "engine/assets/Template.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Rectangles are compared in the parent's space, so an expected edge includes the widget's
// position but no parent offset.
class Anchors : public uitest::UiTest {
 protected:
  // Left, bottom, right, top of a widget in its parent's space.
  static Vector4 Edges(const Widget* w) {
    // Corner 0 is the bottom left and corner 2 the top right. They are relative to the pivot, so
    // the position is added; rotation and scale are not taken in, and the widgets measured here
    // have neither.
    auto c = w->localCorners();
    Vector3 p = w->transform()->localPosition();
    return {p.x + c[0].x, p.y + c[0].y, p.x + c[2].x, p.y + c[2].y};
  }
  // The tolerance of 0.01 units absorbs float error from the trip through world space; positions
  // compared with EXPECT_EQ get no such slack.
  static void ExpectEdges(const Widget* w, Vector4 want, const std::string& what) {
    Vector4 e = Edges(w);
    EXPECT_NEAR(e.x, want.x, 0.01f) << what << " left";
    EXPECT_NEAR(e.y, want.y, 0.01f) << what << " bottom";
    EXPECT_NEAR(e.z, want.z, 0.01f) << what << " right";
    EXPECT_NEAR(e.w, want.w, 0.01f) << what << " top";
  }
};

TEST_F(Anchors, EdgesFollowAParentWidgetAPanelsClipRegionAndTheRoot) {
  MakeRoot();
  // A parent widget 200 × 100 placed off the origin, its pivot at the bottom left.
  Widget* frame = Add("frame", root, 200, 100, 0, {40, 30, 0});
  frame->set_pivot(Pivot::BottomLeft);
  Widget* inFrame = Add("inFrame", frame->gameObject(), 10, 10);
  // The four offsets go left, bottom, right, top. With the frame spanning 0..200 by 0..100 in its
  // own space, the right edge is 200 - 10 = 190 and the top 100 - 5 = 95.
  inFrame->SetAnchor(frame->transform(), 10, 5, -10, -5);
  ExpectEdges(inFrame, {10, 5, 190, 95}, "inside the parent widget");
  EXPECT_EQ(inFrame->transform()->localPosition(), Vector3(100, 50, 0)) << "the centre pivot sits mid-rectangle";
  EXPECT_TRUE(inFrame->isFullyAnchored());

  // A clipping panel's region, moved by its clip offset; a sibling of the panel is anchored to it.
  GameObject* po = GameObject::Create("panel", root->transform());
  po->transform()->set_localPosition({-100, 0, 0});
  auto* panel = po->AddComponent<Panel>();
  panel->clipping = Clipping::SoftClip;
  // The region is a centre and a size. Its centre is 50 + 10 = 60 across and 0 - 20 = -20 up in
  // panel space, and the panel itself stands at -100, so the anchored widget runs from -190 to 110
  // and from -120 to 80.
  panel->set_baseClipRegion({50, 0, 300, 200});
  panel->set_clipOffset({10, -20});
  Widget* byPanel = Add("byPanel", root, 10, 10);
  byPanel->SetAnchor(po->transform());
  ExpectEdges(byPanel, {-100 + 60 - 150, -20 - 100, -100 + 60 + 150, -20 + 100}, "over the panel's region");

  // The root: the 1280 × 720 screen around its origin, in root units.
  Widget* bar = Add("bar", root, 10, 10);
  bar->set_pivot(Pivot::Top);
  // This overload takes a relative and an absolute part per edge, in the order left, bottom,
  // right, top. The bottom edge uses relative 1 and -60, so it hangs 60 below the screen's top:
  // 360 - 60 = 300.
  bar->SetAnchor(root->transform(), 0.0f, 0, 1.0f, -60, 1.0f, 0, 1.0f, 0);
  ExpectEdges(bar, {-640, 300, 640, 360}, "a bar along the top of the screen");
  EXPECT_EQ(bar->transform()->localPosition(), Vector3(0, 360, 0));
  EXPECT_EQ(bar->width(), 1280);
  EXPECT_EQ(bar->height(), 60);

  // The camera that sees the bar stands half the screen's height in front of the root.
  camera->transform()->set_localPosition({0, 0, -360});
  EXPECT_EQ(bar->anchorCamera(), camera);
  EXPECT_NEAR(bar->cameraRayDistance(), 1.0f, 1e-4f) << "one world unit is half the screen's height";
}

TEST_F(Anchors, RelativeAndAbsolutePartsMixPerEdge) {
  // The target spans 0..200 × 0..100 in world space; the anchored widgets have no parent.
  Widget* target = Add("target", nullptr, 200, 100);
  target->set_pivot(Pivot::BottomLeft);
  GameObject* point = GameObject::Create("point");
  point->transform()->set_localPosition({30, 40, 0});
  // One edge's anchor: the place at the relative share between the target's low and high side,
  // moved by the absolute offset.
  struct Side {
    Transform* target;
    float relative;
    int absolute;
  };
  Transform* t = target->transform();
  Transform* pt = point->transform();
  // The expected position is listed beside the edges because it depends on the pivot: the same
  // rectangle gives another position for another pivot.
  struct Case {
    const char* what;
    Side left, bottom, right, top;
    Pivot pivot;
    Vector4 edges;
    Vector3 position;
  };
  // In the first row the left edge is 0.5 * 200 = 100, the right 200 - 10 = 190, the bottom 10 and
  // the top 0.5 * 100 = 50, so the centre is at (145, 30). For the plain object the relative parts
  // change nothing, as a point has no size: 30 - 10 = 20 and 30 + 10 = 40.
  const Case cases[] = {
      {"halves and insets", {t, 0.5f, 0}, {t, 0, 10}, {t, 1, -10}, {t, 0.5f, 0}, Pivot::Center,
       {100, 10, 190, 50}, {145, 30, 0}},
      {"a strip over the left side", {t, 0, -20}, {t, 0.25f, 0}, {t, 0, 20}, {t, 0.75f, 0}, Pivot::Center,
       {-20, 25, 20, 75}, {0, 50, 0}},
      {"pivot top-left", {t, 0, 5}, {t, 0, 5}, {t, 1, -5}, {t, 1, -5}, Pivot::TopLeft, {5, 5, 195, 95}, {5, 95, 0}},
      {"outside the target", {t, 1, 10}, {t, 1, 10}, {t, 1, 60}, {t, 1, 40}, Pivot::Center,
       {210, 110, 260, 140}, {235, 125, 0}},
      {"a plain object is a point", {pt, 0, -10}, {pt, 0, -5}, {pt, 1, 10}, {pt, 1, 5}, Pivot::Center,
       {20, 35, 40, 45}, {30, 40, 0}},
      {"two targets", {pt, 0, 0}, {t, 0, 0}, {t, 1, 0}, {pt, 0, 0}, Pivot::BottomLeft, {30, 0, 200, 40}, {30, 0, 0}},
  };
  for (const Case& c : cases) {
    Widget* w = Add("w", nullptr, 10, 10);
    w->set_pivot(c.pivot);
    w->leftAnchor->Set(c.left.target, c.left.relative, static_cast<float>(c.left.absolute));
    w->bottomAnchor->Set(c.bottom.target, c.bottom.relative, static_cast<float>(c.bottom.absolute));
    w->rightAnchor->Set(c.right.target, c.right.relative, static_cast<float>(c.right.absolute));
    w->topAnchor->Set(c.top.target, c.top.relative, static_cast<float>(c.top.absolute));
    // No frame runs in this loop; the direct call makes the rectangle current before it is read.
    w->UpdateAnchors();
    ExpectEdges(w, c.edges, c.what);
    EXPECT_EQ(w->transform()->localPosition(), c.position) << c.what;
    DestroyImmediate(w->gameObject());
  }

  // Edges without a target keep where they are.
  Widget* half = Add("half", nullptr, 50, 30, 0, {0, 300, 0});
  // Just the targets are set, so the default relative parts apply: 0 on the left and 1 on the
  // right, giving 0..200. The vertical edges stay at 300 - 15 = 285 and 300 + 15 = 315.
  half->leftAnchor->target = t;
  half->rightAnchor->target = t;
  half->UpdateAnchors();
  EXPECT_TRUE(half->isAnchoredHorizontally());
  EXPECT_FALSE(half->isAnchoredVertically());
  EXPECT_FALSE(half->isFullyAnchored());
  ExpectEdges(half, {0, 285, 200, 315}, "anchored across only");

  // Offsets that put an edge at a given place; an edge without a target has nothing to offset from.
  half->leftAnchor->SetHorizontal(nullptr, 30);
  half->rightAnchor->SetHorizontal(nullptr, 170);
  half->bottomAnchor->SetVertical(nullptr, 7);
  EXPECT_EQ(half->leftAnchor->absolute, 30);
  EXPECT_EQ(half->rightAnchor->absolute, -30);
  EXPECT_EQ(half->bottomAnchor->absolute, 0);
}

TEST_F(Anchors, EveryFrameTheyFollowTargetsThatMoveOrResizeEvenThroughAChain) {
  MakeRoot();
  // Made first, so it updates first: it must still see where its own anchored target is now.
  Widget* inner = Add("inner", root, 10, 10);
  Widget* middle = Add("middle", root, 10, 10);
  Widget* outer = Add("outer", root, 300, 200);
  middle->SetAnchor(outer->transform(), 10, 10, -10, -10);
  inner->SetAnchor(middle->transform(), 5, 5, -5, -5);
  Widget* screenWide = Add("screenWide", root, 10, 10);
  screenWide->SetAnchor(root->transform());
  // From the outer -150..150 by -100..100, the middle takes 10 off each side and the inner another
  // 5, hence 135 and 85.
  Frame();
  ExpectEdges(inner, {-135, -85, 135, 85}, "at first");

  // All three changes come before a single frame. The outer now spans -100..300 by -100..0, so an
  // inner widget that read a stale middle would still show the old 135.
  outer->transform()->set_localPosition({100, -50, 0});
  outer->SetDimensions(400, 100);
  Screen::width = 1000;
  Frame();
  ExpectEdges(middle, {-90, -90, 290, -10}, "the middle follows the moved and resized target");
  ExpectEdges(inner, {-85, -85, 285, -15}, "the inner one follows in the same frame");
  ExpectEdges(screenWide, {-500, -360, 500, 360}, "the screen became narrower");
}

TEST_F(Anchors, OnStartEvaluatesOnceAndOnEnableAfterEachEnabling) {
  // Expected behaviour of one update mode: whether a resized target is followed by frames alone,
  // and whether it is followed after the widget is switched off and on.
  struct Case {
    AnchorUpdate mode;
    bool followsWithoutEnabling;
    bool followsAfterReenabling;
  };
  const Case cases[] = {{AnchorUpdate::OnUpdate, true, true},
                        {AnchorUpdate::OnStart, false, false},
                        {AnchorUpdate::OnEnable, false, true}};
  for (const Case& c : cases) {
    // Each mode gets a fresh world, so the objects of the previous case cannot take part; the
    // clock is then set to manual again for the new world.
    Player::ResetWorld();
    clock = Time::UseManualClock();
    std::string what(ui::detail::EnumNames<AnchorUpdate>::Of(c.mode));
    Widget* target = Add("target", nullptr, 100, 100);
    Widget* w = Add("w", nullptr, 10, 10);
    w->updateAnchors = c.mode;
    w->leftAnchor->target = w->rightAnchor->target = target->transform();
    w->bottomAnchor->target = w->topAnchor->target = target->transform();
    EXPECT_EQ(w->width(), 10) << what << ": nothing before the first frame";
    Frame();
    EXPECT_EQ(w->width(), 100) << what << ": every mode evaluates at the start";

    // Two frames follow the resize, so a mode that evaluates just once has had more than one
    // chance to follow wrongly.
    target->SetDimensions(120, 100);
    Frame();
    Frame();
    EXPECT_EQ(w->width(), c.followsWithoutEnabling ? 120 : 100) << what;

    target->SetDimensions(140, 100);
    // The target is resized before the re-enabling, so the evaluation that OnEnable triggers
    // already sees 140, while OnStart still holds 100.
    w->set_enabled(false);
    w->set_enabled(true);
    Frame();
    EXPECT_EQ(w->width(), c.followsAfterReenabling ? 140 : 100) << what;

    target->SetDimensions(160, 100);
    w->UpdateAnchors();
    EXPECT_EQ(w->width(), 160) << what << ": asked for, it evaluates at once";
  }
}

TEST_F(Anchors, ADestroyedTargetLeavesTheRectangleWhereItWas) {
  Widget* target = Add("target", nullptr, 100, 60, 0, {20, 10, 0});
  Widget* other = Add("other", nullptr, 302, 300);
  Widget* w = Add("w", nullptr, 10, 10);
  w->SetAnchor(target->transform(), 5, 5, -5, -5);
  // The right edge is moved to a second target, so the rectangle depends on two objects that can
  // be destroyed one after the other. The target spans -30..70 by -20..40, which gives -25, -15
  // and 35 after the insets; the right edge is half of 302, 151.
  w->rightAnchor->Set(other->transform(), 1, 0);
  Frame();
  ExpectEdges(w, {-25, -15, 151, 35}, "anchored");

  Destroy(target->gameObject());
  Frame();
  // The surviving target grows after the first is gone, which shows the remaining anchor still
  // works: the right edge goes to 402 / 2 = 201 while the other three hold their last place.
  other->SetDimensions(402, 300);
  Frame();
  Frame();
  EXPECT_TRUE(w->isAnchored()) << "one edge still has its target";
  ExpectEdges(w, {-25, -15, 201, 35}, "the free edges stayed, the anchored one followed");

  Destroy(other->gameObject());
  Frame();
  Frame();
  EXPECT_FALSE(w->isAnchored());
  ExpectEdges(w, {-25, -15, 201, 35}, "all targets gone");
}

TEST_F(Anchors, AClippingPanelAnchorsItsRegionAndKeepsItWhileItsContentScrolls) {
  MakeRoot();
  Widget* window = Add("window", root, 400, 300, 0, {50, 0, 0});
  GameObject* po = GameObject::Create("list", root->transform());
  auto* panel = po->AddComponent<Panel>();
  panel->clipping = Clipping::SoftClip;
  panel->clipSoftness = {4, 4};
  // The window spans -150..250 by -150..150, so insets of 10 leave 380 by 280 around (50, 0). The
  // region is read without a frame in between.
  panel->SetAnchor(window->transform(), 10, 10, -10, -10);
  EXPECT_EQ(panel->finalClipRegion(), Vector4(50, 0, 380, 280));

  panel->ShiftContent({0, 40, 0});  // the content slides; the window stays
  window->SetDimensions(400, 200);
  Frame();
  // The corners are compared in the root's space, so the panel's own shift of 40 does not enter
  // the numbers. The window is now 200 high, hence -100 + 10 = -90 and 100 - 10 = 90.
  auto c = panel->worldCorners();
  Vector3 bl = root->transform()->InverseTransformPoint(c[0]);
  Vector3 tr = root->transform()->InverseTransformPoint(c[2]);
  EXPECT_NEAR(bl.x, -140, 0.01f);
  EXPECT_NEAR(bl.y, -90, 0.01f);
  EXPECT_NEAR(tr.x, 240, 0.01f);
  EXPECT_NEAR(tr.y, 90, 0.01f);

  // A panel that does not clip has no region to anchor: its anchors do nothing.
  GameObject* plainObj = GameObject::Create("plain", root->transform());
  auto* plain = plainObj->AddComponent<Panel>();
  Vector4 before = plain->baseClipRegion();
  plain->SetAnchor(window->transform(), 10, 10, -10, -10);
  Frame();
  EXPECT_EQ(plain->baseClipRegion(), before);
  EXPECT_FALSE(plain->canBeAnchored());
}

// The panel and a sprite anchored to a sibling in a file, by name and number; a copy's anchors
// point into the copy.
const char* kScreen = R"({
  "name": "Screen",
  "children": [
    {"name": "Bg", "components": [{"type": "UISprite", "fields": {"width": 600, "height": 400}}]},
    {"name": "Title", "components": [{"type": "UISprite", "fields": {
        "pivot": "Top", "updateAnchors": "OnStart",
        "leftAnchor": {"target": {"ref": "Bg"}, "relative": 0, "absolute": 20},
        "rightAnchor": {"target": {"ref": "Bg"}, "absolute": -20},
        "bottomAnchor": {"target": {"ref": "Bg"}, "relative": 1, "absolute": -50},
        "topAnchor": {"target": {"ref": "Bg"}}}}]},
    {"name": "List", "components": [{"type": "UIPanel", "fields": {
        "clipping": "SoftClip", "updateAnchors": 1,
        "leftAnchor": {"target": {"ref": "Bg"}}, "rightAnchor": {"target": {"ref": "Bg"}},
        "bottomAnchor": {"target": {"ref": "Bg"}, "absolute": 10},
        "topAnchor": {"target": {"ref": "Bg"}, "absolute": -60}}}]}
  ]
})";

TEST_F(Anchors, TemplatesCarryAnchorsAndTheDumpShowsThem) {
  GameObject* first = InstantiateJson(Json::parse(kScreen));
  ASSERT_NE(first, nullptr);
  // The copy is made before any frame has run, so both trees evaluate their anchors for the first
  // time in the frame below.
  GameObject* second = Instantiate(first);
  ASSERT_NE(second, nullptr);
  Frame();
  for (GameObject* s : {first, second}) {
    Transform* bg = s->transform()->Find("Bg");
    auto* title = s->transform()->Find("Title")->gameObject()->GetComponent<Widget>();
    auto* list = s->transform()->Find("List")->gameObject()->GetComponent<Panel>();
    ASSERT_TRUE(title && list);
    // Each tree is checked against its own Bg; a copy that still pointed at the first tree's Bg
    // would fail here although the rectangles match.
    EXPECT_EQ(title->leftAnchor->target.get(), bg);
    EXPECT_EQ(list->topAnchor->target.get(), bg);
    EXPECT_EQ(title->updateAnchors, AnchorUpdate::OnStart);
    EXPECT_FLOAT_EQ(title->rightAnchor->relative, 1) << "a right edge keeps its default relative part";
    ExpectEdges(title, {-280, 150, 280, 200}, "title");
    // The list runs from -200 + 10 = -190 to 200 - 60 = 140, which is 330 high around -25.
    EXPECT_EQ(list->finalClipRegion(), Vector4(0, -25, 600, 330));
  }
  std::string dump = DumpTree(first);
  EXPECT_NE(dump.find("UISprite 560x50 depth=0 sprite=\"\" anchor=\"Bg\""), std::string::npos) << dump;
  // The first and last match differ only if the text occurs at least twice, once for the title and
  // once for the list.
  EXPECT_NE(dump.find("anchor=\"Bg\""), dump.rfind("anchor=\"Bg\"")) << "the panel too: " << dump;

  // A reference that leads nowhere is an error of the field, not a crash.
  Json bad = Json::parse(kScreen);
  // Child 1 is the title and component 0 its sprite. The object must still be created, with just
  // this one target left empty.
  bad["children"][1]["components"][0]["fields"]["leftAnchor"]["target"] = {{"ref", "Nowhere"}};
  GameObject* third = InstantiateJson(bad);
  ASSERT_NE(third, nullptr);
  auto* title = third->transform()->Find("Title")->gameObject()->GetComponent<Widget>();
  EXPECT_FALSE(title->leftAnchor->target);
}

}  // namespace
