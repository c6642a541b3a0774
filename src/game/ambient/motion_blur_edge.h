#pragma once
// Edge blur of the driving camera: the faster the camera moves forward, the more the sides of the
// picture smear, while the middle of the view stays sharp.
#include <memory>

#include "engine/core/math.h"
#include "engine/render/texture.h"
#include "game/ambient/image_effect.h"

class MotionBlurEdge : public ImageEffectBase {
 public:
  MotionBlurEdge() { shader = "MotionBlurEdge"; }

  float blurAmount = 0.8f;
  float endRadius = 0.5f;  // fractions of the screen height
  float startRadius = 0.2f;
  float minSpeed = 10;  // units per second
  float maxSpeed = 60;
  float centerOffsetX = 0;  // screen fractions
  float centerOffsetY = 0;
  float transitionCurve = 1;
  bool debugView = false;

  float speedFactor = 0;
  float speed = 0;
  engine::Vec3 lastPos{0, 0, 0};
  engine::Ref<engine::Transform> myTransform;
  std::unique_ptr<engine::RenderTexture> accumTexture;

  void OnCreate() override;
  void OnPhysicsStep() override;
  void OnDisable() override;
  void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) override;
};
