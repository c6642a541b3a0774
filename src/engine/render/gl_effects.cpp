// A camera's image effects and the full-screen blits they draw with.
#include "engine/render/gl_api.h"

#include "engine/render/gl_renderer_internal.h"

namespace engine::render {

void GlRenderer::Impl::RunEffects(Camera& cam, RenderTexture* scene, RenderTexture* finalTarget, int vx, int vy, int vw,
                                  int vh) {
  // Each effect reads the previous picture and writes a new temporary, and the one it read is then
  // released. That includes `scene`, so it must be a temporary; RenderCamera calls this only when
  // effects exist, which is when it is one.
  RenderTexture* src = scene;
  for (Behaviour* b : effects) {
    RenderTexture* dst = RenderTexture::GetTemporary(vw, vh, 0);
    try {
      b->OnRenderImage(*src, *dst);
    } catch (const std::exception& e) {
      Log::Write("Image effect on " + cam.object().Path() + " failed: " + e.what());
      // A failed effect is replaced by a plain copy, so the next one still gets a whole picture.
      BlitInto(src, dst, nullptr);
    } catch (...) {
      Log::Write("Image effect on " + cam.object().Path() + " failed");
      BlitInto(src, dst, nullptr);
    }
    RenderTexture::ReleaseTemporary(src);
    src = dst;
  }
  // Bound by hand because BlitInto would cover the whole target, not just the camera's rectangle.
  glBindFramebuffer(GL_FRAMEBUFFER, finalTarget ? Target(*finalTarget)->fbo : 0);
  glViewport(vx, vy, vw, vh);
  BlitCurrent(src, nullptr);
  RenderTexture::ReleaseTemporary(src);
}

// Draws src over the bound target's viewport through the material (or a plain copy).
void GlRenderer::Impl::BlitCurrent(Texture* src, Material* material) {
  Material* m = material ? material : &blitMaterial;
  Program* p = GetProgram(m->shader, m, false);
  if (!p) return;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  if (m->renderQueue >= kTransparentQueue || p->blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  Use(*p);
  ApplyMaterial(*p, m, src ? src : white.get());
  // No vertex data is supplied: the shader has to place the three corners itself.
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  if (stats) stats->drawCalls++;
  // Puts back the depth, culling and blending state that BeginScenePass sets for scene draws.
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}

void GlRenderer::Impl::BlitInto(Texture* src, RenderTexture* dst, Material* material) {
  if (dst) BindTarget(dst, 0, 0, dst->width(), dst->height());
  else BindTarget(nullptr, 0, 0, owner.drawableWidth_, owner.drawableHeight_);
  BlitCurrent(src, material);
}

}  // namespace engine::render
