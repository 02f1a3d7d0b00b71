/*
 * Builds widget trees from JSON text, by copying live trees and by writing a tree out and reading
 * it back, then checks the fields and references that arrive. References are paths from the
 * template's root, so the tests compare pointers to make sure that each tree points into itself.
 * Most checks read the components straight after loading; a bar's fill and a grid's layout need a
 * frame first. Bad input is covered too: a field that cannot be used keeps its default and the
 * others still load.
 */
#include <string>

#include "UiTest.h"
#include "engine/assets/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/Tweens.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A small dialog: a clipping panel, an atlas, a bar whose foreground is a filled sprite of that
// atlas, a button tinting a child, a label and a grid; enumerations by name and by number.
const char* kDialog = R"({
  "name": "Dialog",
  "components": [
    {"type": "UIPanel", "fields": {"depth": 4, "alpha": 0.5, "clipping": "SoftClip",
                                   "baseClipRegion": [0, 0, 400, 300], "clipSoftness": [4, 4], "renderQueue": 1}},
    {"type": "UIAtlas", "fields": {"textureWidth": 256, "textureHeight": 128}},
    {"type": "TweenAlpha", "enabled": false,
     "fields": {"from": 0, "to": 1, "duration": 0.5, "delay": 0.25, "style": "PingPong", "ignoreTimeScale": false}}
  ],
  "children": [
    {"name": "Bar", "position": [0, -100, 0],
     "components": [{"type": "UIProgressBar", "fields": {
         "value": 0.25, "numberOfSteps": 5, "fillDirection": "RightToLeft",
         "foregroundWidget": {"ref": "Bar/Fg", "component": "UISprite"}}}],
     "children": [
       {"name": "Fg", "components": [{"type": "UISprite", "fields": {
           "width": 300, "height": 20, "pivot": "Left", "depth": 2, "spriteName": "bar", "type": "Filled",
           "atlas": {"ref": "", "component": "UIAtlas"}}}]}
     ]},
    {"name": "Ok",
     "components": [
       {"type": "UISprite", "fields": {"width": 120, "height": 40, "raycastTarget": true, "color": [1, 0, 0, 1]}},
       {"type": "UIButton", "fields": {"tweenTarget": {"ref": "Ok/Caption"}, "duration": 0}}
     ],
     "children": [
       {"name": "Caption", "components": [{"type": "UILabel", "fields": {
           "text": "[ff0000]OK[-]", "fontSize": 20, "overflowMethod": "ResizeFreely", "effectStyle": 2}}]}
     ]},
    {"name": "List", "components": [{"type": "UIGrid", "fields": {
        "arrangement": "Vertical", "cellHeight": 30, "maxPerLine": 0, "sorting": "Alphabetic"}}],
     "children": [{"name": "b"}, {"name": "a"}]}
  ]
})";

class Templates : public uitest::UiTest {};

TEST_F(Templates, ToolkitComponentsLoadTheirFieldsAndReferences) {
  GameObject* d = InstantiateJson(Json::parse(kDialog));
  ASSERT_NE(d, nullptr);
  auto* panel = d->GetComponent<Panel>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->depth(), 4);
  EXPECT_FLOAT_EQ(panel->alpha(), 0.5f);
  EXPECT_EQ(panel->clipping, Clipping::SoftClip);
  EXPECT_EQ(panel->baseClipRegion(), Vector4(0, 0, 400, 300));
  EXPECT_EQ(panel->renderQueue, RenderQueue::StartAt) << "an enumeration by number";

  // "enabled" stands beside "fields" in the JSON, not inside it, because it belongs to the
  // component in general and not to the tween's own field table.
  auto* tween = d->GetComponent<TweenAlpha>();
  ASSERT_NE(tween, nullptr);
  EXPECT_EQ(tween->style, Tweener::Style::PingPong);
  EXPECT_FALSE(tween->enabled());
  EXPECT_FALSE(tween->ignoreTimeScale);
  EXPECT_FLOAT_EQ(tween->delay, 0.25f);

  GameObject* bar = d->transform()->Find("Bar")->gameObject();
  auto* pb = bar->GetComponent<ProgressBar>();
  auto* fg = bar->transform()->Find("Fg")->gameObject()->GetComponent<Sprite>();
  ASSERT_NE(pb, nullptr);
  ASSERT_NE(fg, nullptr);
  // The bar is listed before the child it refers to, so its reference can be filled in only once
  // that child exists. "Bar/Fg" is a path from the dialog, not from the bar.
  EXPECT_EQ(pb->foregroundWidget.get(), fg);
  EXPECT_EQ(fg->atlas.get(), d->GetComponent<Atlas>()) << "the empty path is the template's root";
  EXPECT_EQ(fg->pivot(), Pivot::Left);
  EXPECT_EQ(fg->width(), 300);
  EXPECT_EQ(pb->fillDirection, ProgressBar::FillDirection::RightToLeft);
  // Five evenly spaced stops from 0 to 1 include 0.25, so rounding to "numberOfSteps" would not
  // alter the value.
  EXPECT_FLOAT_EQ(pb->value(), 0.25f);
  // Until the bar has started, its value is not yet shown in the foreground's fill. The same frame
  // lets the grid checked at the end lay out its children.
  Frame();
  EXPECT_FLOAT_EQ(fg->fillAmount(), 0.25f) << "the bar shows its value once started";

  GameObject* ok = d->transform()->Find("Ok")->gameObject();
  auto* label = ok->transform()->Find("Caption")->gameObject()->GetComponent<Label>();
  ASSERT_NE(label, nullptr);
  // This reference names no "component", so it resolves to the game object itself and not to one
  // of its components.
  EXPECT_EQ(ok->GetComponent<Button>()->tweenTarget.get(), label->gameObject());
  // The colour tags are markup: they are removed from the processed text and add nothing to the
  // width checked below.
  EXPECT_EQ(label->processedText(), "OK");
  EXPECT_EQ(label->effectStyle, Effect::Outline);
  EXPECT_EQ(label->width(), 20) << "two narrow characters at size 20, resized freely";

  GameObject* list = d->transform()->Find("List")->gameObject();
  // The file lists "b" before "a", so these positions show that the loaded sorting was used: "a"
  // takes the first cell and "b" the next, one cell height of 30 further down.
  EXPECT_EQ(list->transform()->Find("a")->localPosition().y, 0);
  EXPECT_EQ(list->transform()->Find("b")->localPosition().y, -30);
}

TEST_F(Templates, CopiesPointIntoThemselves) {
  GameObject* first = InstantiateJson(Json::parse(kDialog));
  GameObject* second = Instantiate(first);  // a copy of a live tree
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  // The original is checked along with the copy, since copying must neither leave the copy
  // pointing into `first` nor redirect the references of `first` itself.
  for (GameObject* d : {first, second}) {
    auto* pb = d->transform()->Find("Bar")->gameObject()->GetComponent<ProgressBar>();
    auto* fg = d->transform()->Find("Bar/Fg")->gameObject()->GetComponent<Sprite>();
    EXPECT_EQ(pb->foregroundWidget.get(), fg);
    EXPECT_EQ(fg->atlas.get(), d->GetComponent<Atlas>());
    EXPECT_EQ(d->transform()->Find("Ok")->gameObject()->GetComponent<Button>()->tweenTarget.get(),
              d->transform()->Find("Ok/Caption")->gameObject());
  }
  // The copy carries the live values, not the file's.
  first->GetComponent<Panel>()->set_depth(9);
  first->transform()->Find("Ok/Caption")->gameObject()->GetComponent<Label>()->set_text("Sure");
  GameObject* third = Instantiate(first);
  EXPECT_EQ(third->GetComponent<Panel>()->depth(), 9);
  EXPECT_EQ(third->transform()->Find("Ok/Caption")->gameObject()->GetComponent<Label>()->text(), "Sure");
  EXPECT_EQ(second->GetComponent<Panel>()->depth(), 4);
}

TEST_F(Templates, BadToolkitFieldsAreSkippedAndTheRestLoads) {
  const char* text = R"({"name": "W", "components": [
      {"type": "UISprite", "fields": {"pivot": "Middle", "width": 64, "flip": 7, "depth": 3}}]})";
  GameObject* go = InstantiateJson(Json::parse(text));
  ASSERT_NE(go, nullptr);
  auto* s = go->GetComponent<Sprite>();
  ASSERT_NE(s, nullptr);
  // Each bad field is followed by a good one, "pivot" by "width" and "flip" by "depth", so the
  // checks also show that loading goes on after a failure.
  EXPECT_EQ(s->pivot(), Pivot::Center) << "an unknown name leaves the default";
  EXPECT_EQ(s->flip, Flip::Nothing) << "a number out of range leaves the default";
  EXPECT_EQ(s->width(), 64);
  EXPECT_EQ(s->depth(), 3);
}

TEST_F(Templates, TexturesCarryTheImageSettingsThroughFilesAndCopies) {
  const char* text = R"({"name": "Timer", "components": [
      {"type": "UITexture", "fields": {"width": 80, "height": 80, "uvRect": [0, 0, 0.5, 0.5], "type": "Filled",
          "fillDirection": "Radial360", "fillAmount": 0.25, "invert": true, "flip": "Horizontally",
          "fillCenter": false}}]})";
  GameObject* loaded = InstantiateJson(Json::parse(text));
  ASSERT_NE(loaded, nullptr);
  // The same checks run on the tree from the file and on a copy of it, so a field that loads but
  // is left out of copying fails in the second pass.
  for (GameObject* go : {loaded, Instantiate(loaded)}) {
    auto* t = go->GetComponent<TextureWidget>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, SpriteType::Filled);
    EXPECT_EQ(t->fillDirection, FillDirection::Radial360);
    EXPECT_FLOAT_EQ(t->fillAmount(), 0.25f);
    EXPECT_TRUE(t->invert);
    EXPECT_EQ(t->flip, Flip::Horizontally);
    EXPECT_FALSE(t->fillCenter);
    EXPECT_EQ(t->uvRect, Rect(0, 0, 0.5f, 0.5f));
    EXPECT_EQ(t->width(), 80);
  }
  // The registry is keyed by the type name used in files, not by the C++ class name. A texture has
  // the image fields it shares with the sprite, but must not offer one that needs an atlas.
  auto* fields = ComponentRegistry::Find("UITexture");
  ASSERT_NE(fields, nullptr);
  EXPECT_NE(fields->FindField("fillAmount"), nullptr);
  EXPECT_EQ(fields->FindField("spriteName"), nullptr) << "the atlas name stays the sprite's";

  const char* over = R"({"name": "T", "components": [{"type": "UITexture", "fields": {"fillAmount": 3}}]})";
  EXPECT_FLOAT_EQ(InstantiateJson(Json::parse(over))->GetComponent<TextureWidget>()->fillAmount(), 1)
      << "the amount is clamped";
}

// A tree written by Serialize and read back keeps every kind of field: the shared field tables
// (a type's own, a base's, one carried through Inherit), the anchors the registry declares itself,
// and the fields only files have.
TEST_F(Templates, ALiveTreeWrittenAndReadBackKeepsItsFields) {
  GameObject* dialog = GameObject::Create("Dialog");
  auto* panel = dialog->AddComponent<Panel>();
  panel->set_depth(7);
  panel->set_alpha(0.5f);
  panel->clipping = Clipping::SoftClip;
  panel->set_baseClipRegion({10, 20, 300, 200});
  panel->updateAnchors = AnchorUpdate::OnStart;
  GameObject* caption = GameObject::Create("Caption", dialog->transform());
  auto* label = caption->AddComponent<Label>();
  label->set_text("Fold?");
  label->set_fontSize(30);
  label->effectStyle = Effect::Outline;
  label->effectColor = Color(0, 0, 1, 1);
  label->set_width(220);
  label->drawRegion = {0, 0, 0.5f, 1};
  // The target lies inside the tree being written, so it has to be stored in a form that leads to
  // the new dialog on reading, not back to this one.
  label->leftAnchor->target = dialog->transform();
  label->leftAnchor->absolute = 12;
  auto* tween = caption->AddComponent<TweenPosition>();
  tween->from = {1, 2, 3};
  tween->to = {4, 5, 6};
  tween->worldSpace = true;
  tween->duration = 0.75f;
  tween->style = Tweener::Style::Loop;
  // The second key's value of 2 lies above 1, so a reader that clamped curve values to the range 0
  // to 1 would be noticed.
  tween->animationCurve = AnimationCurve({{0, 0, 0, 0}, {1, 2, 0, 0}});

  // No frame is run in this test, so the looping tween and the anchor get no chance to change the
  // values between setting and comparing them.
  Json form = Serialize(dialog);
  // The indices follow the order of creation: Caption is the only child, and its label was added
  // before its tween. Adding a component ahead of the label would shift them.
  const Json& labelFields = form["children"][0]["components"][0]["fields"];
  EXPECT_EQ(labelFields["text"], "Fold?");
  EXPECT_EQ(labelFields["effectStyle"], "Outline") << "enumerations are written by name";

  GameObject* copy = InstantiateJson(form);
  ASSERT_NE(copy, nullptr);
  auto* p = copy->GetComponent<Panel>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->depth(), 7);
  EXPECT_FLOAT_EQ(p->alpha(), 0.5f);
  EXPECT_EQ(p->clipping, Clipping::SoftClip);
  EXPECT_EQ(p->baseClipRegion(), Vector4(10, 20, 300, 200));
  EXPECT_EQ(p->updateAnchors, AnchorUpdate::OnStart);
  GameObject* c = copy->transform()->Find("Caption")->gameObject();
  auto* l = c->GetComponent<Label>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->text(), "Fold?");
  EXPECT_EQ(l->fontSize(), 30);
  EXPECT_EQ(l->effectStyle, Effect::Outline);
  EXPECT_EQ(l->effectColor, Color(0, 0, 1, 1));
  EXPECT_EQ(l->width(), 220);
  EXPECT_EQ(l->drawRegion, Vector4(0, 0, 0.5f, 1));
  EXPECT_EQ(l->leftAnchor->target.get(), copy->transform()) << "the anchor points into the copy";
  EXPECT_EQ(l->leftAnchor->absolute, 12);
  auto* t = c->GetComponent<TweenPosition>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->from, Vector3(1, 2, 3));
  EXPECT_EQ(t->to, Vector3(4, 5, 6));
  EXPECT_TRUE(t->worldSpace);
  EXPECT_FLOAT_EQ(t->duration, 0.75f);
  EXPECT_EQ(t->style, Tweener::Style::Loop);
  // The count is asserted before the second key is read, because indexing a shorter list would be
  // undefined behaviour instead of a plain test failure.
  ASSERT_EQ(t->animationCurve.keys().size(), 2u);
  EXPECT_FLOAT_EQ(t->animationCurve.keys()[1].value, 2);
}

}  // namespace
