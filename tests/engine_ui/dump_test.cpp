/*
 * Builds two small widget trees and compares the text DumpTree gives for them with the expected
 * string, character by character. An object takes one line with its name, local position and what
 * its panel, widget or toggle shows, and children are indented by two spaces. The first test
 * covers panels, labels, sprites and toggles with their alpha, clipping and disabled marks, the
 * second the fill and flip of images.
 */
#include <string>

#include "UiTest.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/Toggle.h"

using namespace engine;
using namespace engine::ui;

namespace {

class Dump : public uitest::UiTest {};

TEST_F(Dump, PrintsTheLiveTreeWithWhatEachWidgetShows) {
  GameObject* window = GameObject::Create("Window");
  window->transform()->set_localPosition({0, 12.5f, 0});
  auto* panel = window->AddComponent<Panel>();
  panel->set_depth(2);
  panel->clipping = Clipping::SoftClip;
  panel->set_baseClipRegion({0, 0, 200, 100});
  // This halves the alpha of the widgets below, and the dump prints the final product: Title shows
  // 0.5, while Clipped, with its own 0.5, shows 0.25.
  panel->set_alpha(0.5f);
  Label* title = Add<Label>("Title", window, 120, 20, 3, {0, 30, 0});
  title->set_text("[00ff00]Hello[-] \"you\"");
  Sprite* icon = Add<Sprite>("Icon", window, 32, 32, 1, {-80, 0, 0});
  icon->set_spriteName("star");
  icon->gameObject()->SetActive(false);
  // The region spans x -100 to 100, so Far at 500 lies outside as Clipped does, yet being disabled
  // it is marked disabled and not clipped.
  Sprite* far = Add<Sprite>("Far", window, 10, 10, 0, {500, 0, 0});
  far->set_enabled(false);
  Sprite* clipped = Add<Sprite>("Clipped", window, 10, 10, 0, {500, 0, 0});
  clipped->set_alpha(0.5f);
  GameObject* option = GameObject::Create("Option", window->transform());
  option->AddComponent<Toggle>()->Set(true, false);

  EXPECT_EQ(DumpTree(),
            "Window @(0,12.5,0) | UIPanel depth=2 clip=(0,0,200,100) alpha=0.5\n"
            "  Title @(0,30,0) | UILabel 120x20 depth=3 \"[00ff00]Hello[-] \\\"you\\\"\" alpha=0.5\n"
            "  Icon (inactive) @(-80,0,0) | UISprite 32x32 depth=1 sprite=\"star\" alpha=0.5\n"
            "  Far @(500,0,0) | UISprite 10x10 depth=0 sprite=\"\" alpha=0.5 disabled\n"
            "  Clipped @(500,0,0) | UISprite 10x10 depth=0 sprite=\"\" alpha=0.25 clipped\n"
            "  Option @(0,0,0) | UIToggle on\n");
  // Dumping from a child starts the indent afresh, but its alpha still includes the panel above.
  EXPECT_EQ(DumpTree(title->gameObject()),
            "Title @(0,30,0) | UILabel 120x20 depth=3 \"[00ff00]Hello[-] \\\"you\\\"\" alpha=0.5\n");
}

TEST_F(Dump, ShowsTheFillAndFlipOfSpritesAndTextures) {
  GameObject* hud = GameObject::Create("Hud");
  auto* ring = Add<TextureWidget>("Ring", hud, 64, 64);
  ring->type = SpriteType::Filled;
  // The fill prints rounded to two decimals: 0.375 as 0.38.
  ring->set_fillAmount(0.375f);
  ring->flip = Flip::Both;
  auto* arrow = Add<Sprite>("Arrow", hud, 16, 16, 1);
  arrow->set_spriteName("arrow");
  arrow->flip = Flip::Horizontally;
  Add<TextureWidget>("Plain", hud, 8, 8)->set_fillAmount(0.5f);  // not filled: no amount shown

  EXPECT_EQ(DumpTree(hud),
            "Hud @(0,0,0)\n"
            "  Ring @(0,0,0) | UITexture 64x64 depth=0 fill=0.38 flip=Both\n"
            "  Arrow @(0,0,0) | UISprite 16x16 depth=1 sprite=\"arrow\" flip=Horizontally\n"
            "  Plain @(0,0,0) | UITexture 8x8 depth=0\n");
}

}  // namespace
