#pragma once
// A camera: what part of the world is drawn, from where, into the window or a render texture.
// Several cameras may exist; only active and enabled ones draw, lowest `depth` first.
#include <vector>

#include "engine/core/object.h"

namespace engine {

class RenderTexture;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

struct ViewRay {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};
};

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  float depth = 0;        // drawing order among cameras
  int cullingMask = ~0;   // layers drawn, one bit per layer
  Vec4 rect{0, 0, 1, 1};  // viewport in fractions of the target: x, y, width, height
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height, metres
  // The farthest this camera draws shadows, metres; 0 leaves it to the quality settings. A camera
  // that only ever looks at something close (the garage's truck) spends the shadow map on it.
  float shadowDistance = 0;
  RenderTexture* targetTexture = nullptr;  // null: the window
  // A displacement of the drawn picture only, in the camera's own axes (metres): a shake moves
  // what is seen without moving the transform that aiming, rays and game code read.
  Vec3 viewOffset{0, 0, 0};

  // Size in pixels of what the camera draws into (its rect of the window or of its target).
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  // View space looks down -z (the GL convention); the camera's forward is +z in the world.
  Mat4 worldToCameraMatrix() const;
  // The matrix pictures are drawn with: worldToCameraMatrix moved by `viewOffset`.
  Mat4 drawnWorldToCameraMatrix() const;
  Mat4 projectionMatrix() const { return ProjectionFor(aspect()); }
  Mat4 ProjectionFor(float aspect) const;

  // Screen points are pixels from the bottom left; z is the distance along the camera's forward.
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  ViewRay ScreenPointToRay(const Vec2& screen) const;
  ViewRay ViewportPointToRay(const Vec2& viewport) const;

  bool DrawsLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0; }

  // The enabled camera tagged "MainCamera", else the first live camera; null when none.
  static Camera* main();
  // Live cameras of the current world in drawing order.
  static std::vector<Camera*> allCameras();
};

}  // namespace engine
