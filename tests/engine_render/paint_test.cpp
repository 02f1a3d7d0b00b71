// Pixel probes of the UI painted by the software renderer: fills, slices, tiles, flips, clipping
// with soft edges, label ink, depth order and alpha, checked at chosen points.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/text/Fonts.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "tests/engine_render/PaintTest.h"

namespace {

using engine::Color32;
using engine::ui::FillDirection;
using engine::ui::SpriteType;

// Paints small UI scenes with the software renderer and probes single pixels. A test builds
// widgets under root, calls Paint, which rebuilds the draw list and repaints a cleared target, and
// reads colours with At in root units, y upwards. A changed widget therefore shows only after
// another Paint. Sprites over an atlas without a texture come out white times their own colour, so
// black means that nothing was drawn there. The label tests also need fonts on the system and are
// skipped without them.
struct FillCase {
  // Free text for messages. The test names are made from the case's index instead, since
  // googletest takes no spaces or punctuation there.
  const char* name;
  FillDirection direction;
  bool invert;
  float amount;
  engine::Vector2 filled, empty;  // probes in the 100 x 100 sprite centred at the origin
  // googletest finds this by argument lookup and prints the case's name on failure instead of its
  // raw bytes.
  friend void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }
};

class Fills : public painttest::PaintTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(Fills, ShowTheFilledPartOnly) {
  const FillCase& c = GetParam();
  auto* s = AddSprite(root, MakeAtlas(nullptr), 100, 100);
  s->type = SpriteType::Filled;
  s->fillDirection = c.direction;
  s->invert = c.invert;
  s->set_fillAmount(c.amount);
  Paint();
  EXPECT_EQ(At(c.filled.x, c.filled.y), (Color32{255, 255, 255, 255})) << c.name << ": inside the filled part";
  EXPECT_TRUE(IsBlack(At(c.empty.x, c.empty.y))) << c.name << ": outside it";
}

// Horizontal 0.25 fills x -50..-25, so -30 is painted and -20 is not; inverted it fills 25..50.
// Vertical fills from the bottom up. Radial360 sweeps clockwise from the top, and the other way
// round when inverted. For radial90 count from the bottom-left corner: (-40, 30) is 10 across and
// 80 up, above the diagonal, and (30, -40) is 80 across and 10 up, below it.
INSTANTIATE_TEST_SUITE_P(
    Sprites, Fills,
    ::testing::Values(
        FillCase{"horizontal 0.25", FillDirection::Horizontal, false, 0.25f, {-30, 0}, {-20, 0}},
        FillCase{"horizontal 0.25 inverted", FillDirection::Horizontal, true, 0.25f, {30, 0}, {20, 0}},
        FillCase{"horizontal 0.5", FillDirection::Horizontal, false, 0.5f, {-3, 40}, {3, 40}},
        FillCase{"vertical 0.25", FillDirection::Vertical, false, 0.25f, {0, -30}, {0, -20}},
        FillCase{"vertical 0.5 inverted", FillDirection::Vertical, true, 0.5f, {-40, 3}, {-40, -3}},
        FillCase{"radial360 0.25: the top-right quarter", FillDirection::Radial360, false, 0.25f, {20, 20}, {-20, 20}},
        FillCase{"radial360 0.25, not the bottom-right", FillDirection::Radial360, false, 0.25f, {40, 5}, {20, -20}},
        FillCase{"radial360 0.5: the right half", FillDirection::Radial360, false, 0.5f, {20, -20}, {-20, -20}},
        FillCase{"radial360 0.25 inverted: the top-left", FillDirection::Radial360, true, 0.25f, {-20, 20}, {20, 20}},
        FillCase{"radial90 0.5: above the diagonal", FillDirection::Radial90, false, 0.5f, {-40, 30}, {30, -40}},
        FillCase{"radial180 0.5: the left half", FillDirection::Radial180, false, 0.5f, {-30, 10}, {30, 10}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

class Images : public painttest::PaintTest {};

TEST_F(Images, ASlicedSpriteKeepsItsBordersAndStretchesTheMiddle) {
  // 12 x 12: a 4-texel red border around green.
  auto tex = MakeTexture(12, 12, [](int x, int y) {
    // Texels 0..3 and 8..11 are red, which leaves 4..7 green. The width of 4 has to agree with the
    // border given to MakeAtlas below.
    bool border = x < 4 || y < 4 || x >= 8 || y >= 8;
    return border ? Color32{255, 0, 0, 255} : Color32{0, 255, 0, 255};
  });
  auto* s = AddSprite(root, MakeAtlas(tex, 4), 80, 60);  // x -40..40, y -30..30
  s->type = SpriteType::Sliced;
  Paint();
  const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255};
  EXPECT_EQ(At(-38, 0), red) << "left border";
  EXPECT_EQ(At(37, 0), red) << "right border";
  EXPECT_EQ(At(0, 28), red) << "top border";
  EXPECT_EQ(At(-38, -28), red) << "corner";
  // This probe is 5 units in from the edge at -40, just past the border. Had the whole texture
  // been stretched, the border would be 80 * 4 / 12 = 26.7 units wide and the pixel red.
  EXPECT_EQ(At(-35, 0), green) << "the border stays 4 units wide";
  EXPECT_EQ(At(0, 0), green) << "middle";
  EXPECT_EQ(At(34, -25), green);

  // The border pieces are still drawn, so the left probe stays red while the middle turns black.
  s->fillCenter = false;
  Paint();
  EXPECT_TRUE(IsBlack(At(0, 0))) << "no middle without fillCenter";
  EXPECT_EQ(At(-38, 0), red);
}

TEST_F(Images, TiledRepeatsAtTexelSizeAndFlipMirrors) {
  // 10 x 10: left half red, right half blue.
  auto tex = MakeTexture(10, 10, [](int x, int) { return x < 5 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255}; });
  const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  auto* s = AddSprite(root, MakeAtlas(tex), 30, 10, 0, {15, 5, 0});  // x 0..30, y 0..10
  s->type = SpriteType::Tiled;
  Paint();
  // Three tiles of 10 units fit into the width of 30. x 12 is 2 units into the second tile, in its
  // red half, and x 27 is 7 units into the third, in its blue half.
  EXPECT_EQ(At(2, 5), red);
  EXPECT_EQ(At(7, 5), blue);
  EXPECT_EQ(At(12, 5), red) << "the second tile";
  EXPECT_EQ(At(27, 5), blue);

  // A simple sprite stretches the one texture over all 30 units, so each colour covers 15 and the
  // flip swaps the sides.
  s->type = SpriteType::Simple;
  s->flip = engine::ui::Flip::Horizontally;
  Paint();
  EXPECT_EQ(At(3, 5), blue) << "mirrored: the blue half on the left";
  EXPECT_EQ(At(27, 5), red);
  s->flip = engine::ui::Flip::Nothing;
  Paint();
  EXPECT_EQ(At(3, 5), red);
}

TEST_F(Images, ATurnedWidgetIsDrawnTurned) {
  // 100 x 20 along x, turned about z: by 90 degrees it stands upright, by 45 it lies on the diagonal.
  struct Case {
    float degrees;
    // At 45 degrees (25, 25) lies 35.4 units along the strip, within its half length of 50, while
    // (30, -30) lies 42.4 units across it, beyond its half height of 10. The last row probes the
    // strip's other end.
    engine::Vector2 covered, bare;
  } cases[] = {{90, {0, 40}, {40, 0}}, {45, {25, 25}, {30, -30}}, {45, {-30, -30}, {-25, 25}}};
  auto* s = AddSprite(root, MakeAtlas(nullptr), 100, 20);
  for (const Case& c : cases) {
    // Sets the angle outright, so a case does not add to the turn of the one before.
    s->transform()->set_localEulerAngles({0, 0, c.degrees});
    Paint();
    EXPECT_EQ(At(c.covered.x, c.covered.y).r, 255) << c.degrees;
    EXPECT_TRUE(IsBlack(At(c.bare.x, c.bare.y))) << c.degrees;
  }
}

class Clipping : public painttest::PaintTest {
 protected:
  // A clipping panel of 100 x 100 at the origin with a big white sprite under it.
  engine::ui::Panel* ClippedSprite(float softness) {
    auto* go = engine::GameObject::Create("Clip", root->transform());
    auto* panel = go->AddComponent<engine::ui::Panel>();
    panel->clipping = engine::ui::Clipping::SoftClip;
    // Centre x, y, then width and height, so -50..50 both ways. The sprite below reaches -90..90
    // by -70..70, so black between the region's edge and the sprite's edge comes from the
    // clipping.
    panel->set_baseClipRegion({0, 0, 100, 100});
    panel->clipSoftness = {softness, softness};
    AddSprite(go, MakeAtlas(nullptr), 180, 140);
    return panel;
  }
};

TEST_F(Clipping, AHardEdgeShowsInsideAndNothingOutside) {
  ClippedSprite(0);
  Paint();
  // The probes at 49 and 51 lie one unit to either side of the region's edge at 50.
  EXPECT_EQ(At(49, 0).r, 255);
  EXPECT_EQ(At(0, -49).r, 255);
  EXPECT_TRUE(IsBlack(At(51, 0)));
  EXPECT_TRUE(IsBlack(At(0, 60)));
  EXPECT_TRUE(IsBlack(At(-80, -60))) << "the sprite reaches here, the clip region does not";
}

TEST_F(Clipping, ASoftEdgeRampsTheAlphaOverItsWidth) {
  ClippedSprite(20);
  Paint();
  EXPECT_EQ(At(0, 0).r, 255) << "deep inside";
  EXPECT_EQ(At(25, 0).r, 255) << "25 units from the edge, past the 20-unit ramp";
  // A linear ramp would give about 5/20 and 15/20 of 255, so 64 and 191. The bounds below are
  // wide, so small differences in rounding pass.
  int outer = At(45, 0).r, inner = At(35, 0).r;  // 5 and 15 units in from the edge
  EXPECT_GT(outer, 30);
  EXPECT_LT(outer, 100);
  EXPECT_GT(inner, outer) << "the ramp rises inwards";
  EXPECT_LT(inner, 255);
  EXPECT_TRUE(IsBlack(At(55, 0))) << "outside";
  // With both ramps at a quarter the product is 1/16, about 16 of 255.
  int corner = At(45, 45).r;
  EXPECT_LT(corner, outer) << "both ramps multiply in a corner";
}

TEST_F(Clipping, ANestedClipRegionCutsToTheIntersection) {
  auto* outer = ClippedSprite(0);
  auto* go = engine::GameObject::Create("Inner", outer->transform());
  auto* p = go->AddComponent<engine::ui::Panel>();
  p->clipping = engine::ui::Clipping::SoftClip;
  p->set_baseClipRegion({40, 0, 60, 200});  // x 10..70
  // Green tells this sprite from the outer panel's white one. The two regions share x 10..50, so
  // 30 is inside both, 0 is left of the inner one, and 60 is past the outer one's edge at 50.
  AddSprite(go, MakeAtlas(nullptr), 180, 140)->set_color({0, 1, 0, 1});
  Paint();
  EXPECT_EQ(At(30, 0), (Color32{0, 255, 0, 255})) << "inside both";
  EXPECT_EQ(At(0, 0), (Color32{255, 255, 255, 255})) << "outside the inner one: the outer panel's sprite";
  EXPECT_TRUE(IsBlack(At(60, 0))) << "inside the inner region, outside the outer";
}

class Order : public painttest::PaintTest {};

TEST_F(Order, DepthDecidesWhatIsOnTopInsideAPanelAndPanelDepthAcrossPanels) {
  auto* atlas = MakeAtlas(nullptr);
  // Red spans x -40..20 and blue -20..40, so the origin lies in both and shows whichever is drawn
  // last.
  auto* red = AddSprite(root, atlas, 60, 60, 1, {-10, 0, 0});
  red->set_color({1, 0, 0, 1});
  auto* blue = AddSprite(root, atlas, 60, 60, 2, {10, 0, 0});
  blue->set_color({0, 0, 1, 1});
  Paint();
  EXPECT_EQ(At(0, 0), (Color32{0, 0, 255, 255}));
  red->set_depth(3);
  Paint();
  EXPECT_EQ(At(0, 0), (Color32{255, 0, 0, 255}));

  // A panel of higher depth draws over both, whatever its widgets' own depths.
  auto* go = engine::GameObject::Create("Top", root->transform());
  go->AddComponent<engine::ui::Panel>()->set_depth(5);
  // The widget's depth of -10 is below red's 3 and blue's 2, so only the panel's depth can bring
  // it to the top.
  AddSprite(go, atlas, 20, 20, -10)->set_color({0, 1, 0, 1});
  Paint();
  EXPECT_EQ(At(0, 0), (Color32{0, 255, 0, 255}));
}

TEST_F(Order, AlphaBlendsAndPanelAlphaMultiplies) {
  auto* atlas = MakeAtlas(nullptr);
  auto* go = engine::GameObject::Create("Fade", root->transform());
  auto* panel = go->AddComponent<engine::ui::Panel>();
  auto* s = AddSprite(go, atlas, 40, 40);
  s->set_alpha(0.5f);
  Paint();
  // 255 * 0.5 = 127.5, hence the tolerance of 1 for either rounding.
  EXPECT_NEAR(At(0, 0).r, 128, 1) << "half white over black";
  panel->set_alpha(0.5f);
  Paint();
  EXPECT_NEAR(At(0, 0).r, 64, 1) << "a quarter through the panel";
  // Half red over opaque blue.
  s->set_color({1, 0, 0, 0.5f});
  panel->set_alpha(1);
  // This sprite hangs under root and not under the Fade panel, so s is blended over it: half red
  // plus half of the blue beneath. The result stays opaque.
  AddSprite(root, atlas, 40, 40, -1)->set_color({0, 0, 1, 1});
  Paint();
  Color32 c = At(0, 0);
  EXPECT_NEAR(c.r, 128, 1);
  EXPECT_NEAR(c.b, 127, 1);
  EXPECT_EQ(c.a, 255);
}

class LabelInk : public painttest::PaintTest {
 protected:
  void SetUp() override {
    PaintTest::SetUp();
    // The skip returns from SetUp before UseFonts is reached; googletest still runs TearDown.
    if (engine::render::FontChain::Shared().empty()) GTEST_SKIP() << "no font files on this system";
    engine::ui::UseFonts(&engine::render::FontChain::Shared());
  }
  void TearDown() override {
    // The font setting is global to the UI, so null is put back for the tests that follow.
    engine::ui::UseFonts(nullptr);
    PaintTest::TearDown();
  }
};

TEST_F(LabelInk, InkLiesInsideThePrintedSizeAndNowhereElse) {
  struct Case {
    const char* text;
    engine::ui::Effect effect;
  } cases[] = {{"HELLO table", engine::ui::Effect::None},
               {"[ff0000]Red[-] and 你好", engine::ui::Effect::None},
               {"CAFE\u0301 Noe\u0308l", engine::ui::Effect::None}};  // combining marks over their letters
  for (const Case& c : cases) {
    auto* l = Add<engine::ui::Label>("Label", root, 10, 10, 0, {-90, 60, 0});
    // With this pivot the label's position is the top-left corner of its text, so the printed size
    // converts directly into the pixel box below.
    l->set_pivot(engine::ui::Pivot::TopLeft);
    l->set_fontSize(20);
    // Lets the text grow past the 10 x 10 the label was added with.
    l->set_overflowMethod(engine::ui::Overflow::ResizeFreely);
    l->set_text(c.text);
    Paint();
    engine::Vector2 size = l->printedSize();
    ASSERT_GT(size.x, 40) << c.text;
    // The printed box in pixels (rows from the top): x -90 .. -90 + w, y 60 .. 60 - h.
    int x0 = kW / 2 - 90, x1 = kW / 2 - 90 + static_cast<int>(std::ceil(size.x));
    // Pixel rows run downwards while root units run upwards: y 60 is row 80 - 60 = 20. The far
    // edge is rounded up, so a partly covered last row counts as inside.
    int y0 = kH / 2 - 60, y1 = kH / 2 - 60 + static_cast<int>(std::ceil(size.y));
    int inside = 0, outside = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (IsBlack(target.GetPixel(x, y))) continue;
        (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside)++;
      }
    EXPECT_GT(inside, 100) << c.text;
    EXPECT_EQ(outside, 0) << c.text;
    // The label must go before the next case is painted, or its ink would be counted in that case
    // too.
    engine::DestroyImmediate(l->gameObject());
  }
}

TEST_F(LabelInk, ColourTagsEffectsAndGradientColourTheGlyphs) {
  auto* l = Add<engine::ui::Label>("Label", root, 10, 10, 0, {-90, 40, 0});
  l->set_pivot(engine::ui::Pivot::TopLeft);
  l->set_fontSize(40);
  l->set_overflowMethod(engine::ui::Overflow::ResizeFreely);
  l->set_text("[00ff00]I[-]I");
  Paint();
  // The strongest ink of each half of the printed box.
  auto strongest = [&](float from, float to) {
    // Glyph edges are blended with the black ground, so the pixel with the largest channel sum
    // comes closest to the pure ink colour.
    Color32 best{};
    for (float y = 40; y > 40 - l->printedSize().y; y -= 1)
      for (float x = from; x < to; x += 1) {
        Color32 c = At(x, y);
        if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
      }
    return best;
  };
  // Both glyphs are the same letter and the tags print nothing, so half the printed width
  // separates them.
  float mid = -90 + l->printedSize().x / 2;
  Color32 first = strongest(-90, mid), second = strongest(mid, -90 + l->printedSize().x);
  EXPECT_GT(first.g, 200);
  EXPECT_LT(first.r, 40) << "the tagged I is green";
  EXPECT_GT(second.r, 200) << "the one after [-] is the label's white";

  l->set_text("I");
  l->effectStyle = engine::ui::Effect::Shadow;
  l->effectColor = {0, 0, 1, 1};
  l->effectDistance = {3, 3};
  Paint();
  bool shadow = false;
  // White ink is strong in blue as well, so a pixel counts as shadow only if its red is low.
  for (float x = -90; x < -60; x += 1)
    for (float y = 40; y > 0; y -= 1)
      if (Color32 c = At(x, y); c.b > 200 && c.r < 40) shadow = true;
  EXPECT_TRUE(shadow) << "blue shows right of and below the white glyph";

  // The blue shadow has to be off, or it could pass for the gradient's blue end.
  l->effectStyle = engine::ui::Effect::None;
  l->applyGradient = true;
  l->gradientTop = {1, 0, 0, 1};
  l->gradientBottom = {0, 0, 1, 1};
  Paint();
  Color32 upper{}, lower{};
  for (float x = -90; x < -60; x += 1) {
    // The label's top is at 40, so rows 30 and 14 lie 10 and 26 units below it. Each row keeps its
    // strongest red or blue, since part of the row is bare ground.
    if (Color32 c = At(x, 30); c.r > upper.r) upper = c;
    if (Color32 c = At(x, 14); c.b > lower.b) lower = c;
  }
  EXPECT_GT(upper.r, upper.b) << "red at the top";
  EXPECT_GT(lower.b, lower.r) << "blue at the bottom";
}

}  // namespace
