// Shaders by name, materials and what a renderer's own material means.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/render/Render.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "tests/engine_core/Recorder.h"

using namespace engine;

namespace {

// Checks how shaders and materials are shared and copied. Shader::Find returns the same object for
// the same name, a Material follows its shader's render queue until one is set on it, and a
// Renderer replaces its shared material with a copy of its own when material() is asked for. The
// tests compare pointers to tell sharing from copying.
class Materials : public coretest::EngineTest {};

TEST_F(Materials, FindGivesOneShaderPerNameAndMakesUnknownOnes) {
  auto known = Shader::Find("Unlit/Transparent Colored");
  ASSERT_TRUE(known);
  EXPECT_EQ(known, Shader::Find("Unlit/Transparent Colored"));
  EXPECT_EQ(known->name(), "Unlit/Transparent Colored");
  EXPECT_EQ(known->renderQueue(), Shader::kTransparentQueue);
  EXPECT_EQ(Shader::Find("Unlit/Texture")->renderQueue(), Shader::kGeometryQueue);

  auto names = Shader::KnownNames();
  // Finding an unknown name adds it to the known ones, so its absence has to be checked before the
  // Find below.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Custom/Glow"), 0);
  auto custom = Shader::Find("Custom/Glow");
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom, Shader::Find("Custom/Glow"));
  names = Shader::KnownNames();
  EXPECT_EQ(names.front(), "Unlit/Transparent Colored") << "the well-known ones first";
  EXPECT_EQ(names.back(), "Custom/Glow");
  // An empty name gets null instead of a new shader.
  EXPECT_EQ(Shader::Find(""), nullptr);
}

TEST_F(Materials, RenderQueueComesFromTheShaderUnlessSet) {
  Material m(Shader::Find("Unlit/Texture"));
  EXPECT_EQ(m.name(), "Unlit/Texture");
  EXPECT_EQ(m.renderQueue(), 2000);
  m.set_shader(Shader::Find("Sprites/Default"));
  // No queue has been set yet, so it moves with the shader, from 2000 to 3000.
  EXPECT_EQ(m.renderQueue(), 3000);
  m.set_renderQueue(3100);
  EXPECT_EQ(m.renderQueue(), 3100);
  m.set_shader(nullptr);
  EXPECT_EQ(m.shader(), Shader::Find("Sprites/Default")) << "a material always has a shader";
  // Setting -1 drops the 3100 set above, and the shader's 3000 shows again. Too large a value is
  // held at 5000.
  m.set_renderQueue(-1);
  EXPECT_EQ(m.renderQueue(), 3000);
  m.set_renderQueue(99999);
  EXPECT_EQ(m.renderQueue(), 5000);
}

TEST_F(Materials, ARenderersOwnMaterialIsACopyMadeOnce) {
  auto shared = std::make_shared<Material>(Shader::Find("Unlit/Texture"));
  auto* a = GameObject::Create("a")->AddComponent<Renderer>();
  auto* b = GameObject::Create("b")->AddComponent<Renderer>();
  a->set_sharedMaterial(shared);
  b->set_sharedMaterial(shared);

  auto own = a->material();
  ASSERT_TRUE(own);
  EXPECT_NE(own, shared);
  EXPECT_EQ(own->name(), "Unlit/Texture (Instance)");
  own->color = Color(1, 0, 0, 1);
  EXPECT_EQ(shared->color, Color::white()) << "the shared one is untouched";
  EXPECT_EQ(b->sharedMaterial(), shared);
  EXPECT_EQ(a->material(), own) << "made once";
  // The copy has taken the shared slot of a, so changes made through either getter reach the same
  // material. b still holds the original.
  EXPECT_EQ(a->sharedMaterial(), own);

  a->set_sharedMaterial(shared);
  // The variable own keeps the old copy alive, so the new one cannot turn up at the same address
  // and the comparison means something.
  EXPECT_NE(a->material(), own) << "a new shared material gets a new copy";

  auto second = std::make_shared<Material>(Shader::Find("Sprites/Default"));
  b->set_sharedMaterials({shared, second});
  // The plural getter copies the list's materials and puts the copies in the slots; the shader
  // itself stays shared between copy and original.
  auto all = b->materials();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NE(all[1], second);
  EXPECT_EQ(all[1]->shader(), second->shader());
  EXPECT_EQ(b->sharedMaterials()[1], all[1]);

  EXPECT_TRUE(b->isVisible());
  b->set_enabled(false);
  EXPECT_FALSE(b->isVisible());
  auto* bare = GameObject::Create("bare")->AddComponent<Renderer>();
  EXPECT_FALSE(bare->isVisible()) << "nothing to draw with";
  EXPECT_EQ(bare->material(), nullptr);
}

TEST_F(Materials, TemplatesCarryRendererAndParticleFields) {
  render::RegisterComponents();
  GameObject* go = InstantiateJson(Json::parse(R"({"name": "Fx", "components": [
      {"type": "Renderer", "fields": {"sortingOrder": 7, "sortingLayerName": "UI", "shader": "Particles/Additive"}},
      {"type": "ParticleSystem", "fields": {"loop": false, "duration": 2, "startColor": [0, 0, 1, 1],
       "rateOverTime": 4, "maxParticles": 9, "playOnAwake": false}}]})"));
  ASSERT_TRUE(go);
  auto* r = go->GetComponent<Renderer>();
  // The template gives a shader name and no material, so the renderer must have made a material
  // around that shader. Both pointers are checked before use.
  ASSERT_TRUE(r && r->sharedMaterial());
  EXPECT_EQ(r->sortingOrder, 7);
  EXPECT_EQ(r->sortingLayerName, "UI");
  EXPECT_EQ(r->sharedMaterial()->shader(), Shader::Find("Particles/Additive"));
  auto* ps = go->GetComponent<ParticleSystem>();
  ASSERT_TRUE(ps);
  EXPECT_FALSE(ps->mainSettings().loop);
  EXPECT_EQ(ps->mainSettings().startColor.color(), Color(0, 0, 1, 1));
  // A plain number in the template becomes a constant curve.
  EXPECT_EQ(ps->emissionSettings().rateOverTime.constant(), 4);
  EXPECT_EQ(ps->mainSettings().maxParticles, 9);
  EXPECT_FALSE(ps->isPlaying()) << "playOnAwake off is read before the system wakes";
}

}  // namespace
