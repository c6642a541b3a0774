#pragma once
// The OpenGL entry points the renderer draws with. The desktop loads them through epoxy; the browser's
// WebGL 2 is OpenGL ES 3.0, whose header declares them all directly.
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>

namespace engine::render {
// ES 3.0 has only the plural form; one buffer of GL_NONE or GL_BACK is what the renderer ever sets.
inline void GlDrawBuffer(GLenum buffer) { glDrawBuffers(1, &buffer); }
// WebGL 2 is the only context the browser build asks for, and it carries everything 3.3 gives us.
inline int GlVersion() { return 33; }
// What each shader stage begins with before its own text.
inline constexpr const char* kGlslHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
inline constexpr const char* kImGuiGlslVersion = "#version 300 es";
inline constexpr bool kGlslUniformInitialisers = false;
}  // namespace engine::render
#else
#include <epoxy/gl.h>

namespace engine::render {
inline void GlDrawBuffer(GLenum buffer) { glDrawBuffer(buffer); }
inline int GlVersion() { return epoxy_gl_version(); }
inline constexpr const char* kGlslHeader = "#version 330 core\n";
inline constexpr const char* kImGuiGlslVersion = "#version 330 core";
inline constexpr bool kGlslUniformInitialisers = true;
}  // namespace engine::render
#endif

namespace engine::render {
// GLSL ES takes no initial values on uniforms. Where the language lacks them they are cut out of
// the text ("uniform vec4 _Tint = vec4(1.0);" becomes "uniform vec4 _Tint;") and set once the
// program is linked, so it starts with the values the desktop's starts with.
struct UniformInitialiser {
  std::string name;
  int components = 1;  // float 1, vec2 2, vec3 3, vec4 4
  float value[4] = {0, 0, 0, 0};
};
std::vector<UniformInitialiser> TakeUniformInitialisers(std::string& text);
}  // namespace engine::render
