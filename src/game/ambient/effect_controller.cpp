/*
 * Switches up to four effects on or off together at each tick, so a quality change takes hold at
 * the next one and an enabled state set elsewhere is overwritten.
 */
#include "game/ambient/effect_controller.h"

#include "engine/render/quality_settings.h"
#include "game/ambient/image_effect.h"
#include "game/ambient/motion_blur_edge.h"

VARNOK_COMPONENT(EffectController, engine::Behaviour) {
  t.Field("generate2dReflection", &EffectController::generate2dReflection);
  t.Field("glowEffect", &EffectController::glowEffect);
  t.Field("motionBlur", &EffectController::motionBlur);
  t.Field("colorCorrection", &EffectController::colorCorrection);
}

void EffectController::OnTick() {
  // Level 3 is the lowest that keeps them on.
  const bool on = engine::QualitySettings::GetQualityLevel() > 2;
  engine::Behaviour* effects[] = {generate2dReflection, glowEffect, motionBlur, colorCorrection};
  for (engine::Behaviour* e : effects)
    if (e) e->SetEnabled(on);
}
