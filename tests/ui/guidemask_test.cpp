// The guide mask on the toolkit's draw list: the values it writes into the darkening's draw-call
// material for a sprite, a texture and a rectangle, its follow timing (0.3 s, always, none), and
// the requests, resets, focus changes and dead targets it must survive.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ui/GuideMask.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/media/Texture2D.h"
#include "engine/render/Material.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/Camera.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Root.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/UI.h"

using engine::GameObject;
using engine::Material;
using engine::Vector3;
using engine::Vector4;

namespace {

// A UI root (one unit one pixel) holding a full-screen mask under its own panel, placed at
// (10, 20) from it, with the darkening texture below and the guide mask on it; and a panel of
// targets: a sprite of a 256 x 128 atlas and a texture, each 64 x 32.
class GuideMaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    engine::ui::RegisterComponents();
    engine::Log::SetEnabled(true);
    root = GameObject::Create("UI Root");
    root->AddComponent<engine::ui::Root>();
    GameObject::Create("Camera", root->transform())->AddComponent<engine::ui::Camera>();
    GameObject* maskPanel = GameObject::Create("MaskPanel", root->transform());
    maskPanel->AddComponent<engine::ui::Panel>()->set_depth(10);
    GameObject* maskGo = GameObject::Create("Mask", maskPanel->transform());
    maskGo->transform()->set_localPosition({10, 20, 0});
    darkening = GameObject::Create("Dark", maskGo->transform())->AddComponent<engine::ui::TextureWidget>();
    darkening->SetDimensions(1280, 720);
    darkening->material = std::make_shared<Material>(engine::Shader::Find("Guide/Mask"));
    mask = maskGo->AddComponent<GuideMask>();

    GameObject* targets = GameObject::Create("Targets", root->transform());
    targets->AddComponent<engine::ui::Panel>();
    auto* atlas = GameObject::Create("Atlas", root->transform())->AddComponent<engine::ui::Atlas>();
    atlasTexture = std::make_shared<engine::Texture2D>(256, 128);
    atlas->texture = atlasTexture;
    atlas->spriteList.push_back({"arrow", 16, 32, 64, 32});
    sprite = GameObject::Create("Sprite", targets->transform())->AddComponent<engine::ui::Sprite>();
    sprite->atlas = atlas;
    sprite->set_spriteName("arrow");
    sprite->SetDimensions(64, 32);
    sprite->transform()->set_localPosition({100, 50, 0});
    texture = GameObject::Create("Texture", targets->transform())->AddComponent<engine::ui::TextureWidget>();
    texture->mainTexture = std::make_shared<engine::Texture2D>(8, 8);
    texture->SetDimensions(64, 32);
    texture->set_pivot(engine::ui::Pivot::BottomLeft);
    texture->transform()->set_localPosition({-200, -100, 0});
    Frame(1.0 / 30);
  }
  void TearDown() override {
    engine::Player::ResetWorld();
    engine::Application::Reset();
  }
  void Frame(double dt) {
    clock->Advance(dt);
    engine::Player::RunFrame();
  }
  // Builds the draw list (the draw hook runs) and gives the darkening's draw-call material.
  Material* Draw() {
    Material* m = nullptr;
    for (const auto& e : engine::ui::BuildDrawList())
      if (e.widget == darkening) m = e.drawCallMaterial.get();
    return m;
  }
  // Where a world point falls in the hole's normalized rectangle, through the matrix written.
  Vector3 InHole(Material* m, Vector3 world) const {
    Vector3 maskLocal = mask->transform()->worldToLocalMatrix().MultiplyPoint3x4(world);
    return m->GetMatrix("internalWorldToMaskMatrix").MultiplyPoint3x4(maskLocal);
  }
  // The target's corner (bottom-left, top-right) and centre in the hole's rectangle.
  void ExpectHoleOver(Material* m, engine::ui::Widget* w, float scale, const std::string& what) {
    auto c = w->worldCorners();
    Vector3 centre = (c[0] + c[2]) * 0.5f;
    struct {
      Vector3 world;
      float x, y;
    } points[] = {{c[0], 0.5f - 0.5f / scale, 0.5f - 0.5f / scale},
                  {c[2], 0.5f + 0.5f / scale, 0.5f + 0.5f / scale},
                  {centre, 0.5f, 0.5f}};
    for (const auto& p : points) {
      Vector3 h = InHole(m, p.world);
      EXPECT_NEAR(h.x, p.x, 1e-3) << what;
      EXPECT_NEAR(h.y, p.y, 1e-3) << what;
    }
  }
  void Move(engine::ui::Widget* w, float dx) {
    w->transform()->set_localPosition(w->transform()->localPosition() + Vector3{dx, 0, 0});
  }

  std::shared_ptr<engine::ManualClock> clock;
  GameObject* root = nullptr;
  engine::ui::TextureWidget* darkening = nullptr;
  GuideMask* mask = nullptr;
  std::shared_ptr<engine::Texture2D> atlasTexture;
  engine::ui::Sprite* sprite = nullptr;
  engine::ui::TextureWidget* texture = nullptr;
};

TEST_F(GuideMaskTest, ASpriteHoleTakesItsAtlasRectangleAndItsGeometry) {
  EXPECT_EQ(mask->m_texture.get(), darkening);
  EXPECT_NEAR(mask->m_startVertexOffset.x, 10, 1e-3) << "the mask's offset from its panel, in root units";
  EXPECT_NEAR(mask->m_startVertexOffset.y, 20, 1e-3);
  mask->ShowMask(0.05f, sprite, 1, 0.7f, 0, 1, {1, 2, 3});
  Material* m = Draw();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetTexture("_MaskTex"), atlasTexture.get());
  EXPECT_EQ(m->GetVector("_Offset"), (Vector4{0.25f, 0.25f, 0.0625f, 0.5f})) << "y counted from the texture's bottom";
  EXPECT_TRUE(m->IsKeywordEnabled("UseUISprite"));
  EXPECT_EQ(m->GetVector("internalClipAtten"), (Vector4{0.05f, 1, 0, 0}));
  Vector4 v = m->GetVector("vertexOffset");
  EXPECT_NEAR(v.x, 11, 1e-3);
  EXPECT_NEAR(v.y, 22, 1e-3);
  EXPECT_NEAR(v.z, 3, 1e-3);
  EXPECT_EQ(v.w, 0);
  EXPECT_NEAR(darkening->alpha(), 0.7f, 1e-6);
  ExpectHoleOver(m, sprite, 1, "sprite");

  // A rectangle after it on the same material: the shape's values go back, the keyword goes off;
  // scale 2 makes the hole twice the target.
  mask->ShowMask(0.05f, sprite, 0, 0.7f, 0, 2, {});
  m = Draw();
  EXPECT_EQ(m->GetTexture("_MaskTex"), nullptr);
  EXPECT_EQ(m->GetVector("_Offset"), (Vector4{1, 1, 0, 0}));
  EXPECT_FALSE(m->IsKeywordEnabled("UseUISprite"));
  ExpectHoleOver(m, sprite, 2, "scale 2");
}

TEST_F(GuideMaskTest, AFollowOfAThirdOfASecondTracksTheTargetThenStays) {
  mask->ShowMask(0.1f, texture, 2, 1, 0.3f, 1, {});
  Material* m = Draw();
  EXPECT_EQ(m->GetTexture("_MaskTex"), texture->mainTexture.get());
  EXPECT_EQ(m->GetVector("_Offset"), (Vector4{1, 1, 0, 0}));
  EXPECT_FALSE(m->IsKeywordEnabled("UseUISprite"));
  ExpectHoleOver(m, texture, 1, "at the request (bottom-left pivot)");
  for (int i = 0; i < 6; ++i) {  // 0.2 s: still following
    Frame(1.0 / 30);
    Move(texture, 10);
    Draw();
  }
  ExpectHoleOver(m, texture, 1, "followed for 0.2 s");
  for (int i = 0; i < 6; ++i) Frame(1.0 / 30);  // past 0.3 s
  auto before = m->GetMatrix("internalWorldToMaskMatrix");
  Move(texture, 50);
  Draw();
  EXPECT_EQ(m->GetMatrix("internalWorldToMaskMatrix"), before) << "the follow is over: the hole stays put";

  // A new timed request starts its own timer: 0.2 s into the second of two requests 0.2 s apart
  // the hole still follows.
  mask->ShowMask(0.1f, texture, 2, 1, 0.3f, 1, {});
  for (int i = 0; i < 6; ++i) Frame(1.0 / 30);
  mask->ShowMask(0.1f, texture, 2, 1, 0.3f, 1, {});
  for (int i = 0; i < 6; ++i) Frame(1.0 / 30);
  Move(texture, -30);
  Draw();
  ExpectHoleOver(m, texture, 1, "the second request follows for its whole 0.3 s");
}

TEST_F(GuideMaskTest, ANegativeFollowTracksEveryDrawUntilReset) {
  mask->ShowMask(0.1f, sprite, 1, 1, -1, 1, {});
  Material* m = Draw();
  for (int i = 0; i < 60; ++i) {  // two seconds
    Frame(1.0 / 30);
    Move(sprite, 3);
    Draw();
  }
  ExpectHoleOver(m, sprite, 1, "after 2 s");
  mask->ResetMask();
  EXPECT_EQ(m->GetVector("internalClipAtten"), (Vector4{0.5f, 0, 0, 0})) << "no hole";
  auto before = m->GetMatrix("internalWorldToMaskMatrix");
  Move(sprite, 40);
  Frame(1.0 / 30);
  Draw();
  EXPECT_EQ(m->GetMatrix("internalWorldToMaskMatrix"), before);
  EXPECT_EQ(m->GetVector("internalClipAtten"), (Vector4{0.5f, 0, 0, 0}));
}

TEST_F(GuideMaskTest, RequestsFocusAndDeadTargetsRecomputeOrResetSoundly) {
  // A reset before any request touches no material.
  mask->ResetMask();
  Material* m = Draw();
  EXPECT_FALSE(m->HasProperty("internalClipAtten"));

  // No follow: a second request on the same material still moves the hole to its target.
  mask->ShowMask(0.1f, sprite, 0, 1, 0, 1, {});
  Draw();
  mask->ShowMask(0.1f, texture, 0, 1, 0, 1, {});
  Draw();
  ExpectHoleOver(m, texture, 1, "the second request's target");

  // Focus regained recomputes with a live target ...
  Move(texture, 25);
  engine::Player::SetPaused(true);
  engine::Player::SetPaused(false);
  ExpectHoleOver(m, texture, 1, "after the focus came back");
  // ... and does nothing after a reset.
  mask->ResetMask();
  engine::Player::SetPaused(true);
  engine::Player::SetPaused(false);
  EXPECT_EQ(m->GetVector("internalClipAtten"), (Vector4{0.5f, 0, 0, 0}));

  // A target destroyed while shown resets the mask.
  mask->ShowMask(0.1f, sprite, 1, 1, 0, 1, {});
  Draw();
  engine::Destroy(sprite->gameObject());
  Frame(1.0 / 30);
  Frame(1.0 / 30);
  EXPECT_EQ(m->GetVector("internalClipAtten"), (Vector4{0.5f, 0, 0, 0}));
  engine::Player::SetPaused(true);
  engine::Player::SetPaused(false);
  Draw();
  EXPECT_EQ(m->GetVector("internalClipAtten"), (Vector4{0.5f, 0, 0, 0}));

  // A hole of no size (scale 0, or a target scaled to nothing) darkens without a hole.
  mask->ShowMask(0.1f, texture, 0, 1, 0, 0, {});
  Draw();
  EXPECT_EQ(m->GetVector("internalClipAtten"), (Vector4{0.1f, 0, 0, 0}));
  EXPECT_EQ(m->GetMatrix("internalWorldToMaskMatrix"), engine::Matrix4x4::zero());
  texture->transform()->set_localScale({0, 1, 1});
  mask->ShowMask(0.1f, texture, 0, 1, 0, 1, {});
  Draw();
  EXPECT_EQ(m->GetVector("internalClipAtten").y, 0);
}

TEST_F(GuideMaskTest, AShapeOfTheWrongKindIsWarnedAboutAndDrawnAsTheRectangle) {
  engine::LogCapture log;
  mask->ShowMask(0.1f, texture, 1, 1, 0, 1, {});  // a sprite shape asked of a texture
  Material* m = Draw();
  EXPECT_TRUE(log.Contains("GuideMask.ShowMask: mask type 1 does not fit 'Texture'")) << log.All();
  EXPECT_FALSE(m->IsKeywordEnabled("UseUISprite"));
  EXPECT_EQ(m->GetTexture("_MaskTex"), nullptr);
  ExpectHoleOver(m, texture, 1, "the rectangle");
  mask->ShowMask(0.1f, sprite, 7, 1, 0, 1, {});
  EXPECT_TRUE(log.Contains("mask type 7 does not fit")) << log.All();
}

}  // namespace
