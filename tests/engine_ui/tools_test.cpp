/*
 * Exercises the static helpers that build and maintain a UI tree: adding children and widgets,
 * switching them on and off, searching upwards, reordering depths, reparenting, fitting colliders
 * and measuring the screen. Every test starts from the same small scene, a root with a camera and
 * a "Screen" panel, and changes it directly before calling a helper. Several checks are made
 * without running a frame in between, because the helper has to finish its work before it returns.
 * Where a layout is only requested, a frame is run first or the pending request itself is checked.
 */
#include <string>
#include <vector>

#include "UiTest.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/Tools.h"

using namespace engine;
using namespace engine::ui;

namespace {

// UI Root / Camera, and under the root a panel "Screen" (depth 1) holding the widgets of a dialog.
class Toolkit : public uitest::UiTest {
 protected:
  // The base SetUp and MakeRoot come first because the screen is parented to the root they
  // provide. Layer 5 differs from the 0 used in the template below, so an inherited layer can be
  // told from a default one.
  void SetUp() override {
    UiTest::SetUp();
    MakeRoot();
    screen = GameObject::Create("Screen", root->transform());
    screen->set_layer(5);
    panel = screen->AddComponent<Panel>();
    panel->set_depth(1);
  }
  std::vector<int> Depths(const std::vector<Widget*>& ws) {
    std::vector<int> out;
    for (Widget* w : ws) out.push_back(w->depth());
    return out;
  }

  GameObject* screen = nullptr;
  Panel* panel = nullptr;
};

TEST_F(Toolkit, ChildrenTakeTheParentsLayerAndSitAtItsOrigin) {
  // An offset and a scale on the parent make the later checks meaningful: a child that kept its
  // world placement would show other local values than zero and one.
  screen->transform()->set_localPosition({40, 30, 0});
  screen->transform()->set_localScale({2, 2, 1});
  GameObject* child = Tools::AddChild(screen);
  EXPECT_EQ(child->name(), "GameObject");
  EXPECT_EQ(child->transform()->parent(), screen->transform());
  EXPECT_EQ(child->layer(), 5);
  EXPECT_EQ(child->transform()->localPosition(), Vector3{});
  EXPECT_EQ(child->transform()->localScale(), Vector3::one());

  // A template whose root sits elsewhere, with a child on another layer.
  Template tpl("ui/Chip", Json::parse(R"({"name": "Chip", "layer": 0, "position": [9, 9, 0], "scale": [3, 3, 3],
      "children": [{"name": "Face", "layer": 8, "components": [{"type": "UISprite"}]}]})"));
  GameObject* chip = Tools::AddChild(screen, tpl);
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->name(), "Chip");
  EXPECT_EQ(chip->transform()->localPosition(), Vector3{});
  EXPECT_EQ(chip->transform()->localScale(), Vector3::one());
  EXPECT_EQ(chip->transform()->Find("Face")->gameObject()->layer(), 5) << "the whole instance takes the layer";

  GameObject* copy = Tools::AddChild(child, chip);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Chip") << "a copy keeps the original's name";
  EXPECT_EQ(copy->transform()->parent(), child->transform());
  EXPECT_EQ(Tools::PathOf(copy->transform()->Find("Face")->gameObject()), "UI Root/Screen/GameObject/Chip/Face");
  // The cast selects the overload that copies an existing object. A null original gives null back.
  EXPECT_EQ(Tools::AddChild(screen, static_cast<GameObject*>(nullptr)), nullptr);
}

TEST_F(Toolkit, NewWidgetsGoInFrontOfEverythingUnderTheParent) {
  Add("back", screen, 10, 10, 4);
  GameObject* group = Tools::AddChild(screen, "group");
  Add("deep", group, 10, 10, 7)->gameObject()->SetActive(false);
  // The search covers the whole subtree: 4 sits directly under the screen and 7 inside the
  // inactive group, so the next free depth is 7 + 1. With no widgets below, numbering starts at 0.
  EXPECT_EQ(Tools::NextDepth(screen), 8) << "inactive widgets count";
  EXPECT_EQ(Tools::NextDepth(Tools::AddChild(screen)), 0);

  Label* label = Tools::AddLabel(screen, "Fold");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->depth(), 8);
  EXPECT_EQ(label->text(), "Fold");
  EXPECT_EQ(label->gameObject()->name(), "UILabel");
  EXPECT_EQ(label->gameObject()->layer(), 5);

  // Each added widget raises the next depth by one, so the label, texture and sprite get 8, 9 and
  // 10 in the order of the calls.
  Widget* tex = Tools::AddWidget(screen, "UITexture");
  ASSERT_NE(dynamic_cast<TextureWidget*>(tex), nullptr);
  EXPECT_EQ(tex->depth(), 9);

  GameObject* atlasGo = GameObject::Create("atlas");
  auto* atlas = atlasGo->AddComponent<Atlas>();
  atlas->spriteList.push_back(SpriteData{.name = "chip", .width = 64, .height = 48});
  Sprite* s = Tools::AddSprite(screen, atlas, "chip");
  EXPECT_EQ(s->depth(), 10);
  EXPECT_EQ(s->spriteName(), "chip");
  EXPECT_EQ(s->width(), 64) << "sized to its sprite";
  EXPECT_EQ(s->height(), 48);

  // The count is taken before the failing calls, so a leftover empty object would be noticed. The
  // log capture also has to exist before them to record the message.
  int children = screen->transform()->childCount();
  LogCapture log;
  EXPECT_EQ(Tools::AddWidget(screen, "UIPanel"), nullptr);
  EXPECT_EQ(Tools::AddWidget(screen, "NoSuchKind"), nullptr);
  EXPECT_TRUE(log.Contains("\"UIPanel\" is not a kind of widget")) << log.All();
  EXPECT_EQ(screen->transform()->childCount(), children) << "nothing added for a wrong kind";
}

TEST_F(Toolkit, ActivationBringsAnchorsUpToDateAtOnceAndRelaysTheLayout) {
  Widget* frame = Add("frame", screen, 200, 100);
  GameObject* popup = Tools::AddChild(screen, "popup");
  Widget* fill = Add("fill", popup, 10, 10);
  // The offsets inset the fill by 5 on every side, so its size is that of the frame minus 10 each
  // way: 400 x 300 gives 390 x 290.
  fill->SetAnchor(frame->transform(), 5, 5, -5, -5);
  Frame();
  Tools::SetActive(popup, false);
  // The frame is resized while the popup is inactive, which leaves the fill with an outdated size
  // until activation updates it.
  frame->SetDimensions(400, 300);
  Tools::SetActive(popup, true);
  EXPECT_EQ(fill->width(), 390) << "no frame needed";
  EXPECT_EQ(fill->height(), 290);
  EXPECT_TRUE(Tools::IsActive(fill));

  GameObject* list = Tools::AddChild(screen, "list");
  auto* grid = list->AddComponent<Grid>();
  grid->arrangement = Grid::Arrangement::Vertical;
  grid->cellHeight = 50;
  std::vector<GameObject*> rows;
  for (int i = 0; i < 3; ++i) rows.push_back(Tools::AddChild(list, "row" + std::to_string(i)));
  Frame();
  // Rows step down by the cell height, so the third one is at -2 x 50. With the middle row hidden
  // it becomes the second and moves to -50 in the next frame.
  EXPECT_EQ(rows[2]->transform()->localPosition().y, -100);
  Tools::SetActive(rows[1], false);
  Frame();
  EXPECT_EQ(rows[2]->transform()->localPosition().y, -50) << "the grid closed the gap";
}

TEST_F(Toolkit, EffectiveActivity) {
  GameObject* parent = Tools::AddChild(screen, "parent");
  Widget* w = Add("w", parent, 10, 10);
  struct Case {
    bool parentActive, widgetEnabled;
    bool object, widget, transform;
  };
  // An object counts as active only if its parents are too. A widget must also be enabled itself,
  // and a transform simply follows its object, which is why the second row differs only in the
  // widget column.
  const Case cases[] = {
      {true, true, true, true, true},
      {true, false, true, false, true},
      {false, true, false, false, false},
  };
  for (const Case& c : cases) {
    parent->SetActive(c.parentActive);
    w->set_enabled(c.widgetEnabled);
    EXPECT_EQ(Tools::IsActive(w->gameObject()), c.object);
    EXPECT_EQ(Tools::IsActive(w), c.widget);
    EXPECT_EQ(Tools::IsActive(static_cast<Component*>(w->transform())), c.transform);
  }
  EXPECT_FALSE(Tools::IsActive(static_cast<GameObject*>(nullptr)));
}

TEST_F(Toolkit, FindingAboveTheRootAndTheCamera) {
  Label* title = Add<Label>("title", screen, 100, 20);
  GameObject* icon = Tools::AddChild(title->gameObject(), "icon");
  EXPECT_EQ(Tools::FindInParents<Widget>(icon), title) << "a base kind finds derived ones";
  EXPECT_EQ(Tools::FindInParents<UIRect>(icon), title) << "the nearest first";
  EXPECT_EQ(Tools::FindInParents<Panel>(icon), panel);
  EXPECT_EQ(Tools::FindInParents<Sprite>(icon), nullptr);
  // Builds a predicate that compares a component's own type name, for the overload that searches
  // by test instead of by C++ type.
  auto named = [](const char* n) { return [n](const Component& c) { return c.TypeName() == n; }; };
  EXPECT_EQ(Tools::FindInParents(icon, named("UIPanel")), panel);
  EXPECT_EQ(Tools::FindInParents(icon, named("UIRoot")), root->GetComponent<engine::ui::Root>());
  EXPECT_EQ(Tools::FindInParents(icon, named("UISprite")), nullptr);
  EXPECT_EQ(Tools::RootOf(icon), root);
  EXPECT_EQ(Tools::RootOf(root), root);

  // The mask has one bit per layer, so this camera takes events from layer 5 alone. Layer 6
  // therefore finds no camera further down.
  camera->eventReceiverMask = 1 << 5;
  EXPECT_EQ(Tools::CameraFor(icon), nullptr) << "icon is on layer 0";
  Tools::SetLayer(screen, 5);
  EXPECT_EQ(icon->layer(), 5) << "the whole subtree";
  EXPECT_EQ(Tools::CameraFor(icon), camera);
  EXPECT_EQ(Tools::CameraForLayer(6), nullptr);
}

TEST_F(Toolkit, FrontAndBackMoveASubtreeAmongItsPanelsWidgets) {
  Widget* a = Add("a", screen, 10, 10, 0);
  GameObject* group = Tools::AddChild(screen, "group");
  Widget* g1 = Add("g1", group, 10, 10, 1);
  Widget* g2 = Add("g2", group, 10, 10, 2);
  Widget* c = Add("c", screen, 10, 10, 5);
  EXPECT_TRUE(Tools::BringToFront(group));
  // The group moves as a block and keeps its inner order. The highest depth is 5, so its lowest
  // widget goes from 1 to 6 and the other from 2 to 7.
  EXPECT_EQ(Depths({a, g1, g2, c}), (std::vector<int>{0, 6, 7, 5}));
  EXPECT_FALSE(Tools::BringToFront(group)) << "already in front";
  EXPECT_TRUE(Tools::SendToBack(group));
  // Going back places the group's highest widget just below the lowest other one: 0 - 1 = -1, with
  // g1 one step behind at -2.
  EXPECT_EQ(Depths({a, g1, g2, c}), (std::vector<int>{0, -2, -1, 5}));

  // A popup with its own panel over widgets of another: only panel depths move.
  GameObject* popup = Tools::AddChild(screen, "popup");
  auto* popupPanel = popup->AddComponent<Panel>();
  popupPanel->set_depth(0);
  Widget* inside = Add("inside", popup, 10, 10, 3);
  GameObject* other = GameObject::Create("other root");
  other->AddComponent<Panel>()->set_depth(4);
  EXPECT_TRUE(Tools::BringToFront(popup));
  // The other panels are at 1 and 4, so the front is 4 + 1. Sending it back later gives 1 - 1 = 0.
  EXPECT_EQ(popupPanel->depth(), 5) << "in front of every other panel";
  EXPECT_EQ(inside->depth(), 3);
  EXPECT_EQ(Depths({a, g1, g2, c}), (std::vector<int>{0, -2, -1, 5})) << "the screen's widgets stay";
  EXPECT_TRUE(Tools::SendToBack(popup));
  EXPECT_EQ(popupPanel->depth(), 0) << "behind the screen's panel (1)";
}

TEST_F(Toolkit, NormalisingKeepsTheDrawOrder) {
  Widget* a = Add("a", screen, 10, 10, 10);
  Widget* b = Add("b", screen, 10, 10, 10);
  Widget* c = Add("c", screen, 10, 10, 30);
  GameObject* group = Tools::AddChild(screen, "group");
  Widget* d = Add("d", group, 10, 10, -5);
  GameObject* sub = Tools::AddChild(screen, "sub");
  sub->AddComponent<Panel>()->set_depth(3);
  Widget* e = Add("e", sub, 10, 10, 50);
  Tools::NormalizeWidgetDepths(group);
  // Depths are replaced by their rank, and equal depths share one: -5, 10, 10, 30 become 0, 1, 1,
  // 2. Passing only the group still renumbers the siblings outside it, because they draw in the
  // same panel.
  EXPECT_EQ(Depths({a, b, c, d}), (std::vector<int>{1, 1, 2, 0})) << "every widget of the group's panel";
  EXPECT_EQ(e->depth(), 50) << "another panel's widgets are not touched";
  Tools::NormalizeWidgetDepths(screen);
  // Each panel below the given object is numbered on its own. In one common sequence with the
  // screen's widgets, e would come last with 3.
  EXPECT_EQ(e->depth(), 0);

  GameObject::Create("other")->AddComponent<Panel>()->set_depth(3);
  Tools::NormalizePanelDepths();
  // Panels are ranked across separate roots, and ties stay ties: 1, 3, 3 become 0, 1, 1.
  EXPECT_EQ(panel->depth(), 0);
  EXPECT_EQ(sub->GetComponent<Panel>()->depth(), 1);
  EXPECT_EQ(GameObject::Find("other")->GetComponent<Panel>()->depth(), 1);
}

TEST_F(Toolkit, AfterAReparentAnchorsAndLayoutsCatchUp) {
  Widget* target = Add("target", screen, 100, 100, 0, {200, 0, 0});
  Widget* badge = Add("badge", screen, 10, 10);
  // With anchors updated on start only, later frames do not move the badge by themselves, so the
  // correction below has to come from ParentChanged.
  badge->updateAnchors = AnchorUpdate::OnStart;
  badge->SetAnchor(target->transform(), 0, 0, 0, 0);
  Frame();
  EXPECT_EQ(badge->transform()->localPosition(), (Vector3{200, 0, 0}));

  GameObject* list = Tools::AddChild(screen, "list");
  list->transform()->set_localPosition({-300, 0, 0});
  auto* grid = list->AddComponent<Grid>();
  Frame();
  // Passing false keeps the local position of 200, which under the list at -300 puts the badge
  // away from its target. It needs a local x of 500, since 500 - 300 = 200.
  badge->transform()->SetParent(list->transform(), false);
  // This call follows the SetParent and is given the old parent, which the object can no longer
  // report itself.
  Tools::ParentChanged(badge->gameObject(), screen);
  EXPECT_EQ(badge->transform()->localPosition(), (Vector3{500, 0, 0})) << "over its target again at once";
  EXPECT_TRUE(grid->repositionNow()) << "the new parent's layout is asked to lay out";
}

TEST_F(Toolkit, CollidersFitTheWidgetRectangle) {
  Widget* w = Add("button", screen, 100, 40);
  w->set_pivot(Pivot::TopLeft);
  auto* box = dynamic_cast<BoxCollider*>(Tools::FitCollider(w->gameObject()));
  ASSERT_NE(box, nullptr);
  // With a top left pivot the rectangle extends right and down from the origin, so its centre is
  // half the width to the right and half the height below: 50 and -20.
  EXPECT_EQ(box->center, (Vector3{50, -20, 0}));
  EXPECT_EQ(box->size, (Vector3{100, 40, 1})) << "the depth is kept";
  w->SetDimensions(60, 60);
  EXPECT_EQ(Tools::FitCollider(w->gameObject()), box) << "the same collider again";
  EXPECT_EQ(box->size, (Vector3{60, 60, 1}));

  GameObject* flat = Tools::AddChild(screen, "flat");
  auto* box2d = flat->AddComponent<BoxCollider2D>();
  Add("left", flat, 20, 20, 0, {-20, 0, 0});
  Add("right", flat, 20, 20, 0, {30, 10, 0});
  EXPECT_EQ(Tools::FitCollider(flat), box2d) << "a 2-D box is fitted, no 3-D one added";
  EXPECT_EQ(flat->GetComponent<BoxCollider>(), nullptr);
  // The left widget spans x -30 to -10 and y -10 to 10, the right one x 20 to 40 and y 0 to 20.
  // Together they cover -30 to 40 by -10 to 20, which is 70 x 30 around (5, 5).
  EXPECT_EQ(box2d->offset, (Vector2{5, 5}));
  EXPECT_EQ(box2d->size, (Vector2{70, 30})) << "the bounds of the widgets below";
}

TEST_F(Toolkit, ScreenSizeInPixelsAndRootUnits) {
  EXPECT_EQ(Tools::ScreenSize(), (Vector2{1280, 720}));
  EXPECT_EQ(Tools::ScreenSize(screen), (Vector2{1280, 720})) << "a flexible root: one unit per pixel";
  auto* r = root->GetComponent<engine::ui::Root>();
  r->scalingStyle = Scaling::Constrained;
  // A constrained root fixes the height in units and derives the width from the screen's aspect
  // ratio: 1080 x 1280 / 720 = 1920.
  r->manualHeight = 1080;
  EXPECT_EQ(Tools::ScreenSize(screen), (Vector2{1920, 1080}));
}

}  // namespace
