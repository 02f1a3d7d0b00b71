// Label text measured with real fonts: widths against the fonts' own advance sums (read here
// straight from the font files), the fallback to the CJK face, tags, wrapping of a long word and
// shrink-to-fit.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <string>
#include <vector>

#include "engine/render/text/Fonts.h"
#include "engine/ui/Label.h"
#include "engine/ui/Text.h"
#include "tests/engine_ui/UiTest.h"

namespace {

// The fonts' own answer: the first default face holding each character, its unscaled advance.
class FontFiles {
 public:
  // Faces are kept in the order of DefaultFontFiles, since Width takes the first one that has a
  // character. A file that fails to open is skipped, which leaves complete() false.
  FontFiles() {
    FT_Init_FreeType(&lib_);
    for (const std::string& p : engine::render::FontChain::DefaultFontFiles()) {
      FT_Face f = nullptr;
      if (FT_New_Face(lib_, p.c_str(), 0, &f) == 0) faces_.push_back(f);
    }
  }
  ~FontFiles() {
    // Faces go before their library: FT_Done_FreeType frees the faces it still owns, and closing
    // one after that would touch freed memory.
    for (FT_Face f : faces_) FT_Done_Face(f);
    FT_Done_FreeType(lib_);
  }
  bool complete() const { return faces_.size() == 2; }
  // Sums each character's advance in font units times size / units_per_EM: an advance of 1024 in a
  // 2048-unit face at size 20 adds 10. A character found in no face adds no advance but still
  // counts for spacing.
  double Width(std::u32string_view s, double size, double spacing = 0) const {
    double w = 0;
    for (char32_t c : s) {
      for (FT_Face f : faces_) {
        FT_UInt g = FT_Get_Char_Index(f, c);
        // Glyph index 0 means the face lacks the character, so the next face is tried.
        if (!g) continue;
        FT_Fixed adv = 0;
        FT_Get_Advance(f, g, FT_LOAD_NO_SCALE, &adv);
        w += static_cast<double>(adv) * size / f->units_per_EM;
        break;
      }
    }
    // Spacing lies between characters: the 9 of "Raise 500" at spacing 2 add 8 * 2 = 16. The empty
    // check also keeps size() - 1 from wrapping around.
    return s.empty() ? 0 : w + spacing * static_cast<double>(s.size() - 1);
  }

 private:
  FT_Library lib_ = nullptr;
  std::vector<FT_Face> faces_;
};

class RealText : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The skip returns from SetUp before the real fonts are put in use; TearDown still runs, so it
    // must cope with both cases.
    if (!files.complete()) GTEST_SKIP() << "the Latin and CJK font files are not installed";
    engine::ui::UseFonts(&engine::render::FontChain::Shared());
  }
  void TearDown() override {
    engine::ui::UseFonts(nullptr);
    UiTest::TearDown();
  }
  FontFiles files;
};

TEST_F(RealText, WidthsAreTheFontsAdvanceSums) {
  struct Case {
    const char* label;
    const char* text;  // as set (tags allowed)
    const char32_t* printed;
    float size, spacing;
  } cases[] = {
      {"Latin", "Hello, table!", U"Hello, table!", 20, 0},
      {"Latin, spaced", "Raise 500", U"Raise 500", 16, 2},
      {"CJK", "你好世界", U"你好世界", 24, 0},
      {"mixed", "Win 赢了!", U"Win 赢了!", 18, 0},
      {"colour tags", "[ff0000]Red[-] [00ff00aa]gold[-]", U"Red gold", 20, 0},
      {"combining marks", "Noe\u0308l cafe\u0301", U"Noe\u0308l cafe\u0301", 20, 0},
  };
  for (const Case& c : cases) {
    auto* l = Add<engine::ui::Label>("L", nullptr, 10, 10);
    l->set_fontSize(static_cast<int>(c.size));
    l->set_spacingX(c.spacing);
    // The label is made 10 x 10, so it must be free to grow for its printed size to be the text's
    // full width.
    l->set_overflowMethod(engine::ui::Overflow::ResizeFreely);
    l->set_text(c.text);
    // The expected width comes from the text without its tags. Combining marks are summed as
    // characters of their own, not composed with their base letter.
    EXPECT_NEAR(l->printedSize().x, files.Width(c.printed, c.size, c.spacing), 1e-3) << c.label;
    EXPECT_NEAR(l->printedSize().y, engine::render::FontChain::Shared().LineHeight(c.size), 1e-3) << c.label;
    engine::DestroyImmediate(l->gameObject());
  }
  auto& chain = engine::render::FontChain::Shared();
  EXPECT_NE(chain.FaceFile(chain.FaceFor(U'你')).find("wqy"), std::string::npos) << "CJK comes from the CJK face";
  EXPECT_NE(chain.FaceFile(chain.FaceFor(U'H')).find("DejaVu"), std::string::npos);
}

TEST_F(RealText, ALongWordWrapsBetweenCharactersAtTheWidth) {
  const std::u32string word = U"Supercalifragilisticexpialidocious";
  const float size = 20, width = 120;
  engine::ui::TextLayout t = engine::ui::LayoutText(engine::ui::EncodeUtf8(word), size, 0, 0, width, 0, 0);
  ASSERT_GE(t.lines.size(), 3u);
  std::u32string joined;
  for (size_t i = 0; i < t.lines.size(); ++i) {
    std::u32string line = engine::ui::DecodeUtf8(t.lines[i]);
    joined += line;
    EXPECT_LE(files.Width(line, size), width + 1e-3) << "line " << i;
    // Each break must come as late as possible: a line plus the first character of the next has to
    // exceed the width. The last line has no next one and is exempt.
    if (i + 1 < t.lines.size()) {
      char32_t next = engine::ui::DecodeUtf8(t.lines[i + 1])[0];
      EXPECT_GT(files.Width(line + next, size), width) << "line " << i << " could have held one more";
    }
  }
  // The joined lines must equal the word, so a break neither drops a character nor adds one such
  // as a hyphen.
  EXPECT_EQ(joined, word);
  const float lh = engine::render::FontChain::Shared().LineHeight(size);
  EXPECT_NEAR(t.size.y, lh * static_cast<float>(t.lines.size()), 1e-3);
}

TEST_F(RealText, ShrinkToFitFindsTheLargestSizeThatFits) {
  auto* l = Add<engine::ui::Label>("L", nullptr, 150, 30);
  l->set_fontSize(40);
  l->set_overflowMethod(engine::ui::Overflow::ShrinkContent);
  l->set_text("Jackpot 1000000");
  int s = l->finalFontSize();
  // Without this the label might simply have kept its set size, and the check of s + 1 would prove
  // nothing about shrinking.
  ASSERT_LT(s, 40);
  const std::u32string text = U"Jackpot 1000000";
  const auto& chain = engine::render::FontChain::Shared();
  // Both limits count, the label's width of 150 and its height of 30. The size found must meet
  // them and the next whole size must break at least one.
  auto fits = [&](int size) { return files.Width(text, size) <= 150 && chain.LineHeight(float(size)) <= 30; };
  EXPECT_TRUE(fits(s));
  EXPECT_FALSE(fits(s + 1));
}

}  // namespace
