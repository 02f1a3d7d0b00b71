/*
 * Keeps a label's text and its printed form in step. Nearly all setters store a value and call
 * ProcessText, which applies the modifier, strips tags if they are enabled, lays the text out by
 * the overflow method and stores the printed lines, size and font size. A change of the widget's
 * dimensions leads there too.
 */
#include "engine/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

void Label::set_text(std::string t) {
  // Equal text skips the layout, so a modifier that depends on outside state needs a direct
  // ProcessText call to be applied again.
  if (t == text_) return;
  text_ = std::move(t);
  ProcessText();
}

void Label::set_fontSize(int s) {
  s = std::max(s, 1);
  if (s == fontSize_) return;
  fontSize_ = s;
  ProcessText();
}

void Label::set_overflowMethod(Overflow o) {
  if (o == overflow_) return;
  overflow_ = o;
  ProcessText();
}

void Label::set_spacingX(float s) {
  spacingX_ = s;
  ProcessText();
}

void Label::set_spacingY(float s) {
  spacingY_ = s;
  ProcessText();
}

void Label::set_maxLineCount(int n) {
  maxLines_ = std::max(n, 0);
  ProcessText();
}

void Label::set_supportEncoding(bool on) {
  supportEncoding_ = on;
  ProcessText();
}

void Label::set_modifier(Modifier m) {
  modifier_ = std::move(m);
  ProcessText();
}

std::vector<TextRun> Label::runs() const {
  // Runs are cut from the modified text, not from processed_, so they lack the wrapping and line
  // cuts.
  if (!supportEncoding_) return source_.empty() ? std::vector<TextRun>{} : std::vector<TextRun>{{source_, color()}};
  return ParseColorRuns(source_, color());
}

namespace {
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}
// The small allowance keeps float noise from adding a unit: 40.00005 gives 40, while 40.2 gives
// 41.
int Ceil(float v) { return static_cast<int>(std::ceil(v - 1e-4f)); }
}  // namespace

void Label::ProcessText() {
  source_ = modifier_ ? modifier_(text_) : text_;
  std::string plain = supportEncoding_ ? StripSymbols(source_) : source_;
  float w = static_cast<float>(width()), h = static_cast<float>(height());
  float fs = static_cast<float>(fontSize_);
  TextLayout layout;
  finalFontSize_ = fontSize_;
  switch (overflow_) {
    case Overflow::ResizeFreely:
      layout = LayoutText(plain, fs, spacingX_, spacingY_, 0, 0, maxLines_);
      // OnDimensionsChanged calls ProcessText, so a size change that raised it from here would
      // re-enter this method.
      SetSizeQuietly(Ceil(layout.size.x), Ceil(layout.size.y));
      break;
    case Overflow::ResizeHeight:
      layout = LayoutText(plain, fs, spacingX_, spacingY_, w, 0, maxLines_);
      SetSizeQuietly(width(), Ceil(layout.size.y));
      break;
    case Overflow::ClampContent:
      layout = LayoutText(plain, fs, spacingX_, spacingY_, w, h, maxLines_);
      break;
    case Overflow::ShrinkContent: {
      // A smaller size never needs more lines, so whether the text fits only changes once as the
      // size goes down: search for the largest size that fits (size 1 when none does).
      auto layoutAt = [&](int size) {
        // The height is passed as 0 here, as in ResizeHeight, and fitsIn compares the full height
        // with the rectangle afterwards.
        return LayoutText(plain, static_cast<float>(size), spacingX_, spacingY_, w, 0, maxLines_);
      };
      auto fitsIn = [&](const TextLayout& l) { return l.fits && l.size.x <= w + 1e-4f && l.size.y <= h + 1e-4f; };
      layout = layoutAt(fontSize_);
      if (!fitsIn(layout)) {
        int lo = 1, hi = fontSize_ - 1;  // the answer lies in lo..hi, or is 1
        while (lo < hi) {
          // The middle is rounded up so that lo = mid makes progress: with lo 4 and hi 5 it tries
          // 5, where rounding down would try 4 forever. From font size 16 the first try is 8.
          int mid = lo + (hi - lo + 1) / 2;
          if (fitsIn(layoutAt(mid)))
            lo = mid;
          else
            hi = mid - 1;
        }
        finalFontSize_ = std::max(lo, 1);
        layout = layoutAt(finalFontSize_);
      }
      break;
    }
  }
  processed_ = Join(layout.lines);
  printed_ = layout.size;
}

void Label::MakePixelPerfect() {
  SetDimensions(Ceil(printed_.x), Ceil(printed_.y));
}

}  // namespace engine::ui
