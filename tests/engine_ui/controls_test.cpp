/*
 * Drives the interactive controls the way a player would: pointer, text and key input is injected,
 * a frame runs, and the control's value, look and callbacks are checked. The fixture puts the
 * controls under one panel layer below the UI root. Injected input has its effect when the next
 * frame runs, whereas values set from code are mostly checked straight away. Settings that a
 * control reads at its start, such as a toggle's starting state, are made before the first frame.
 */
#include <string>
#include <vector>

#include "UiTest.h"
#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/Toggle.h"

using namespace engine;
using namespace engine::ui;

namespace {

class Controls : public uitest::UiTest {
 protected:
  // The base setup comes first, since the root is made in the world it prepares, and the layer
  // needs the root as its parent.
  void SetUp() override {
    UiTest::SetUp();
    MakeRoot();
    layer = GameObject::Create("Layer", root->transform());
    layer->AddComponent<Panel>();
  }
  // A raycast-target sprite with a component T on it.
  template <class T>
  T* Control(const std::string& name, Vector3 pos = {}, int w = 100, int h = 40) {
    // The sprite is added before the control, so the control finds a widget on its object, and the
    // sprite is what the pointer hits.
    Widget* s = Add<Sprite>(name, layer, w, h, 0, pos);
    s->raycastTarget = true;
    return s->gameObject()->AddComponent<T>();
  }
  // Press and release are both queued before one frame, so a whole click is handled within it.
  // Tests that need to see the held state inject the two apart.
  void Tap(Vector2 at) {
    Input::PointerDown(at, 0);
    Input::PointerUp(at, 0);
    Frame();
  }
  GameObject* layer = nullptr;
};

TEST_F(Controls, AButtonClicksOnlyWhileEnabledAndTintsByState) {
  auto* b = Control<Button>("Ok");
  // Without a fade time the tint is complete in the frame that changes the state, so colours can
  // be compared exactly.
  b->duration = 0;
  auto* sprite = b->gameObject()->GetComponent<Sprite>();
  sprite->set_color({1, 0, 0, 1});
  std::vector<Button*> clicks;
  // The running button is recorded from inside the callback because it is set just for the call;
  // after the click it is null again.
  b->onClick.Add([&] { clicks.push_back(Button::current); });
  Frame();
  Input::PointerDown(Px(0, 0), 0);
  Frame();
  EXPECT_EQ(sprite->color(), b->pressed) << "held down";
  Input::PointerUp(Px(0, 0), 0);
  Frame();
  EXPECT_EQ(clicks, std::vector<Button*>{b});
  EXPECT_EQ(sprite->color(), Color(1, 0, 0, 1)) << "back to its own colour";
  EXPECT_EQ(Button::current, nullptr);

  b->set_isEnabled(false);
  // The disabled tint shows at once, with no frame run after the switch.
  EXPECT_EQ(sprite->color(), b->disabledColor);
  Tap(Px(0, 0));
  EXPECT_EQ(clicks.size(), 1u);
  b->set_isEnabled(true);
  EXPECT_EQ(sprite->color(), Color(1, 0, 0, 1));
  Tap(Px(0, 0));
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(Controls, TogglesOfAGroupAreOnOneAtATime) {
  std::vector<Toggle*> t;
  for (int i = 0; i < 3; ++i) {
    // The toggles are 100 wide and centred at -150, 0 and 150, so they do not overlap and a tap at
    // 0 or 150 hits exactly one.
    t.push_back(Control<Toggle>("t" + std::to_string(i), {150.0f * i - 150, 0, 0}));
    t[i]->group = 7;
    t[i]->activeSprite = Add<Sprite>("check", t[i]->gameObject(), 10, 10);
  }
  t[0]->startsActive = true;
  Toggle* loose = Control<Toggle>("loose", {0, 100, 0});
  loose->startsActive = true;
  Frame();
  auto values = [&] {
    std::string s;
    for (Toggle* x : t) s += x->value() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(values(), "100");
  int changes = 0;
  // Listeners are added after the first frame, so the count covers just the taps and not the
  // starting state.
  for (Toggle* x : t) x->onChange.Add([&] { ++changes; });

  Tap(Px(0, 0));  // t1
  EXPECT_EQ(values(), "010");
  EXPECT_EQ(changes, 2) << "one off, one on";
  EXPECT_EQ(Toggle::GetActiveToggle(7), t[1]);
  EXPECT_FLOAT_EQ(t[0]->activeSprite->alpha(), 0);
  EXPECT_FLOAT_EQ(t[1]->activeSprite->alpha(), 1);
  EXPECT_TRUE(loose->value()) << "another group is left alone";

  Tap(Px(0, 0));
  EXPECT_EQ(values(), "010") << "the one that is on stays on";
  // The setting is needed on the toggle that is on, since that is the one asked to go off and
  // leave the group empty.
  t[1]->optionCanBeNone = true;
  Tap(Px(0, 0));
  EXPECT_EQ(values(), "000");

  // The validator is given the state the toggle would change to; this one refuses to go on and
  // would allow going off.
  t[2]->validator = [](bool on) { return !on; };
  Tap(Px(150, 0));
  EXPECT_EQ(values(), "000") << "the validator refused";
}

TEST_F(Controls, AnInputTakesValidatedTypingWhileSelected) {
  auto* in = Control<InputField>("Amount");
  in->label = Add<Label>("Text", in->gameObject(), 100, 40);
  in->label->set_overflowMethod(Overflow::ResizeFreely);
  in->defaultText = "[808080]enter an amount";
  in->validation = InputField::Validation::Integer;
  in->characterLimit = 4;
  std::string submitted;
  in->onSubmit.Add([&] { submitted = InputField::current->value(); });
  Frame();
  EXPECT_EQ(in->label->processedText(), "enter an amount") << "the default text keeps its tags";
  Input::TypeText("12");
  Frame();
  EXPECT_EQ(in->value(), "") << "not selected: typing goes elsewhere";

  Tap(Px(0, 0));
  EXPECT_TRUE(in->isSelected());
  EXPECT_EQ(in->label->text(), "") << "the default text hides while selected";
  // The minus is kept as the first character, the letter and the second minus are dropped, and
  // after -123 the limit of four cuts off 4567.
  Input::TypeText("-1a2-34567");
  Frame();
  EXPECT_EQ(in->value(), "-123") << "digits, a leading minus, four characters";
  Input::TapKey("backspace");
  Frame();
  EXPECT_EQ(in->value(), "-12");
  // The hook returns the character to insert in place of the typed one, so 9 arrives as 0 and -12
  // becomes -120.
  in->onValidate = [](const std::string&, int, char32_t c) { return c == U'9' ? U'0' : c; };
  Input::TypeText("9");
  Frame();
  EXPECT_EQ(in->value(), "-120");
  Input::TapKey("return");
  Frame();
  EXPECT_EQ(submitted, "-120");
  // The editing keys come through the UI camera's key source when it is replaced.
  std::string down;
  // The lambda reads the string by reference, so assigning a new name below switches the pressed
  // key without replacing the hook.
  Camera::GetKeyDown = [&](const std::string& k) { return k == down; };
  down = "backspace";
  Input::TapKey("return");  // not seen while the hook answers
  Frame();
  EXPECT_EQ(in->value(), "-12");
  EXPECT_EQ(submitted, "-120");
  down = "enter";
  Frame();
  // The hook is static and refers to a local string, so it must be cleared before the test ends or
  // later tests would call it with a dangling reference.
  Camera::GetKeyDown = nullptr;
  EXPECT_EQ(submitted, "-12");

  in->validation = InputField::Validation::None;
  // A limit of 0 means no limit: the 12 characters set next come through whole.
  in->characterLimit = 0;
  in->set_value("[ff0000]x[-]");
  EXPECT_EQ(in->label->processedText(), "[ff0000]x[-]") << "typed brackets are shown, not read as tags";

  in->inputType = InputField::InputType::Password;
  // The last two bytes are one character in UTF-8, so four bytes give three marks.
  in->set_value("ab\xC3\xA9");
  EXPECT_EQ(in->label->text(), "***") << "one mark per character";
  // Focus is dropped first because the default text is hidden while the field is selected. It
  // appears unmasked even for a password field.
  in->RemoveFocus();
  in->set_value("");
  EXPECT_EQ(in->label->processedText(), "enter an amount");
}

TEST_F(Controls, BarsSnapToStepsAndShowTheValue) {
  auto* bar = layer->AddComponent<ProgressBar>();
  auto* fill = Add<Sprite>("Fill", layer, 200, 20);
  fill->type = SpriteType::Filled;
  auto* plain = Add<Widget>("Plain", layer, 200, 20);
  GameObject* thumb = GameObject::Create("Thumb", layer->transform());
  bar->foregroundWidget = fill;
  bar->backgroundWidget = plain;
  bar->thumb = thumb->transform();
  // Five steps lie 0.25 apart, both ends included. So 0.3 goes to 0.25, and 0.2 further down goes
  // to 0.25 as well. The thumb then sits at -100 + 0.25 * 200 = -50.
  bar->numberOfSteps = 5;
  int changes = 0;
  bar->onChange.Add([&] { ++changes; });
  bar->set_value(0.3f);
  EXPECT_FLOAT_EQ(bar->value(), 0.25f);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.25f);
  EXPECT_NEAR(thumb->transform()->localPosition().x, -50, 1e-3f) << "a quarter along the background";
  bar->set_value(0.2f);
  EXPECT_EQ(changes, 1) << "snapped to the same step: no change";

  // A plain widget has no fill amount, so the bar cuts its draw region instead. With 0 steps there
  // is no snapping, and 0.4 stays as it is.
  bar->foregroundWidget = plain;
  bar->numberOfSteps = 0;
  // The region holds the left, bottom, right and top limits as shares of the widget, so filling
  // from the right at 0.4 starts at 1 - 0.4 = 0.6.
  struct Case {
    ProgressBar::FillDirection dir;
    Vector4 region;
  };
  const Case cases[] = {
      {ProgressBar::FillDirection::LeftToRight, {0, 0, 0.4f, 1}},
      {ProgressBar::FillDirection::RightToLeft, {0.6f, 0, 1, 1}},
      {ProgressBar::FillDirection::BottomToTop, {0, 0, 1, 0.4f}},
      {ProgressBar::FillDirection::TopToBottom, {0, 0.6f, 1, 1}},
  };
  for (const Case& c : cases) {
    bar->fillDirection = c.dir;
    bar->set_value(0.4f);
    // From the second case on the value is already 0.4 and just the direction differs, so the
    // update is forced rather than left to a value change.
    bar->ForceUpdate();
    Vector4 r = plain->drawRegion;
    const float got[] = {r.x, r.y, r.z, r.w}, want[] = {c.region.x, c.region.y, c.region.z, c.region.w};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << static_cast<int>(c.dir) << " corner " << k;
  }
}

TEST_F(Controls, ABarFillsATextureForegroundByItsFillAmount) {
  auto* bar = layer->AddComponent<ProgressBar>();
  auto* ring = Add<TextureWidget>("Ring", layer, 64, 64);
  ring->type = SpriteType::Filled;
  // The ring keeps its own radial fill; the bar's direction decides just whether that fill is
  // inverted.
  ring->fillDirection = engine::ui::FillDirection::Radial360;
  bar->foregroundWidget = ring;
  struct Case {
    ProgressBar::FillDirection dir;
    float value;
    bool invert;
  };
  const Case cases[] = {
      {ProgressBar::FillDirection::LeftToRight, 0.6f, false},
      {ProgressBar::FillDirection::RightToLeft, 0.3f, true},
      {ProgressBar::FillDirection::TopToBottom, 0, true},
  };
  for (const Case& c : cases) {
    bar->fillDirection = c.dir;
    bar->set_value(c.value);
    bar->ForceUpdate();
    EXPECT_FLOAT_EQ(ring->fillAmount(), c.value) << static_cast<int>(c.dir);
    EXPECT_EQ(ring->invert, c.invert) << static_cast<int>(c.dir);
    EXPECT_EQ(ring->drawRegion, Vector4(0, 0, 1, 1)) << "a filled image is not cut by its draw region";
  }
  // Relies on the last case of the table having left the value at 0.
  EXPECT_FALSE(ring->isVisible()) << "at 0 the ring shows nothing";

  ring->type = SpriteType::Simple;
  bar->fillDirection = ProgressBar::FillDirection::LeftToRight;
  bar->set_value(0.5f);
  EXPECT_EQ(ring->drawRegion, Vector4(0, 0, 0.5f, 1)) << "a texture that is not filled is cut instead";
}

TEST_F(Controls, ASliderTakesTheValueUnderThePointer) {
  Widget* track = Add<Sprite>("Track", layer, 200, 20);
  track->raycastTarget = true;
  auto* slider = track->gameObject()->AddComponent<Slider>();
  // The track is both the surface that is pressed and the range that is measured. It spans
  // -100..100, so a pointer at -50 gives 50 / 200 = 0.25 and one at 60 gives 160 / 200 = 0.8.
  slider->backgroundWidget = track;
  int finished = 0;
  slider->onDragFinished.Add([&] { ++finished; });
  Frame();
  Input::PointerDown(Px(-50, 0), 0);
  Frame();
  EXPECT_NEAR(slider->value(), 0.25f, 1e-4f);
  Input::PointerMove(Px(60, 0), 0);
  Frame();
  EXPECT_NEAR(slider->value(), 0.8f, 1e-4f);
  // The release is at the last dragged place, so it ends the drag without moving the value, and
  // the callback must run exactly once.
  Input::PointerUp(Px(60, 0), 0);
  Frame();
  EXPECT_EQ(finished, 1);
}

}  // namespace
