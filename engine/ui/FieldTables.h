// The toolkit's field tables (engine/core/FieldTable.h): the fields template files and scripts
// both see, written once. The registry (UI.cpp) and the script binding (client/scripthost/bind_ui_*.cpp)
// read them; fields only one side has are declared on that side.
#pragma once
#include "engine/core/FieldTable.h"
#include "engine/ui/BasicSprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonColor.h"
#include "engine/ui/Camera.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/Grid.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Root.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SpringPanel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Table.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Tweener.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetContainer.h"

namespace engine {

// (The anchors are not here: a file writes an edge's target and offsets into the edge the
// rectangle has, a script reads and replaces the edge object itself.)
template <>
struct FieldTable<ui::UIRect> {
  template <class F>
  static void Visit(F& f) {
    f.Field("updateAnchors", &ui::UIRect::updateAnchors);
  }
};

template <>
struct FieldTable<ui::Widget> {
  template <class F>
  static void Visit(F& f) {
    using W = ui::Widget;
    f.template Property<int>("width", &W::width, &W::set_width);
    f.template Property<int>("height", &W::height, &W::set_height);
    f.template Property<ui::Pivot>("pivot", &W::pivot, &W::set_pivot);
    f.template Property<int>("depth", &W::depth, &W::set_depth);
    f.template Property<Color>("color", &W::color, &W::set_color);
    f.Field("keepAspectRatio", &W::keepAspectRatio);
    f.Field("aspectRatio", &W::aspectRatio);
    f.Field("raycastTarget", &W::raycastTarget);
  }
};

template <>
struct FieldTable<ui::Label> {
  template <class F>
  static void Visit(F& f) {
    using L = ui::Label;
    f.template Property<std::string>("text", &L::text, &L::set_text);
    f.template Property<int>("fontSize", &L::fontSize, &L::set_fontSize);
    f.template Property<std::string>("font", &L::font, &L::set_font);
    f.template Property<ui::Overflow>("overflowMethod", &L::overflowMethod, &L::set_overflowMethod);
    f.template Property<float>("spacingX", &L::spacingX, &L::set_spacingX);
    f.template Property<float>("spacingY", &L::spacingY, &L::set_spacingY);
    f.template Property<int>("maxLineCount", &L::maxLineCount, &L::set_maxLineCount);
    f.template Property<bool>("supportEncoding", &L::supportEncoding, &L::set_supportEncoding);
    f.Field("alignment", &L::alignment);
    f.Field("effectStyle", &L::effectStyle);
    f.Field("effectColor", &L::effectColor);
    f.Field("effectDistance", &L::effectDistance);
    f.Field("applyGradient", &L::applyGradient);
    f.Field("gradientTop", &L::gradientTop);
    f.Field("gradientBottom", &L::gradientBottom);
  }
};

template <>
struct FieldTable<ui::BasicSprite> {
  template <class F>
  static void Visit(F& f) {
    using S = ui::BasicSprite;
    f.Field("type", &S::type);
    f.Field("fillDirection", &S::fillDirection);
    f.template Property<float>("fillAmount", &S::fillAmount, &S::set_fillAmount);
    f.Field("invert", &S::invert);
    f.Field("flip", &S::flip);
    f.Field("fillCenter", &S::fillCenter);
  }
};

template <>
struct FieldTable<ui::Sprite> {
  template <class F>
  static void Visit(F& f) {
    f.template Property<std::string>("spriteName", &ui::Sprite::spriteName, &ui::Sprite::set_spriteName);
  }
};

template <>
struct FieldTable<ui::TextureWidget> {
  template <class F>
  static void Visit(F& f) {
    f.Field("uvRect", &ui::TextureWidget::uvRect);
  }
};

template <>
struct FieldTable<ui::Panel> {
  template <class F>
  static void Visit(F& f) {
    using P = ui::Panel;
    f.template Property<int>("depth", &P::depth, &P::set_depth);
    f.Field("renderQueue", &P::renderQueue);
    f.Field("startingRenderQueue", &P::startingRenderQueue);
    f.Field("clipping", &P::clipping);
    f.template Property<Vector2>("clipOffset", &P::clipOffset, &P::set_clipOffset);
    f.Field("clipSoftness", &P::clipSoftness);
  }
};

template <>
struct FieldTable<ui::Root> {
  template <class F>
  static void Visit(F& f) {
    using R = ui::Root;
    f.Field("scalingStyle", &R::scalingStyle);
    f.Field("manualWidth", &R::manualWidth);
    f.Field("manualHeight", &R::manualHeight);
    f.Field("minimumHeight", &R::minimumHeight);
    f.Field("maximumHeight", &R::maximumHeight);
    f.Field("fitWidth", &R::fitWidth);
    f.Field("fitHeight", &R::fitHeight);
  }
};

template <>
struct FieldTable<ui::Camera> {
  template <class F>
  static void Visit(F& f) {
    using C = ui::Camera;
    f.Field("orthographicSize", &C::orthographicSize);
    f.Field("depth", &C::depth);
    f.Field("eventReceiverMask", &C::eventReceiverMask);
    f.Field("useMouse", &C::useMouse);
    f.Field("useTouch", &C::useTouch);
    f.Field("useKeyboard", &C::useKeyboard);
    f.Field("mouseDragThreshold", &C::mouseDragThreshold);
    f.Field("mouseClickThreshold", &C::mouseClickThreshold);
    f.Field("touchDragThreshold", &C::touchDragThreshold);
    f.Field("touchClickThreshold", &C::touchClickThreshold);
    f.Field("tooltipDelay", &C::tooltipDelay);
  }
};

template <>
struct FieldTable<ui::WidgetContainer> {
  template <class F>
  static void Visit(F& f) {
    using C = ui::WidgetContainer;
    f.Field("sorting", &C::sorting);
    f.Field("hideInactive", &C::hideInactive);
    f.Field("keepWithinPanel", &C::keepWithinPanel);
  }
};

template <>
struct FieldTable<ui::Grid> {
  template <class F>
  static void Visit(F& f) {
    using G = ui::Grid;
    f.Field("arrangement", &G::arrangement);
    f.Field("pivot", &G::pivot);
    f.Field("maxPerLine", &G::maxPerLine);
    f.Field("cellWidth", &G::cellWidth);
    f.Field("cellHeight", &G::cellHeight);
    f.Field("animateSmoothly", &G::animateSmoothly);
  }
};

template <>
struct FieldTable<ui::Table> {
  template <class F>
  static void Visit(F& f) {
    using T = ui::Table;
    f.Field("columns", &T::columns);
    f.Field("direction", &T::direction);
    f.Field("pivot", &T::pivot);
    f.Field("cellAlignment", &T::cellAlignment);
    f.Field("padding", &T::padding);
  }
};

template <>
struct FieldTable<ui::ScrollView> {
  template <class F>
  static void Visit(F& f) {
    using S = ui::ScrollView;
    f.Field("movement", &S::movement);
    f.Field("dragEffect", &S::dragEffect);
    f.Field("restrictWithinPanel", &S::restrictWithinPanel);
    f.Field("disableDragIfFits", &S::disableDragIfFits);
    f.Field("scrollWheelFactor", &S::scrollWheelFactor);
    f.Field("momentumAmount", &S::momentumAmount);
    f.Field("dampenStrength", &S::dampenStrength);
    f.Field("customMovement", &S::customMovement);
    f.Field("contentPivot", &S::contentPivot);
    f.Field("horizontalScrollBar", &S::horizontalScrollBar);
    f.Field("verticalScrollBar", &S::verticalScrollBar);
  }
};

template <>
struct FieldTable<ui::SpringPanel> {
  template <class F>
  static void Visit(F& f) {
    f.Field("target", &ui::SpringPanel::target);
    f.Field("strength", &ui::SpringPanel::strength);
  }
};

template <>
struct FieldTable<ui::CenterOnChild> {
  template <class F>
  static void Visit(F& f) {
    f.Field("springStrength", &ui::CenterOnChild::springStrength);
  }
};

template <>
struct FieldTable<ui::ButtonColor> {
  template <class F>
  static void Visit(F& f) {
    using B = ui::ButtonColor;
    f.Field("tweenTarget", &B::tweenTarget);
    f.Field("hover", &B::hover);
    f.Field("pressed", &B::pressed);
    f.Field("disabledColor", &B::disabledColor);
    f.Field("duration", &B::duration);
  }
};

template <>
struct FieldTable<ui::Button> {
  template <class F>
  static void Visit(F& f) {
    using B = ui::Button;
    f.Field("normalSprite", &B::normalSprite);
    f.Field("hoverSprite", &B::hoverSprite);
    f.Field("pressedSprite", &B::pressedSprite);
    f.Field("disabledSprite", &B::disabledSprite);
    f.template Property<bool>("isEnabled", &B::isEnabled, &B::set_isEnabled);
  }
};

template <>
struct FieldTable<ui::Toggle> {
  template <class F>
  static void Visit(F& f) {
    using T = ui::Toggle;
    f.Field("group", &T::group);
    f.Field("activeSprite", &T::activeSprite);
    f.Field("startsActive", &T::startsActive);
    f.Field("optionCanBeNone", &T::optionCanBeNone);
  }
};

template <>
struct FieldTable<ui::InputField> {
  template <class F>
  static void Visit(F& f) {
    using I = ui::InputField;
    f.Field("label", &I::label);
    f.Field("inputType", &I::inputType);
    f.Field("keyboardType", &I::keyboardType);
    f.Field("validation", &I::validation);
    f.Field("onReturnKey", &I::onReturnKey);
    f.Field("characterLimit", &I::characterLimit);
    f.Field("defaultText", &I::defaultText);
    f.template Property<std::string>("value", &I::value, &I::set_value);
  }
};

template <>
struct FieldTable<ui::ProgressBar> {
  template <class F>
  static void Visit(F& f) {
    using P = ui::ProgressBar;
    f.Field("foregroundWidget", &P::foregroundWidget);
    f.Field("backgroundWidget", &P::backgroundWidget);
    f.Field("thumb", &P::thumb);
    f.Field("fillDirection", &P::fillDirection);
    f.Field("numberOfSteps", &P::numberOfSteps);
    f.template Property<float>("value", &P::value, &P::set_value);
  }
};

// What every tween shares (a tween's own table adds its range and switches).
template <>
struct FieldTable<ui::Tweener> {
  template <class F>
  static void Visit(F& f) {
    using T = ui::Tweener;
    f.Field("method", &T::method);
    f.Field("style", &T::style);
    f.Field("ignoreTimeScale", &T::ignoreTimeScale);
    f.Field("delay", &T::delay);
    f.Field("duration", &T::duration);
    f.Field("tweenGroup", &T::tweenGroup);
  }
};

namespace ui::detail {
// The range of a tween: from and to.
template <class T>
struct TweenRange {
  template <class F>
  static void Visit(F& f) {
    f.Field("from", &T::from);
    f.Field("to", &T::to);
  }
};
}  // namespace ui::detail

template <>
struct FieldTable<ui::TweenAlpha> : ui::detail::TweenRange<ui::TweenAlpha> {};
template <>
struct FieldTable<ui::TweenColor> : ui::detail::TweenRange<ui::TweenColor> {};
template <>
struct FieldTable<ui::TweenFill> : ui::detail::TweenRange<ui::TweenFill> {};
template <>
struct FieldTable<ui::TweenPosition> {
  template <class F>
  static void Visit(F& f) {
    ui::detail::TweenRange<ui::TweenPosition>::Visit(f);
    f.Field("worldSpace", &ui::TweenPosition::worldSpace);
  }
};
template <>
struct FieldTable<ui::TweenScale> {
  template <class F>
  static void Visit(F& f) {
    ui::detail::TweenRange<ui::TweenScale>::Visit(f);
    f.Field("updateTable", &ui::TweenScale::updateTable);
  }
};
template <>
struct FieldTable<ui::TweenRotation> {
  template <class F>
  static void Visit(F& f) {
    ui::detail::TweenRange<ui::TweenRotation>::Visit(f);
    f.Field("quaternionLerp", &ui::TweenRotation::quaternionLerp);
  }
};
template <>
struct FieldTable<ui::TweenWidth> {
  template <class F>
  static void Visit(F& f) {
    ui::detail::TweenRange<ui::TweenWidth>::Visit(f);
    f.Field("updateTable", &ui::TweenWidth::updateTable);
  }
};
template <>
struct FieldTable<ui::TweenHeight> {
  template <class F>
  static void Visit(F& f) {
    ui::detail::TweenRange<ui::TweenHeight>::Visit(f);
    f.Field("updateTable", &ui::TweenHeight::updateTable);
  }
};

}  // namespace engine
