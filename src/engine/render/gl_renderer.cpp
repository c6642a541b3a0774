// The frame: cameras in depth order, each drawn in its steps (lights, trees, shadows, the scene's
// opaque, terrain, sky and transparent draws, effects).
#include "engine/render/gl_renderer.h"

#include "engine/core/time.h"
#include "engine/render/gl_renderer_internal.h"

namespace engine::render {

// `triangles` counts one instance: 3 instances of a 100-triangle mesh add 300 to the statistics
// but a single draw call.
void GlRenderer::Impl::Draw(const GpuMesh& g, size_t count, int triangles) {
  glBindVertexArray(g.vao);
  glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
  stats->drawCalls++;
  stats->instances += static_cast<int>(count);
  stats->triangles += triangles * static_cast<int>(count);
}

void GlRenderer::Impl::UploadInstances() {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  // Passing null first gives the buffer new storage, so the driver need not wait for earlier draws
  // still reading the old contents. With 80 bytes an instance, 100 instances ask for 8000 bytes.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)), nullptr,
               GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)),
                  instances.data());
}

// Draws runs of items sharing material and mesh as one instanced call each.
void GlRenderer::Impl::DrawItems(const std::vector<DrawItem>& items, Program* depthOnly) {
  // Only neighbours are merged, so the order of the list decides the batching: meshes A A B A with
  // one material make three draws, not two. A depth-only pass ignores material and shadow
  // reception, which lets its runs grow longer.
  size_t i = 0;
  while (i < items.size()) {
    size_t j = i + 1;
    while (j < items.size() && items[j].meshId == items[i].meshId &&
           (depthOnly || (items[j].materialId == items[i].materialId && items[j].receive == items[i].receive)))
      ++j;
    const DrawItem& first = items[i];
    Program* p = depthOnly ? depthOnly : GetProgram(first.material->shader, first.material, true);
    // Without a usable program the run is skipped, yet i still moves on to j, so the rest of the
    // list is drawn.
    if (p) {
      Use(*p);
      if (!depthOnly) {
        ApplyMaterial(*p, first.material, nullptr);
        for (const Uniform& u : p->uniforms)
          if (u.name == "_ReceiveShadows") glUniform1f(u.loc, first.receive ? 1.0f : 0.0f);
      }
      instances.clear();
      for (size_t k = i; k < j; ++k) {
        InstanceData d;
        CopyMat(d.m, items[k].model);
        std::memcpy(d.p, glm::value_ptr(items[k].params), sizeof(d.p));
        instances.push_back(d);
      }
      UploadInstances();
      Draw(*Upload(*first.mesh), instances.size(), static_cast<int>(first.mesh->triangleCount()));
    }
    i = j;
  }
}

// A null target means the window's framebuffer. The rectangle sets only the viewport, which does
// not limit glClear.
void GlRenderer::Impl::BindTarget(RenderTexture* rt, int x, int y, int w, int h) {
  glBindFramebuffer(GL_FRAMEBUFFER, rt ? Target(*rt)->fbo : 0);
  glViewport(x, y, w, h);
}

void GlRenderer::Impl::SetupLights(RenderSystem& system, Light* sun, const Vec3& camPos) {
  const Color a = RenderSettings::ambientLight;
  pass.ambient = Vec3(a.r, a.g, a.b) * RenderSettings::ambientIntensity;
  if (sun) {
    pass.sunDir = glm::normalize(sun->direction());
    pass.sunColor = Vec3(sun->color.r, sun->color.g, sun->color.b) * std::max(0.0f, sun->intensity);
    // Sunlight travelling upwards comes from below the horizon: night. The moon stands opposite
    // and takes over as the light the scene (and the sky's disc) is lit by. Its light is taken
    // out of the night's even ambient rather than added to it: the night is no brighter, but
    // what faces the moon is silver and what faces away falls dark, and headlights still tell.
    const Color moonColor = RenderSettings::moonColor;
    const Vec3 moon(moonColor.r, moonColor.g, moonColor.b);
    const float night = std::clamp(pass.sunDir.y / 0.2f, 0.0f, 1.0f);
    if (night > 0 && (moon.r > 0 || moon.g > 0 || moon.b > 0)) {
      pass.sunDir = -pass.sunDir;
      pass.sunColor = glm::mix(pass.sunColor, moon, night);
      pass.ambient = glm::max(pass.ambient - moon * night, pass.ambient * 0.3f);
    }
  } else {
    pass.sunDir = Vec3(0, -1, 0);
    pass.sunColor = Vec3(0);
  }
  pass.fogMode = RenderSettings::fog ? static_cast<int>(RenderSettings::fogMode) : 0;
  pass.fogParams = Vec3(RenderSettings::fogDensity, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance);
  pass.fogColor = Vec3(RenderSettings::fogColor.r, RenderSettings::fogColor.g, RenderSettings::fogColor.b);
  localLights.clear();
  for (Light* l : system.lights()) {
    if (l->type == LightType::Directional || l->intensity <= 0) continue;
    const float d = glm::distance(const_cast<Light*>(l)->transform().position(), camPos) - l->range;
    localLights.push_back({d, l});
  }
  std::sort(localLights.begin(), localLights.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  pass.lightCount = static_cast<int>(std::min<size_t>(localLights.size(), kMaxLocalLights));
  for (int i = 0; i < pass.lightCount; ++i) {
    Light* l = localLights[i].second;
    pass.lightPos[i] = Vec4(l->transform().position(), std::max(0.01f, l->range));
    pass.lightColor[i] = Vec4(l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1);
    pass.lightSpot[i] = l->type == LightType::Spot
                            ? Vec4(glm::normalize(l->direction()), std::cos(l->spotAngle * 0.5f * math::kDeg2Rad))
                            : Vec4(0, 0, 1, -2);
  }
}

// Camera rectangles are fractions of the target: x 0.5 and width 0.5 on a target 1280 wide give vx
// 640 and vw 640. Width and height are kept at 1 or more, so the aspect division never meets zero.
CameraView GlRenderer::Impl::ViewOf(const Camera& cam) const {
  CameraView v;
  v.finalTarget = cam.targetTexture;
  v.fullW = v.finalTarget ? v.finalTarget->width() : owner.drawableWidth_;
  v.fullH = v.finalTarget ? v.finalTarget->height() : owner.drawableHeight_;
  v.vx = static_cast<int>(std::lround(cam.rect.x * v.fullW));
  v.vy = static_cast<int>(std::lround(cam.rect.y * v.fullH));
  v.vw = std::max(1, static_cast<int>(std::lround(cam.rect.z * v.fullW)));
  v.vh = std::max(1, static_cast<int>(std::lround(cam.rect.w * v.fullH)));
  v.aspect = static_cast<float>(v.vw) / v.vh;
  return v;
}

// Keeps component order, which is the order the effects run in. BeginScenePass and RenderCamera
// both test this list to decide whether an intermediate target is in play, so it must not change
// between them.
void GlRenderer::Impl::CollectEffects(Camera& cam) {
  effects.clear();
  for (const auto& c : cam.object().components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->isActiveAndEnabled() && b->HasRenderImage())
      effects.push_back(b);
}

void GlRenderer::Impl::SetupCameraPass(Camera& cam, float aspect) {
  pass.view = cam.drawnWorldToCameraMatrix();
  pass.proj = cam.ProjectionFor(aspect);
  pass.viewProj = pass.proj * pass.view;
  pass.invViewProj = glm::inverse(pass.viewProj);
  pass.cameraPos = cam.transform().position();
}

// Binds where the scene is drawn (an intermediate target when effects follow), sets the state the
// scene's draws assume and clears as the camera asks. Returns the scene's target.
RenderTexture* GlRenderer::Impl::BeginScenePass(Camera& cam, const CameraView& v) {
  RenderTexture* sceneTarget = effects.empty() ? v.finalTarget : RenderTexture::GetTemporary(v.vw, v.vh, 24);
  // An intermediate target is exactly as large as the viewport, so drawing starts at its corner;
  // the viewport's offset is applied later, in RunEffects.
  if (sceneTarget && sceneTarget != v.finalTarget) BindTarget(sceneTarget, 0, 0, v.vw, v.vh);
  else BindTarget(v.finalTarget, v.vx, v.vy, v.vw, v.vh);
  pass.stamp++;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // glClear obeys the depth mask, so writes must be on before the clear below or the old depth
  // would survive.
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);
  // glClear ignores the viewport, so a camera covering part of a target needs the scissor to avoid
  // wiping its neighbours' pictures. An intermediate target belongs to this camera alone and is
  // cleared whole.
  const bool partial = !effects.empty() ? false : (v.vx != 0 || v.vy != 0 || v.vw != v.fullW || v.vh != v.fullH);
  if (partial) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(v.vx, v.vy, v.vw, v.vh);
  }
  Color clear = cam.backgroundColor;
  // Where no sky is drawn, the background then matches the colour that distant objects fade into.
  if (cam.clearFlags == CameraClearFlags::Skybox && RenderSettings::fog) clear = RenderSettings::fogColor;
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  if (cam.clearFlags == CameraClearFlags::Skybox || cam.clearFlags == CameraClearFlags::SolidColor)
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  else if (cam.clearFlags == CameraClearFlags::Depth) glClear(GL_DEPTH_BUFFER_BIT);
  if (partial) glDisable(GL_SCISSOR_TEST);
  return sceneTarget;
}

// The visible renderers split into opaque (sorted for instancing) and transparent ones.
void GlRenderer::Impl::CollectRenderers(RenderSystem& system, Camera& cam, const Frustum& frustum, const Vec3& camPos) {
  opaque.clear();
  transparent.clear();
  for (MeshRenderer* r : system.renderers()) {
    if (!cam.DrawsLayer(r->object().layer())) continue;
    auto mesh = r->sharedMesh();
    auto mat = r->sharedMaterial();
    if (!mesh || !mat) continue;
    const Mat4 model = r->transform().localToWorld();
    // The frustum's planes come from viewProj and so lie in world space; the bounds must be moved
    // there before the test.
    const Bounds wb = mesh->bounds().Transformed(model);
    if (!frustum.Visible(wb)) continue;
    const float d = glm::distance(wb.center(), camPos);
    // The item holds raw pointers while the local handles end with this iteration, so the
    // renderers must keep their mesh and material until the camera's draws are done.
    DrawItem item{mat->id(), mesh->id(), r->receiveShadows, mat.get(), mesh.get(), model, Vec4(1, 1, 1, 0), d};
    (mat->renderQueue >= kTransparentQueue ? transparent : opaque).push_back(item);
  }
  // These are the three fields DrawItems compares, so equal items end up side by side and become
  // one instanced call.
  std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.materialId != b.materialId) return a.materialId < b.materialId;
    if (a.meshId != b.meshId) return a.meshId < b.meshId;
    return a.receive < b.receive;
  });
}

// Runs after the opaque draws, so the depth test spares the sky's shading wherever something
// already covers it.
void GlRenderer::Impl::DrawSky(Camera& cam) {
  if (cam.clearFlags != CameraClearFlags::Skybox || !RenderSettings::skybox) return;
  Material* sky = RenderSettings::skybox.get();
  Program* p = GetProgram(sky->shader, sky, false);
  if (!p) return;
  Use(*p);
  ApplyMaterial(*p, sky, nullptr);
  // Cleared depth is 1, and GL_LESS would reject a sky drawn exactly at the far plane; GL_LEQUAL
  // lets it through. The defaults are put back below for the draws that follow.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  stats->drawCalls++;
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}

void GlRenderer::Impl::DrawTransparent() {
  if (transparent.empty()) return;
  std::sort(transparent.begin(), transparent.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The depth test stays on, so opaque things still hide these, but without depth writes they
  // cannot hide each other.
  glDepthMask(GL_FALSE);
  for (size_t i = 0; i < transparent.size(); ++i) {
    // One at a time, far to near: blending needs the order more than it needs batching.
    const DrawItem one = transparent[i];
    // `opaque` serves here as a one-item list, so its own items must have been drawn by now.
    // CollectRenderers refills it for the next camera.
    opaque.clear();
    opaque.push_back(one);
    DrawItems(opaque, nullptr);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// The order matters: SetupCameraPass fills the matrices and position that the frustum and lights
// need, and CollectEffects must come before BeginScenePass, which picks the target from its
// result.
void GlRenderer::Impl::RenderCamera(RenderSystem& system, Camera& cam) {
  stats->cameras++;
  const CameraView v = ViewOf(cam);
  CollectEffects(cam);
  SetupCameraPass(cam, v.aspect);
  const Vec3 camPos = pass.cameraPos;
  const Frustum frustum = Frustum::From(pass.viewProj);
  Light* sun = system.Sun();
  SetupLights(system, sun, camPos);

  // Trees first: the nearest ones are meshes that also cast shadows.
  const Terrain* treeTerrain = PickCameraTrees(system, cam, camPos);

  if (SetupShadows(cam, sun, v.aspect)) ShadowPass(system, cam);
  else pass.shadowParams = Vec4(0);

  // Follows the shadow pass because it binds the scene's target and sets the draw state again.
  RenderTexture* sceneTarget = BeginScenePass(cam, v);

  CollectRenderers(system, cam, frustum, camPos);
  DrawItems(opaque, nullptr);
  for (Terrain* t : system.terrains())
    if (cam.DrawsLayer(t->object().layer())) DrawTerrain(*t, frustum, false);
  if (!treeMeshes.empty()) {
    DrawItems(treeMeshes, nullptr);
    stats->treeMeshes += static_cast<int>(treeMeshes.size());
  }
  if (treeTerrain) DrawBillboards(*treeTerrain);
  DrawSky(cam);
  DrawTransparent();

  // With effects present, sceneTarget is a temporary that has not reached the final target yet;
  // RunEffects copies it there and releases it.
  if (!effects.empty()) RunEffects(cam, sceneTarget, v.finalTarget, v.vx, v.vy, v.vw, v.vh);
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>(*this)) {}

// Every delete here needs the context still current, so the renderer must go before the window's
// context does.
GlRenderer::~GlRenderer() {
  Impl& d = *impl_;
  for (auto& [id, g] : d.meshes) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
  }
  for (auto& [id, t] : d.textures) glDeleteTextures(1, &t.tex);
  for (auto& [id, t] : d.targets) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  }
  for (auto& [h, bucket] : d.programs)
    for (auto& p : bucket)
      if (p->id) glDeleteProgram(p->id);
  // These names stay 0 when Init returned early or no shadow map was made.
  if (d.instanceVbo) glDeleteBuffers(1, &d.instanceVbo);
  if (d.emptyVao) glDeleteVertexArrays(1, &d.emptyVao);
  if (d.shadowTex) glDeleteTextures(1, &d.shadowTex);
  if (d.shadowFbo) glDeleteFramebuffers(1, &d.shadowFbo);
  // Terrain chunks own meshes, so they are destroyed before the released lists are emptied below.
  d.terrains.clear();
  RenderTexture::ReleaseAllTemporaries();
  // The GL names above are gone with the context's objects; what the lists still hold is stale.
  Mesh::TakeReleased();
  Texture::TakeReleased();
}

bool GlRenderer::Init(std::string& error) {
  Impl& d = *impl_;
  if (GlVersion() < 33) {
    error = "OpenGL 3.3 is needed, this context offers " + std::to_string(GlVersion() / 10) + "." +
            std::to_string(GlVersion() % 10);
    return false;
  }
  glGenBuffers(1, &d.instanceVbo);
  glGenVertexArrays(1, &d.emptyVao);
  d.white = Texture2D::White();
  // Tree mesh colours by texture coordinate: bark on the left half, leaves on the right.
  const uint8_t palette[8] = {92, 64, 38, 255, 41, 92, 31, 255};
  d.treePalette = Texture2D::FromRgba(2, 1, palette, false);
  d.treePalette->filterMode = FilterMode::Point;
  d.treePalette->wrapMode = WrapMode::Clamp;
  d.treeMaterial.SetTexture("_MainTex", std::shared_ptr<Texture>(d.treePalette));
  d.treeMaterial.SetFloat("_Glossiness", 0.05f);
  d.treeFadeMaterial = d.treeMaterial;
  d.treeFadeMaterial.EnableKeyword("CROSS_FADE");
  d.billboardMaterial.SetTexture("_MainTex", std::shared_ptr<Texture>(d.treePalette));
  d.billboardFadeMaterial = d.billboardMaterial;
  d.billboardFadeMaterial.EnableKeyword("CROSS_FADE");
  // The outline of a tree kind whose mesh is missing: a triangle of leaves over a strip of trunk,
  // in metres, coloured from the default palette's bark (u 0.25) and leaves (u 0.75).
  const float crown = 1.5f, trunk = 0.2f, height = kTreeHeight, half = kTreeWidth * 0.5f;
  d.billboardQuad = std::make_unique<Mesh>();
  d.billboardQuad->vertices = {{-half, crown, 0.75f}, {half, crown, 0.75f}, {0, height, 0.75f},
                               {-trunk, 0, 0.25f},   {trunk, 0, 0.25f},    {trunk, crown + 0.1f, 0.25f},
                               {-trunk, crown + 0.1f, 0.25f}};
  d.billboardQuad->uv = {{-1, 1}, {1, 1}, {0, 1}, {-1, 0}, {1, 0}, {1, 0}, {-1, 0}};
  d.billboardQuad->normals.assign(7, Vec3(0, 0, -1));
  d.billboardQuad->indices = {0, 1, 2, 3, 4, 5, 3, 5, 6};
  d.billboardQuad->RecalculateBounds();
  // The core shaders must build here, so a broken install says so at start rather than drawing black.
  for (const char* name : {"Standard", "Terrain", "Sky", "Blit", "ShadowDepth"}) {
    if (!d.GetProgram(name, nullptr, false)) {
      error = std::string("shader ") + name + " does not build (see the log)";
      return false;
    }
  }
  return true;
}

void GlRenderer::RenderFrame(RenderSystem& system, RenderStats& stats) {
  Impl& d = *impl_;
  stats = {};
  d.stats = &stats;
  d.FreeReleased();
  // Game time for surfaces that move on their own (water): it stands still when the game pauses.
  Shader::SetGlobalFloat("_Time", Time::time);
  d.cameras.clear();
  for (Camera* c : system.cameras()) d.cameras.push_back(c);
  std::stable_sort(d.cameras.begin(), d.cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  if (d.cameras.empty()) {
    // Nothing looks at the world: show black rather than whatever the last frame left.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableWidth_, drawableHeight_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (Camera* c : d.cameras) d.RenderCamera(system, *c);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableWidth_, drawableHeight_);
  glBindVertexArray(0);
  glUseProgram(0);
  d.current = nullptr;
  RenderTexture::EndFrameTemporaries();
}

void GlRenderer::Blit(Texture* src, RenderTexture* dst, Material* material) { impl_->BlitInto(src, dst, material); }

bool GlRenderer::ReadBackbuffer(Image& out) {
  const int w = drawableWidth_, h = drawableHeight_;
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Must run before the buffers are swapped, since the back buffer's contents are undefined after
  // that.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // A second buffer is needed because the rows are copied in reverse: with a height of 3, image
  // row 0 comes from GL row 2.
  std::vector<uint8_t> rows(out.rgba.size());
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL reads bottom-up; images are stored top-down. Alpha is forced opaque for viewers.
  for (int y = 0; y < h; ++y)
    std::memcpy(&out.rgba[static_cast<size_t>(y) * w * 4], &rows[static_cast<size_t>(h - 1 - y) * w * 4],
                static_cast<size_t>(w) * 4);
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

// The cache is keyed by address, so an entry must go with its terrain, or a new one at the same
// address would find the old data. Erasing an unknown terrain does nothing.
void GlRenderer::ForgetTerrain(const Terrain* terrain) { impl_->terrains.erase(terrain); }

unsigned GlRenderer::TextureHandle(Texture* texture) { return impl_->Handle(texture); }

}  // namespace engine::render
