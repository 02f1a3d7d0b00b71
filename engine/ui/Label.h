// A widget that prints text. The text may carry colour tags (see Text.h); the printed size comes
// from the simple metric there. How the text meets the widget's rectangle is the overflow method:
//   ShrinkContent: wraps at the width and lowers the font size until the text fits the rectangle;
//   ClampContent:  wraps at the width and drops the lines that do not fit the height;
//   ResizeFreely:  no wrapping; the widget takes the printed size;
//   ResizeHeight:  wraps at the width; the widget's height takes the printed height.
// processedText is what is printed (tags removed, line breaks where it wraps, lines cut).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

enum class Overflow { ShrinkContent, ClampContent, ResizeFreely, ResizeHeight };
enum class Effect { None, Shadow, Outline, Outline8 };
enum class Alignment { Automatic, Left, Center, Right, Justified };

class Label : public Widget {
 public:
  Label() = default;
  std::string TypeName() const override { return "UILabel"; }

  const std::string& text() const { return text_; }
  void set_text(std::string t);
  int fontSize() const { return fontSize_; }
  void set_fontSize(int s);
  const std::string& font() const { return font_; }
  void set_font(std::string f) { font_ = std::move(f); }
  Overflow overflowMethod() const { return overflow_; }
  void set_overflowMethod(Overflow o);
  float spacingX() const { return spacingX_; }
  void set_spacingX(float s);
  float spacingY() const { return spacingY_; }
  void set_spacingY(float s);
  int maxLineCount() const { return maxLines_; }
  void set_maxLineCount(int n);
  bool supportEncoding() const { return supportEncoding_; }
  void set_supportEncoding(bool on);

  Alignment alignment = Alignment::Automatic;
  Effect effectStyle = Effect::None;
  Color effectColor = Color::black();
  Vector2 effectDistance{1, 1};
  bool applyGradient = false;
  Color gradientTop = Color::white();
  Color gradientBottom{0.7f, 0.7f, 0.7f, 1};

  // Turns the text into the text printed (number formatting, masking, ...): it is given the text as
  // set and returns what is laid out; colour tags in its result count. The printed size, the
  // processed text and the runs follow the modified text. None: the text is printed as set.
  using Modifier = std::function<std::string(const std::string&)>;
  const Modifier& modifier() const { return modifier_; }
  void set_modifier(Modifier m);

  const std::string& processedText() const { return processed_; }
  Vector2 printedSize() const { return printed_; }
  int finalFontSize() const { return finalFontSize_; }
  // The text in coloured pieces (the label's colour outside tags).
  std::vector<TextRun> runs() const;

  // Lays the text out again (the setters do this themselves).
  void ProcessText();

  bool HasGeometry() const override { return !processed_.empty(); }
  std::string MaterialKey() const override { return "font:" + font_; }
  // The widget takes the printed size.
  void MakePixelPerfect() override;

 protected:
  void OnDimensionsChanged() override { ProcessText(); }

 private:
  std::string text_;
  int fontSize_ = 16;
  std::string font_;
  Overflow overflow_ = Overflow::ShrinkContent;
  float spacingX_ = 0, spacingY_ = 0;
  int maxLines_ = 0;
  bool supportEncoding_ = true;
  Modifier modifier_;
  std::string source_;  // the text after the modifier
  std::string processed_;
  Vector2 printed_;
  int finalFontSize_ = 16;
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::Overflow, "ShrinkContent", "ClampContent", "ResizeFreely", "ResizeHeight")
UI_ENUM_NAMES(engine::ui::Effect, "None", "Shadow", "Outline", "Outline8")
UI_ENUM_NAMES(engine::ui::Alignment, "Automatic", "Left", "Center", "Right", "Justified")
