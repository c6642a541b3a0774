// GLSL ES refuses initial values on uniforms: the browser build cuts them out of the shader text
// and sets them after linking, so every value must come through and the text must stay valid.
#include <gtest/gtest.h>

#include "engine/render/gl_api.h"

namespace engine::render {
namespace {

TEST(UniformInitialiserTest, CutsEveryFormTheShadersUseAndKeepsTheRest) {
  std::string text =
      "uniform vec4 _Tint = vec4(1.0);\n"
      "  uniform float _Exposure = 1.5;  // brighter\n"
      "uniform vec3 _Dir = vec3(0.2, -0.4, 1);\n"
      "uniform vec4 _MainTex_ST;\n"
      "uniform vec2 _Odd = vec2(1.0, 2.0, 3.0);\n"
      "uniform int _Count = 3;\n"
      "float k = 2.0;\n";
  const auto found = TakeUniformInitialisers(text);
  EXPECT_EQ(text,
            "uniform vec4 _Tint;\n"
            "uniform float _Exposure;  // brighter\n"
            "uniform vec3 _Dir;\n"
            "uniform vec4 _MainTex_ST;\n"
            "uniform vec2 _Odd = vec2(1.0, 2.0, 3.0);\n"
            "uniform int _Count = 3;\n"
            "float k = 2.0;\n")
      << "what it cannot read stays in the text, where the compiler reports it";
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].name, "_Tint");
  EXPECT_EQ(found[0].components, 4);
  for (float v : found[0].value) EXPECT_FLOAT_EQ(v, 1.0f) << "a single value fills the vector";
  EXPECT_EQ(found[1].name, "_Exposure");
  EXPECT_EQ(found[1].components, 1);
  EXPECT_FLOAT_EQ(found[1].value[0], 1.5f);
  EXPECT_EQ(found[2].name, "_Dir");
  EXPECT_FLOAT_EQ(found[2].value[0], 0.2f);
  EXPECT_FLOAT_EQ(found[2].value[1], -0.4f);
  EXPECT_FLOAT_EQ(found[2].value[2], 1.0f);
}

}  // namespace
}  // namespace engine::render
