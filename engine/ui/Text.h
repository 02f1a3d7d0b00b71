// Label text: colour tags and a simple metric for the printed size.
//
// Tags (when a label supports encoding): [RRGGBB] tints what follows (the alpha stays),
// [RRGGBBAA] tints with alpha, [-] goes back to the colour before the last tag; [b], [i], [u],
// [s], [sub], [sup], their closing forms, [url=...] and [/url] are style marks and are removed.
// Anything else in brackets is text.
//
// Metric: a narrow character advances half the font size, a wide one (CJK, full-width forms,
// Hangul, emoji) the whole font size, plus spacingX between characters; a line is fontSize tall
// with spacingY between lines. Wrapping breaks after spaces and around wide characters, and
// inside a word only when the word alone is too long.
//
// Real fonts: UseFonts(chain) measures with the font chain's advances and line height instead
// (engine/render/text/Fonts.h); the player does so for every run, with a window or without, so
// printed sizes and shrink-to-fit are the same either way. Without a chain the simple metric
// serves (the layout rules' tests and programs without fonts).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine::render {
class FontChain;
}

namespace engine::ui {

// The font chain labels measure with; none: the simple metric.
void UseFonts(render::FontChain* chain);
render::FontChain* fonts();
// A line's height at a font size (the simple metric: the size itself).
float LineHeight(float fontSize);

struct TextRun {
  std::string text;
  Color color;
};

// Consecutive pieces of text with their colours (the base colour outside tags).
std::vector<TextRun> ParseColorRuns(std::string_view text, Color base);
// The text without any tags.
std::string StripSymbols(std::string_view text);

std::u32string DecodeUtf8(std::string_view s);  // invalid bytes become U+FFFD
std::string EncodeUtf8(std::u32string_view s);
bool IsWideChar(char32_t c);
float GlyphAdvance(char32_t c, float fontSize);
float LineWidth(std::u32string_view line, float fontSize, float spacingX);

struct TextLayout {
  std::vector<std::string> lines;
  Vector2 size;      // width of the widest line, height of all lines
  bool fits = true;  // no line was cut by maxHeight or maxLines
};

// maxWidth 0: no wrapping; maxHeight 0 and maxLines 0: no limit.
TextLayout LayoutText(std::string_view plain, float fontSize, float spacingX, float spacingY, float maxWidth,
                      float maxHeight, int maxLines);

}  // namespace engine::ui
