/*
 * Checks how materials are read from JSON, copied, and shared between the renderers of a scene.
 * The first tests work on Material objects directly: a good description fills in parameters, a bad
 * one is refused without side effects, and a copy is independent of its source. The scene tests
 * load JSON through the world fixture and then look at the components and at the static
 * RenderSettings, which outlive a single scene and so must be reset by the next load.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/texture.h"
#include "support/world_fixture.h"

namespace {

using engine::Json;
using engine::Material;

TEST(Materials, DescriptionsSetNamedParametersAndKeywords) {
  Material m;
  std::string error;
  ASSERT_TRUE(m.ReadJson(Json::parse(R"({"shader": "Unlit", "floats": {"_Glossiness": 0.7},
      "colors": {"_Color": "#ff8000"}, "vectors": {"_MainTex_ST": [2, 2, 0, 0]},
      "keywords": ["B_KEY", "A_KEY", "B_KEY"], "renderQueue": 3000})"),
                         error))
      << error;
  EXPECT_EQ(m.shader, "Unlit");
  EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.7f);
  // The green byte of #ff8000 is 0x80, which is 128, so the stored value is 128 / 255, about
  // 0.502.
  EXPECT_FLOAT_EQ(m.color().g, 128 / 255.0f);
  EXPECT_EQ(m.GetVector("_MainTex_ST"), engine::Vec4(2, 2, 0, 0));
  // Keywords come back sorted and without duplicates: B, A, B gives A, B. Equal sets therefore
  // compare equal whatever order they were written in.
  EXPECT_EQ(m.keywords(), (std::vector<std::string>{"A_KEY", "B_KEY"}));
  EXPECT_EQ(m.renderQueue, 3000);
  // The second argument is the fallback for a parameter that is not set.
  EXPECT_FLOAT_EQ(m.GetFloat("_Missing", -1), -1);
  m.DisableKeyword("A_KEY");
  m.EnableKeyword("C_KEY");
  EXPECT_EQ(m.keywords(), (std::vector<std::string>{"B_KEY", "C_KEY"}));
}

TEST(Materials, BadDescriptionsNameTheEntryAndLeaveTheMaterialAsItWas) {
  // Each pair holds a description and a word its error must contain: the parameter at fault, the
  // unknown or mistyped field, or the type expected at the top level.
  const char* bad[][2] = {
      {R"({"floats": {"_A": "high"}})", "_A"},
      {R"({"colors": {"_Color": [1]}})", "_Color"},
      {R"({"textures": {"_MainTex": "textures/absent.png"}})", "_MainTex"},
      {R"({"keywords": "ONE"})", "keywords"},
      {R"({"shine": 1})", "shine"},
      {R"([1, 2])", "object"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b[0]);
    Material m("Standard");
    // A value set beforehand shows that a failed read neither clears nor replaces what the
    // material already had.
    m.SetFloat("_Keep", 1);
    std::string error;
    EXPECT_FALSE(m.ReadJson(Json::parse(b[0]), error));
    EXPECT_NE(error.find(b[1]), std::string::npos) << error;
    EXPECT_FLOAT_EQ(m.GetFloat("_Keep"), 1);
    EXPECT_EQ(m.shader, "Standard");
  }
}

TEST(Materials, ACopyHasItsOwnIdentityAndParameters) {
  // The day-and-night cycle drives a copy of the scene's sky, never the shared original.
  auto sky = engine::RenderSettings::DefaultSky();
  // The copy takes over the parameter values but gets a new id, so code that tells materials apart
  // by id sees two.
  Material copy(*sky);
  EXPECT_NE(copy.id(), sky->id());
  EXPECT_FLOAT_EQ(copy.GetFloat("_Exposure"), 1);
  copy.SetFloat("_Exposure", 0.25f);
  copy.SetColor("_Tint", {1, 0.5f, 0.2f, 1});
  // The original is read after both writes to the copy; parameter storage shared between the two
  // would show 0.25 and 0.5 here.
  EXPECT_FLOAT_EQ(sky->GetFloat("_Exposure"), 1);
  EXPECT_FLOAT_EQ(sky->GetColor("_Tint").g, 1);
}

TEST(Materials, ShaderNamesArePlainNamesOfShippedShaders) {
  if (const char* assets = std::getenv("VARNOK_ASSETS")) engine::Assets::SetRoot(assets);
  for (const char* ok : {"Standard", "Sky", "Terrain", "TreeBillboard", "Blit", "Unlit", "ColorAdjust"})
    EXPECT_TRUE(engine::Shader::Exists(ok)) << ok;
  // A path, a name with its extension, an empty name and an unknown name must all be refused.
  for (const char* bad : {"../scenes/Showcase", "Sky.frag", "", "NoSuchShader"})
    EXPECT_FALSE(engine::Shader::Exists(bad)) << bad;
}

class SceneMaterials : public testsupport::WorldFixture {};

TEST_F(SceneMaterials, EqualDescriptionsShareOneMaterialUntilOneAsksForItsOwn) {
  // A and B carry the same description in separate JSON objects, so sharing has to come from
  // comparing content. C differs in both colour and mesh.
  LoadScene("M", R"({"objects": [
      {"name": "A", "components": [{"type": "MeshRenderer", "mesh": "box", "material": {"colors": {"_Color": [1, 0, 0]}}}]},
      {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "box", "material": {"colors": {"_Color": [1, 0, 0]}}}]},
      {"name": "C", "components": [{"type": "MeshRenderer", "mesh": "sphere", "material": {"colors": {"_Color": [0, 0, 1]}}}]}]})");
  auto* a = world().Find("A")->GetComponent<engine::MeshRenderer>();
  auto* b = world().Find("B")->GetComponent<engine::MeshRenderer>();
  auto* c = world().Find("C")->GetComponent<engine::MeshRenderer>();
  EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());
  EXPECT_NE(a->sharedMaterial(), c->sharedMaterial());
  EXPECT_EQ(a->sharedMesh(), b->sharedMesh());
  // Asking for the instance material detaches A from the shared one before the colour is written,
  // so B stays red.
  a->instanceMaterial().SetMainColor({0, 1, 0, 1});
  EXPECT_NE(a->sharedMaterial(), b->sharedMaterial());
  EXPECT_FLOAT_EQ(b->sharedMaterial()->color().r, 1) << "the others keep the shared colour";
}

TEST_F(SceneMaterials, ASceneEnvironmentSetsFogAndSkyAndTheNextSceneStartsClean) {
  // The skybox names just an exposure. Its shader and _Tint must come from the default sky, with
  // the given floats laid over it.
  LoadScene("Foggy", R"({"objects": [{"name": "Env", "components": [{"type": "RenderEnvironment", "fog": true,
      "fogDensity": 0.02, "ambientLight": [0.1, 0.2, 0.3], "skybox": {"floats": {"_Exposure": 0.5}}}]}]})");
  EXPECT_TRUE(engine::RenderSettings::fog);
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity, 0.02f);
  EXPECT_FLOAT_EQ(engine::RenderSettings::ambientLight.b, 0.3f);
  ASSERT_NE(engine::RenderSettings::skybox, nullptr);
  EXPECT_EQ(engine::RenderSettings::skybox->shader, "Sky");
  EXPECT_FLOAT_EQ(engine::RenderSettings::skybox->GetFloat("_Exposure"), 0.5f);
  EXPECT_TRUE(engine::RenderSettings::skybox->HasProperty("_Tint"));

  // This scene has no RenderEnvironment, so nothing in it sets fog or sky; the defaults, with an
  // exposure of 1, have to be restored by the load itself.
  LoadScene("Plain", R"({"objects": [{"name": "Nothing"}]})");
  EXPECT_FALSE(engine::RenderSettings::fog) << "fog does not leak into a scene that has none";
  EXPECT_FLOAT_EQ(engine::RenderSettings::skybox->GetFloat("_Exposure"), 1.0f);
}

}  // namespace
