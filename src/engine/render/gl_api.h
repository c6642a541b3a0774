#pragma once
// The OpenGL entry points the renderer draws with. The desktop loads them through epoxy; the browser's
// WebGL 2 is OpenGL ES 3.0, whose header declares them all directly.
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
}  // namespace engine::render
#else
#include <epoxy/gl.h>

namespace engine::render {
inline void GlDrawBuffer(GLenum buffer) { glDrawBuffer(buffer); }
inline int GlVersion() { return epoxy_gl_version(); }
inline constexpr const char* kGlslHeader = "#version 330 core\n";
inline constexpr const char* kImGuiGlslVersion = "#version 330 core";
}  // namespace engine::render
#endif
