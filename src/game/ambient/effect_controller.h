#pragma once
// Keeps the camera's image effects on only at the higher quality presets, where the device can
// afford them.
#include "engine/core/behaviour.h"

class ColorCorrectionEffect;
class MotionBlurEdge;

class EffectController : public engine::Behaviour {
 public:
  // Any of the four may be missing. A scene reference names an object and takes its first
  // component of the field's type, so the two effects without a type of their own here are best
  // kept on objects holding no other behaviour.
  engine::Ref<engine::Behaviour> generate2dReflection;
  engine::Ref<engine::Behaviour> glowEffect;
  engine::Ref<MotionBlurEdge> motionBlur;
  engine::Ref<ColorCorrectionEffect> colorCorrection;

  void OnTick() override;
};
