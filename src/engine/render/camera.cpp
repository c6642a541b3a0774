/*
 * Turns a camera's transform and lens settings into view and projection matrices, and maps points
 * and rays between world, viewport and screen. Matrices are computed from the current fields on
 * every call, so nothing needs refreshing after a change. The screen functions wrap the viewport
 * ones, adding or removing the place of `rect` in the target. They use the view without
 * `viewOffset`, and the static lookups ask the current world's RenderSystem.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"

namespace engine {

int Camera::pixelWidth() const {
  const int w = targetTexture ? targetTexture->width() : Screen::width;
  // A width of 1280 with rect.z 0.5 gives 640. The floor of 1 keeps aspect() from dividing by
  // zero.
  return std::max(1, static_cast<int>(std::lround(w * rect.z)));
}
int Camera::pixelHeight() const {
  const int h = targetTexture ? targetTexture->height() : Screen::height;
  return std::max(1, static_cast<int>(std::lround(h * rect.w)));
}
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Mat4 Camera::worldToCameraMatrix() const {
  const Transform& t = const_cast<Camera*>(this)->transform();
  // Scale is ignored: a camera under a scaled parent must not stretch the picture.
  const Mat4 cameraToWorld = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
  const Mat4 flipZ = glm::scale(Mat4(1), Vec3(1, 1, -1));
  // A point 5 m ahead of the camera has z 5 after the inverse and -5 after the flip.
  return flipZ * glm::inverse(cameraToWorld);
}

Mat4 Camera::drawnWorldToCameraMatrix() const {
  const Mat4 view = worldToCameraMatrix();
  if (viewOffset == Vec3(0, 0, 0)) return view;
  // View space looks down -z while the camera's own forward is +z.
  return glm::translate(Mat4(1), -Vec3(viewOffset.x, viewOffset.y, -viewOffset.z)) * view;
}

Mat4 Camera::ProjectionFor(float a) const {
  // Near stays above zero and far beyond near, or the projection would divide by zero. Both set to
  // 0 become 0.0001 and 0.0011.
  const float n = std::max(1e-4f, nearClipPlane);
  const float f = std::max(n + 1e-3f, farClipPlane);
  if (orthographic)
    return glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, n, f);
  const float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
  return glm::perspective(fov * math::kDeg2Rad, a, n, f);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Vec4 view = worldToCameraMatrix() * Vec4(world, 1);
  const Vec4 clip = projectionMatrix() * view;
  // Under perspective, w is 0 in the plane of the camera. Points behind it still give coordinates,
  // so callers tell them by a negative z.
  const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -view.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  const Vec3 v = WorldToViewportPoint(world);
  const int fullW = targetTexture ? targetTexture->width() : Screen::width;
  const int fullH = targetTexture ? targetTexture->height() : Screen::height;
  // With rect.x and rect.z 0.5 on a 1280 wide target, viewport x 0.5 lands at 640 + 320 = 960.
  return {rect.x * fullW + v.x * pixelWidth(), rect.y * fullH + v.y * pixelHeight(), v.z};
}

ViewRay Camera::ViewportPointToRay(const Vec2& vp) const {
  const Mat4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
  const Vec2 ndc = vp * 2.0f - Vec2(1);
  // Clip depths -1 and 1 are the near and far planes, so the ray starts on the near plane, not at
  // the camera's position. This serves orthographic cameras too.
  Vec4 nearP = inv * Vec4(ndc, -1, 1);
  Vec4 farP = inv * Vec4(ndc, 1, 1);
  nearP /= nearP.w;
  farP /= farP.w;
  return {Vec3(nearP), glm::normalize(Vec3(farP - nearP))};
}

ViewRay Camera::ScreenPointToRay(const Vec2& screen) const {
  const int fullW = targetTexture ? targetTexture->width() : Screen::width;
  const int fullH = targetTexture ? targetTexture->height() : Screen::height;
  return ViewportPointToRay({(screen.x - rect.x * fullW) / pixelWidth(), (screen.y - rect.y * fullH) / pixelHeight()});
}

Camera* Camera::main() {
  RenderSystem* rs = RenderSystem::Of(World::Current());
  if (!rs) return nullptr;
  for (Camera* c : rs->cameras())
    if (c->object().CompareTag("MainCamera")) return c;
  // The fallback takes the list's own order, not `depth`.
  return rs->cameras().empty() ? nullptr : rs->cameras().front();
}

std::vector<Camera*> Camera::allCameras() {
  RenderSystem* rs = RenderSystem::Of(World::Current());
  return rs ? rs->SortedCameras() : std::vector<Camera*>{};
}

VARNOK_COMPONENT(Camera, engine::Component) {
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane);
  t.Field("clearFlags", &Camera::clearFlags);
  t.Field("backgroundColor", &Camera::backgroundColor);
  t.Field("depth", &Camera::depth);
  t.Field("cullingMask", &Camera::cullingMask);
  t.Field("rect", &Camera::rect);
  t.Field("orthographic", &Camera::orthographic);
  t.Field("orthographicSize", &Camera::orthographicSize);
  t.Field("shadowDistance", &Camera::shadowDistance);
}

}  // namespace engine
