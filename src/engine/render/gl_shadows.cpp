// The sun's shadow map: fitted around the view, drawn from the casters before the camera's pass.
#include "engine/render/gl_api.h"

#include "engine/render/gl_renderer_internal.h"

namespace engine::render {

void GlRenderer::Impl::EnsureShadowMap(int size) {
  if (shadowTex && shadowSize == size) return;
  if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
  if (shadowTex) glDeleteTextures(1, &shadowTex);
  glGenTextures(1, &shadowTex);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
  GlDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  shadowSize = size;
}

// Fits the shadow map around the part of the view within the shadow distance.
bool GlRenderer::Impl::SetupShadows(Camera& cam, Light* sun, float aspect) {
  shadowsOn = false;
  float dist = std::min(QualitySettings::shadowDistance, cam.farClipPlane);
  if (cam.shadowDistance > 0) dist = std::min(dist, cam.shadowDistance);
  const ShadowMode mode = SunShadowMode(sun);
  if (mode == ShadowMode::Off || dist <= 0) return false;
  // A sun below the horizon lights nothing from above; the moon that stands in throws no shadow.
  if (glm::normalize(sun->direction()).y > 0) return false;
  softShadows = mode == ShadowMode::Soft;
  const int size = sun->shadowCustomResolution > 0 ? std::clamp(sun->shadowCustomResolution, 256, 4096)
                                                   : QualitySettings::ShadowMapSize(QualitySettings::shadowResolution);
  // The view slice from the near plane to the shadow distance, wrapped in a sphere so the map
  // does not swim as the camera turns.
  const Mat4 view = cam.worldToCameraMatrix();
  Mat4 proj;
  const float n = std::max(0.01f, cam.nearClipPlane);
  const float f = std::max(n + 0.1f, dist);
  if (cam.orthographic)
    proj = glm::ortho(-cam.orthographicSize * aspect, cam.orthographicSize * aspect, -cam.orthographicSize,
                      cam.orthographicSize, n, f);
  else proj = glm::perspective(std::clamp(cam.fieldOfView, 0.01f, 179.0f) * math::kDeg2Rad, aspect, n, f);
  const Mat4 inv = glm::inverse(proj * view);
  Vec3 corners[8];
  Vec3 centre(0);
  for (int i = 0; i < 8; ++i) {
    Vec4 c = inv * Vec4((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1, 1);
    corners[i] = Vec3(c) / c.w;
    centre += corners[i];
  }
  centre /= 8.0f;
  float radius = 0;
  for (const Vec3& c : corners) radius = std::max(radius, glm::distance(c, centre));
  radius = std::ceil(radius);
  const Vec3 dir = glm::normalize(sun->direction());
  const Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const Mat4 lightView = glm::lookAt(Vec3(0), dir, up);
  Vec3 c = Vec3(lightView * Vec4(centre, 1));
  const float texel = 2 * radius / size;
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  constexpr float kCasterReach = 200;  // casters this far towards the sun still throw shadows
  const Mat4 lightProj =
      glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, -c.z - radius - kCasterReach, -c.z + radius);
  pass.lightViewProj = lightProj * lightView;
  const Mat4 bias = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
  pass.shadowMatrix = bias * pass.lightViewProj;
  pass.shadowParams =
      Vec4(texel, std::clamp(sun->shadowStrength, 0.0f, 1.0f), std::max(0.0f, sun->shadowNormalBias) * texel,
           std::max(0.0f, sun->shadowBias) * texel * 2 + 0.002f * radius);
  pass.shadowRange = Vec2(dist, 1.0f / size);
  EnsureShadowMap(size);
  shadowsOn = true;
  return true;
}

void GlRenderer::Impl::ShadowPass(RenderSystem& system, Camera& cam) {
  const Frustum lf = Frustum::From(pass.lightViewProj);
  casters.clear();
  for (MeshRenderer* r : system.renderers()) {
    if (!r->castShadows || !cam.DrawsLayer(r->object().layer())) continue;
    auto mesh = r->sharedMesh();
    auto mat = r->sharedMaterial();
    if (!mesh || !mat || mat->renderQueue >= kTransparentQueue) continue;
    const Mat4 model = r->transform().localToWorld();
    if (!lf.Visible(mesh->bounds().Transformed(model))) continue;
    casters.push_back({0, mesh->id(), false, mat.get(), mesh.get(), model, Vec4(1), 0});
  }
  std::sort(casters.begin(), casters.end(), [](const DrawItem& a, const DrawItem& b) { return a.meshId < b.meshId; });
  stats->shadowCasters += static_cast<int>(casters.size() + treeMeshes.size());
  pass.stamp++;
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  // State left by whatever drew last (the interface, an effect) must not decide what casts.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glDisable(GL_CULL_FACE);  // thin shapes (sheet metal, leaves) must cast from either side
  if (Program* p = GetProgram("ShadowDepth", nullptr, false)) {
    DrawItems(casters, p);
    if (!treeMeshes.empty()) DrawItems(treeMeshes, p);
  }
  for (Terrain* t : system.terrains())
    if (t->castShadows && cam.DrawsLayer(t->object().layer())) DrawTerrain(*t, lf, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  // Filtered compares even for hard shadows: one lookup weighs the four nearest texels, so an edge
  // ramps over a texel instead of stepping in texel-sized stairs.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace engine::render
