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
  // F is the visitor. Visit calls it once per entry, with the member as a template argument and
  // its key as a string, so the visitor knows the member's type when it is compiled. The word
  // template is needed because the type of f depends on F.
  template <class F>
  static void Visit(F& f) {
    f.template Field<&ui::UIRect::updateAnchors>("updateAnchors");
  }
};

template <>
struct FieldTable<ui::Widget> {
  template <class F>
  static void Visit(F& f) {
    using W = ui::Widget;
    // The entry offers a getter and a setter instead of a data member, so a visitor that writes
    // the width goes through set_width. The value type is spelled out as the first argument.
    f.template Property<int, &W::width, &W::set_width>("width");
    f.template Property<int, &W::height, &W::set_height>("height");
    // An enumeration needs a codec before a template file can hold it; UI_ENUM_NAMES in Fields.h
    // makes one. The same applies to any enumeration entry added to these tables.
    f.template Property<ui::Pivot, &W::pivot, &W::set_pivot>("pivot");
    f.template Property<int, &W::depth, &W::set_depth>("depth");
    f.template Property<Color, &W::color, &W::set_color>("color");
    // From here on the entries are plain members, and writing one runs no setter. If a member gets
    // a setter that must run, its entry has to become a Property too, or visitors will go around
    // it.
    f.template Field<&W::keepAspectRatio>("keepAspectRatio");
    f.template Field<&W::aspectRatio>("aspectRatio");
    f.template Field<&W::raycastTarget>("raycastTarget");
  }
};

template <>
struct FieldTable<ui::Label> {
  // The first eight entries go through setters; alignment, effect and gradient are stored
  // directly. Keep a new entry on the side that matches how Label takes the value.
  template <class F>
  static void Visit(F& f) {
    using L = ui::Label;
    f.template Property<std::string, &L::text, &L::set_text>("text");
    f.template Property<int, &L::fontSize, &L::set_fontSize>("fontSize");
    f.template Property<std::string, &L::font, &L::set_font>("font");
    f.template Property<ui::Overflow, &L::overflowMethod, &L::set_overflowMethod>("overflowMethod");
    f.template Property<float, &L::spacingX, &L::set_spacingX>("spacingX");
    f.template Property<float, &L::spacingY, &L::set_spacingY>("spacingY");
    f.template Property<int, &L::maxLineCount, &L::set_maxLineCount>("maxLineCount");
    f.template Property<bool, &L::supportEncoding, &L::set_supportEncoding>("supportEncoding");
    f.template Field<&L::alignment>("alignment");
    f.template Field<&L::effectStyle>("effectStyle");
    f.template Field<&L::effectColor>("effectColor");
    f.template Field<&L::effectDistance>("effectDistance");
    f.template Field<&L::applyGradient>("applyGradient");
    f.template Field<&L::gradientTop>("gradientTop");
    f.template Field<&L::gradientBottom>("gradientBottom");
  }
};

template <>
struct FieldTable<ui::BasicSprite> {
  template <class F>
  static void Visit(F& f) {
    using S = ui::BasicSprite;
    f.template Field<&S::type>("type");
    f.template Field<&S::fillDirection>("fillDirection");
    // The one entry here with a setter. The table checks no entry against another, so fillAmount
    // is offered whatever type holds.
    f.template Property<float, &S::fillAmount, &S::set_fillAmount>("fillAmount");
    f.template Field<&S::invert>("invert");
    f.template Field<&S::flip>("flip");
    f.template Field<&S::fillCenter>("fillCenter");
  }
};

template <>
struct FieldTable<ui::Sprite> {
  template <class F>
  static void Visit(F& f) {
    // The layout and fill entries are in the BasicSprite table, which this one does not call. A
    // visitor that needs them as well has to visit that table too.
    f.template Property<std::string, &ui::Sprite::spriteName, &ui::Sprite::set_spriteName>("spriteName");
  }
};

template <>
struct FieldTable<ui::TextureWidget> {
  template <class F>
  static void Visit(F& f) {
    f.template Field<&ui::TextureWidget::uvRect>("uvRect");
  }
};

template <>
struct FieldTable<ui::Panel> {
  template <class F>
  static void Visit(F& f) {
    using P = ui::Panel;
    // The key depth also appears in the Widget and Camera tables. Each is bound to its own type's
    // member, so changing the entry here leaves the other two alone.
    f.template Property<int, &P::depth, &P::set_depth>("depth");
    f.template Field<&P::renderQueue>("renderQueue");
    f.template Field<&P::startingRenderQueue>("startingRenderQueue");
    f.template Field<&P::clipping>("clipping");
    // clipOffset goes through its setter, while clipping and clipSoftness around it are stored
    // directly.
    f.template Property<Vector2, &P::clipOffset, &P::set_clipOffset>("clipOffset");
    f.template Field<&P::clipSoftness>("clipSoftness");
  }
};

template <>
struct FieldTable<ui::Root> {
  // All entries are plain members, so no setter runs between two writes and the order in which a
  // visitor fills them does not matter to Root.
  template <class F>
  static void Visit(F& f) {
    using R = ui::Root;
    f.template Field<&R::scalingStyle>("scalingStyle");
    f.template Field<&R::manualWidth>("manualWidth");
    f.template Field<&R::manualHeight>("manualHeight");
    f.template Field<&R::minimumHeight>("minimumHeight");
    f.template Field<&R::maximumHeight>("maximumHeight");
    f.template Field<&R::fitWidth>("fitWidth");
    f.template Field<&R::fitHeight>("fitHeight");
  }
};

template <>
struct FieldTable<ui::Camera> {
  template <class F>
  static void Visit(F& f) {
    using C = ui::Camera;
    f.template Field<&C::orthographicSize>("orthographicSize");
    // A plain member here, unlike the depth of Widget and Panel: writing it runs no setter.
    f.template Field<&C::depth>("depth");
    f.template Field<&C::eventReceiverMask>("eventReceiverMask");
    f.template Field<&C::useMouse>("useMouse");
    f.template Field<&C::useTouch>("useTouch");
    f.template Field<&C::useKeyboard>("useKeyboard");
    // Mouse and touch have separate drag and click thresholds, so tuning one pair leaves the other
    // as it was.
    f.template Field<&C::mouseDragThreshold>("mouseDragThreshold");
    f.template Field<&C::mouseClickThreshold>("mouseClickThreshold");
    f.template Field<&C::touchDragThreshold>("touchDragThreshold");
    f.template Field<&C::touchClickThreshold>("touchClickThreshold");
    f.template Field<&C::tooltipDelay>("tooltipDelay");
  }
};

template <>
struct FieldTable<ui::WidgetContainer> {
  // Grid derives from this type, yet its table does not call this one. A visitor that covers a
  // whole grid has to visit both, or sorting, hideInactive and keepWithinPanel are missed.
  template <class F>
  static void Visit(F& f) {
    using C = ui::WidgetContainer;
    f.template Field<&C::sorting>("sorting");
    f.template Field<&C::hideInactive>("hideInactive");
    f.template Field<&C::keepWithinPanel>("keepWithinPanel");
  }
};

template <>
struct FieldTable<ui::Grid> {
  template <class F>
  static void Visit(F& f) {
    using G = ui::Grid;
    // Grid.h names the values of this enumeration, so a template file can give "Vertical" or 1 for
    // the same arrangement.
    f.template Field<&G::arrangement>("arrangement");
    f.template Field<&G::pivot>("pivot");
    f.template Field<&G::maxPerLine>("maxPerLine");
    // Writing a cell size only stores the number; the write itself does not lay the children out,
    // which is the work of Reposition.
    f.template Field<&G::cellWidth>("cellWidth");
    f.template Field<&G::cellHeight>("cellHeight");
    f.template Field<&G::animateSmoothly>("animateSmoothly");
  }
};

template <>
struct FieldTable<ui::Table> {
  template <class F>
  static void Visit(F& f) {
    using T = ui::Table;
    f.template Field<&T::columns>("columns");
    f.template Field<&T::direction>("direction");
    // pivot and cellAlignment are separate entries, and both are stored directly, whereas the
    // pivot of Widget goes through a setter.
    f.template Field<&T::pivot>("pivot");
    f.template Field<&T::cellAlignment>("cellAlignment");
    f.template Field<&T::padding>("padding");
  }
};

template <>
struct FieldTable<ui::ScrollView> {
  template <class F>
  static void Visit(F& f) {
    using S = ui::ScrollView;
    f.template Field<&S::movement>("movement");
    f.template Field<&S::dragEffect>("dragEffect");
    f.template Field<&S::restrictWithinPanel>("restrictWithinPanel");
    f.template Field<&S::disableDragIfFits>("disableDragIfFits");
    f.template Field<&S::scrollWheelFactor>("scrollWheelFactor");
    f.template Field<&S::momentumAmount>("momentumAmount");
    f.template Field<&S::dampenStrength>("dampenStrength");
    // Offered whatever movement holds; the table does not tie the two together.
    f.template Field<&S::customMovement>("customMovement");
    f.template Field<&S::contentPivot>("contentPivot");
    f.template Field<&S::horizontalScrollBar>("horizontalScrollBar");
    f.template Field<&S::verticalScrollBar>("verticalScrollBar");
  }
};

template <>
struct FieldTable<ui::SpringPanel> {
  template <class F>
  static void Visit(F& f) {
    f.template Field<&ui::SpringPanel::target>("target");
    f.template Field<&ui::SpringPanel::strength>("strength");
  }
};

template <>
struct FieldTable<ui::CenterOnChild> {
  template <class F>
  static void Visit(F& f) {
    // The key is springStrength here and strength in the SpringPanel table, so the two are not
    // interchangeable in a file or script.
    f.template Field<&ui::CenterOnChild::springStrength>("springStrength");
  }
};

template <>
struct FieldTable<ui::ButtonColor> {
  template <class F>
  static void Visit(F& f) {
    using B = ui::ButtonColor;
    f.template Field<&B::tweenTarget>("tweenTarget");
    f.template Field<&B::hover>("hover");
    f.template Field<&B::pressed>("pressed");
    // This colour's key carries the suffix Color, while hover and pressed do not. Files and
    // scripts depend on these exact spellings.
    f.template Field<&B::disabledColor>("disabledColor");
    f.template Field<&B::duration>("duration");
  }
};

template <>
struct FieldTable<ui::Button> {
  template <class F>
  static void Visit(F& f) {
    using B = ui::Button;
    f.template Field<&B::normalSprite>("normalSprite");
    f.template Field<&B::hoverSprite>("hoverSprite");
    f.template Field<&B::pressedSprite>("pressedSprite");
    f.template Field<&B::disabledSprite>("disabledSprite");
    // Comes last, so a visitor that writes in table order has stored the four sprite entries
    // before set_isEnabled runs.
    f.template Property<bool, &B::isEnabled, &B::set_isEnabled>("isEnabled");
  }
};

template <>
struct FieldTable<ui::Toggle> {
  template <class F>
  static void Visit(F& f) {
    using T = ui::Toggle;
    // Unlike InputField and ProgressBar, this table has no value entry, and none of its entries
    // runs a setter.
    f.template Field<&T::group>("group");
    f.template Field<&T::activeSprite>("activeSprite");
    f.template Field<&T::startsActive>("startsActive");
    f.template Field<&T::optionCanBeNone>("optionCanBeNone");
  }
};

template <>
struct FieldTable<ui::InputField> {
  template <class F>
  static void Visit(F& f) {
    using I = ui::InputField;
    f.template Field<&I::label>("label");
    f.template Field<&I::inputType>("inputType");
    f.template Field<&I::keyboardType>("keyboardType");
    f.template Field<&I::validation>("validation");
    f.template Field<&I::onReturnKey>("onReturnKey");
    f.template Field<&I::characterLimit>("characterLimit");
    f.template Field<&I::defaultText>("defaultText");
    // Last on purpose of order: a visitor writing from top to bottom has stored label, validation
    // and characterLimit by the time set_value runs. Moved up, the setter would run while those
    // still held their earlier values.
    f.template Property<std::string, &I::value, &I::set_value>("value");
  }
};

template <>
struct FieldTable<ui::ProgressBar> {
  template <class F>
  static void Visit(F& f) {
    using P = ui::ProgressBar;
    f.template Field<&P::foregroundWidget>("foregroundWidget");
    f.template Field<&P::backgroundWidget>("backgroundWidget");
    f.template Field<&P::thumb>("thumb");
    f.template Field<&P::fillDirection>("fillDirection");
    f.template Field<&P::numberOfSteps>("numberOfSteps");
    // Kept after the widgets, fillDirection and numberOfSteps for the same reason: written in
    // table order, they are in place when set_value runs.
    f.template Property<float, &P::value, &P::set_value>("value");
  }
};

// What every tween shares (a tween's own table adds its range and switches).
template <>
struct FieldTable<ui::Tweener> {
  template <class F>
  static void Visit(F& f) {
    using T = ui::Tweener;
    // The tables of the single tweens below do not call this one, so a visitor that covers a whole
    // tween has to visit both.
    f.template Field<&T::method>("method");
    f.template Field<&T::style>("style");
    f.template Field<&T::ignoreTimeScale>("ignoreTimeScale");
    f.template Field<&T::delay>("delay");
    f.template Field<&T::duration>("duration");
    f.template Field<&T::tweenGroup>("tweenGroup");
  }
};

namespace ui::detail {
// The range of a tween: from and to.
template <class T>
struct TweenRange {
  // T needs accessible members called from and to. Their type is taken from the member pointers,
  // so one template serves tweens whose ranges differ in type.
  template <class F>
  static void Visit(F& f) {
    f.template Field<&T::from>("from");
    f.template Field<&T::to>("to");
  }
};
}  // namespace ui::detail

// Inheriting is enough when a tween adds nothing to its range, because the static Visit is found
// in the base. A tween with a switch needs a Visit of its own, as TweenPosition has.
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
    // This table does not inherit TweenRange, so without this call from and to would be missing
    // from it.
    ui::detail::TweenRange<ui::TweenPosition>::Visit(f);
    f.template Field<&ui::TweenPosition::worldSpace>("worldSpace");
  }
};
template <>
struct FieldTable<ui::TweenScale> {
  template <class F>
  static void Visit(F& f) {
    ui::detail::TweenRange<ui::TweenScale>::Visit(f);
    // The scale, width and height tweens each have their own updateTable member under this same
    // key; rename the key in all three tables or in none.
    f.template Field<&ui::TweenScale::updateTable>("updateTable");
  }
};
template <>
struct FieldTable<ui::TweenRotation> {
  template <class F>
  static void Visit(F& f) {
    ui::detail::TweenRange<ui::TweenRotation>::Visit(f);
    // No other table here has this key. It follows from and to, so a visitor writing in table
    // order stores the range first.
    f.template Field<&ui::TweenRotation::quaternionLerp>("quaternionLerp");
  }
};
template <>
struct FieldTable<ui::TweenWidth> {
  template <class F>
  static void Visit(F& f) {
    ui::detail::TweenRange<ui::TweenWidth>::Visit(f);
    f.template Field<&ui::TweenWidth::updateTable>("updateTable");
  }
};
template <>
struct FieldTable<ui::TweenHeight> {
  template <class F>
  static void Visit(F& f) {
    ui::detail::TweenRange<ui::TweenHeight>::Visit(f);
    f.template Field<&ui::TweenHeight::updateTable>("updateTable");
  }
};

}  // namespace engine
