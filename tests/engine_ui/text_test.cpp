/*
 * Checks label text from the parser up to the widget. Strings with bracket tags are split into
 * coloured runs, plain strings are broken into measured lines, and a Label then combines both
 * under each overflow mode. The first two tests are tables of cases run against free functions, so
 * they need no scene. The last one drives a single label through its modes in sequence, and each
 * step starts from the size the previous one left behind.
 */
#include <string>
#include <vector>

#include "UiTest.h"
#include "engine/ui/Label.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace engine::ui;

namespace {

// The base colour has alpha 0.5 so a case can tell an inherited alpha from one set by a tag.
std::string Runs(std::string_view text) {
  // Pieces as text{r,g,b,a} with the channels in 0..255.
  std::string out;
  for (const TextRun& r : ParseColorRuns(text, {1, 1, 1, 0.5f})) {
    // Adding 0.5 before the cast rounds to nearest: the base alpha gives 127.5 + 0.5 = 128.
    auto ch = [](float v) { return std::to_string(static_cast<int>(v * 255 + 0.5f)); };
    out += r.text + "{" + ch(r.color.r) + "," + ch(r.color.g) + "," + ch(r.color.b) + "," + ch(r.color.a) + "}";
  }
  return out;
}

TEST(LabelText, ColourTagsTintUntilClosedAndOtherBracketsAreText) {
  struct Case {
    const char* text;
    const char* runs;
  };
  // Colours nest as a stack: in the third case the first [-] returns from blue to green and the
  // second to the base colour. Six digits keep the base alpha, while eight digits replace it, so
  // 80 gives 128 rather than half of the base. Extra pops stay at the base colour.
  const Case cases[] = {
      {"plain", "plain{255,255,255,128}"},
      {"a[ff0000]b[-]c", "a{255,255,255,128}b{255,0,0,128}c{255,255,255,128}"},
      {"[00ff00]x[0000ff]y[-]z[-]w", "x{0,255,0,128}y{0,0,255,128}z{0,255,0,128}w{255,255,255,128}"},
      {"[FF000080]half", "half{255,0,0,128}"},
      {"[ff000000]clear", "clear{255,0,0,0}"},
      {"[-][-]too many pops", "too many pops{255,255,255,128}"},
      {"[b]bold[/b] [url=x]link[/url]", "bold link{255,255,255,128}"},
      {"[gg0000]not hex [12345] [x", "[gg0000]not hex [12345] [x{255,255,255,128}"},
      {"[ff0000]", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Runs(c.text), c.runs) << c.text;
  EXPECT_EQ(StripSymbols("[ff0000]Win[-] [b]100[/b]"), "Win 100");
}

TEST(LabelText, TheMetricCountsNarrowAndWideCharactersAndWraps) {
  struct Case {
    const char* what;
    const char* text;
    float maxWidth;
    int maxLines;
    std::vector<std::string> lines;
    Vector2 size;
    bool fits;
  };
  // Font size 20: narrow 10, wide 20, spacing x 2, spacing y 4.
  const Case cases[] = {
      {"one line", "ab cd", 0, 0, {"ab cd"}, {58, 20}, true},
      {"wide characters", "\xE4\xBD\xA0\xE5\xA5\xBD!", 0, 0, {"\xE4\xBD\xA0\xE5\xA5\xBD!"}, {54, 20}, true},
      {"breaks after a space", "ab cd ef", 60, 0, {"ab cd", "ef"}, {58, 44}, true},
      {"a long word is cut", "abcdefgh", 50, 0, {"abcd", "efgh"}, {46, 44}, true},
      {"between wide characters", "\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x90\x97", 45, 0,
       {"\xE4\xBD\xA0\xE5\xA5\xBD", "\xE5\x90\x97"}, {42, 44}, true},
      {"line breaks are kept", "a\n\nb", 0, 0, {"a", "", "b"}, {10, 68}, true},
      {"line limit", "ab cd ef", 60, 1, {"ab cd"}, {58, 20}, false},
  };
  for (const Case& c : cases) {
    TextLayout l = LayoutText(c.text, 20, 2, 4, c.maxWidth, 0, c.maxLines);
    EXPECT_EQ(l.lines, c.lines) << c.what;
    EXPECT_EQ(l.size, c.size) << c.what;
    EXPECT_EQ(l.fits, c.fits) << c.what;
  }
  // The literal is split because a hex escape takes in every hex digit that follows, and b is one.
  EXPECT_EQ(DecodeUtf8("a\xFF" "b"), std::u32string(U"a\uFFFDb")) << "a bad byte is replaced, not dropped";
}

class Labels : public uitest::UiTest {};

TEST_F(Labels, OverflowDecidesBetweenTheTextAndTheRectangle) {
  Label* l = Add<Label>("l", nullptr, 60, 20);
  l->set_fontSize(20);
  l->set_text("[ff0000]ab[-] cd ef");

  l->set_overflowMethod(Overflow::ResizeFreely);
  EXPECT_EQ(l->processedText(), "ab cd ef");
  EXPECT_EQ(l->width(), 80);
  EXPECT_EQ(l->height(), 20);

  l->set_overflowMethod(Overflow::ResizeHeight);
  // Resizing freely left the width at 80, so it goes back to 60 to force a wrap.
  l->set_width(60);
  EXPECT_EQ(l->processedText(), "ab cd\nef");
  EXPECT_EQ(l->height(), 40);

  l->set_overflowMethod(Overflow::ClampContent);
  l->set_height(25);
  EXPECT_EQ(l->processedText(), "ab cd") << "the second line does not fit";

  l->set_overflowMethod(Overflow::ShrinkContent);
  // At 15 the eight narrow characters take 8 x 7.5 = 60 on one line. At 16 they need 64, and two
  // wrapped lines would be 32 high.
  EXPECT_EQ(l->finalFontSize(), 15) << "the largest size at which all of it fits 60 x 25";
  EXPECT_LE(l->printedSize().x, 60);
  EXPECT_LE(l->printedSize().y, 25);
  for (int start : {16, 15, 400}) {
    l->set_fontSize(start);
    EXPECT_EQ(l->finalFontSize(), 15) << "from " << start;
  }
  l->set_fontSize(12);
  EXPECT_EQ(l->finalFontSize(), 12) << "fits as it is";

  l->set_supportEncoding(false);
  l->set_overflowMethod(Overflow::ResizeFreely);
  EXPECT_EQ(l->processedText(), "[ff0000]ab[-] cd ef") << "tags are text without encoding";
  l->set_text("");
  EXPECT_FALSE(l->HasGeometry()) << "an empty label draws nothing";
}

}  // namespace
