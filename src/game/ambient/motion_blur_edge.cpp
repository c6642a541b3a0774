/*
 * Smears the camera picture by feeding each frame into a texture kept from the frame before, more
 * strongly the faster the camera moves along its forward axis. OnCreate caches the transform that
 * OnPhysicsStep needs to measure speed and derive speedFactor. OnRenderImage reads that factor,
 * updates accumTexture through the material and copies the result to dst.
 */
#include "game/ambient/motion_blur_edge.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/render/render_system.h"

VARNOK_COMPONENT(MotionBlurEdge, ImageEffectBase) {
  t.Field("blurAmount", &MotionBlurEdge::blurAmount);
  t.Field("endRadius", &MotionBlurEdge::endRadius);
  t.Field("startRadius", &MotionBlurEdge::startRadius);
  t.Field("minSpeed", &MotionBlurEdge::minSpeed);
  t.Field("maxSpeed", &MotionBlurEdge::maxSpeed);
  t.Field("centerOffsetX", &MotionBlurEdge::centerOffsetX);
  t.Field("centerOffsetY", &MotionBlurEdge::centerOffsetY);
  t.Field("transitionCurve", &MotionBlurEdge::transitionCurve);
  t.Field("debugView", &MotionBlurEdge::debugView);
}

void MotionBlurEdge::OnCreate() {
  myTransform = &transform();
  // Measuring the first step from where the camera stands, not from the origin, keeps a camera
  // placed away from the origin from blurring at full strength on the first frame of a level.
  lastPos = myTransform->position();
}

void MotionBlurEdge::OnPhysicsStep() {
  // maxSpeed is settled first because std::clamp needs its lower bound no higher than its upper.
  maxSpeed = std::max(maxSpeed, 0.0f);
  minSpeed = std::clamp(minSpeed, 0.0f, maxSpeed);
  const engine::Vec3 pos = myTransform->position();
  const float dt = engine::Time::fixedDeltaTime;
  speed = dt > 0 ? std::fabs(glm::dot(myTransform->forward(), pos - lastPos)) / dt : 0.0f;
  lastPos = pos;
  // With the defaults, a speed of 35 gives (35 - 10) / 50 = 0.5; equal limits make a plain step
  // and avoid dividing by zero.
  if (maxSpeed > minSpeed) speedFactor = std::clamp((speed - minSpeed) / (maxSpeed - minSpeed), 0.0f, 1.0f);
  else speedFactor = speed >= maxSpeed ? 1.0f : 0.0f;
}

void MotionBlurEdge::OnDisable() {
  ImageEffectBase::OnDisable();
  accumTexture.reset();
}

void MotionBlurEdge::OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) {
  const int width = src.width();
  const int height = src.height();
  if (!accumTexture || accumTexture->width() != width || accumTexture->height() != height) {
    accumTexture = std::make_unique<engine::RenderTexture>(width, height, 0);
    accumTexture->name = "MotionBlurEdge accumulation";
    // A new texture starts as a copy of the current picture, so there is no undefined content to
    // blend in.
    engine::Graphics::Blit(&src, accumTexture.get());
  }
  engine::Material* m = material();
  if (!m) {
    engine::Graphics::Blit(&src, &dst);
    return;
  }
  // The material outlives the frame, so the opposite keyword has to be cleared when debugView
  // changes.
  if (debugView) {
    m->EnableKeyword("MOTIONBLUREDGE_DEBUG");
    m->DisableKeyword("MOTIONBLUREDGE_NORMAL");
  } else {
    m->EnableKeyword("MOTIONBLUREDGE_NORMAL");
    m->DisableKeyword("MOTIONBLUREDGE_DEBUG");
  }
  endRadius = std::clamp(endRadius, 0.01f, 10.0f);
  startRadius = std::clamp(startRadius, 0.01f, 10.0f);

  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  engine::Shader::SetGlobalVector("_WindowsCorrection", engine::Vec4(w, h, 0, 0));
  m->SetTexture("_MainTex", accumTexture.get());
  m->SetFloat("_AccumOrig", 1 - blurAmount * speedFactor);
  // For a height of 1000 the default radii give a ramp of 150, so z is 1/150 and w is 100/150.
  const float ramp = (endRadius * h - startRadius * h) * 0.5f;
  m->SetVector("_CenterPos", engine::Vec4((centerOffsetX + 0.5f) * w, (centerOffsetY + 0.5f) * h, 1 / ramp,
                                          (startRadius * h * 0.5f) / ramp));
  m->SetFloat("_TransitionCurve", transitionCurve);

  engine::Graphics::Blit(&src, accumTexture.get(), *m);
  engine::Graphics::Blit(accumTexture.get(), &dst);
}
