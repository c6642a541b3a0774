/*
 * Builds an effect's material on first request and draws the camera picture through it with the
 * current tint, brightness and saturation.
 */
#include "game/ambient/image_effect.h"

#include "engine/core/log.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"

VARNOK_COMPONENT(ImageEffectBase, engine::Behaviour) { t.Field("shader", &ImageEffectBase::shader); }

VARNOK_COMPONENT(ColorCorrectionEffect, ImageEffectBase) {
  t.Field("tint", &ColorCorrectionEffect::tint);
  t.Field("brightness", &ColorCorrectionEffect::brightness);
  t.Field("saturation", &ColorCorrectionEffect::saturation);
}

engine::Material* ImageEffectBase::material() {
  if (!material_) {
    if (!engine::Shader::Exists(shader)) {
      if (!warned_) engine::Log::Write("image effect: no shader \"" + shader + "\" for " + object().Path());
      warned_ = true;
      return nullptr;
    }
    // The name is taken up only while no material exists, so a later change waits until OnDisable
    // drops this one.
    material_ = std::make_unique<engine::Material>(shader);
  }
  return material_.get();
}

void ColorCorrectionEffect::OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) {
  engine::Material* m = material();
  if (!m) {
    // A plain copy keeps the picture reaching dst when the shader is missing.
    engine::Graphics::Blit(&src, &dst);
    return;
  }
  m->SetColor("_Tint", tint);
  m->SetFloat("_Brightness", brightness);
  m->SetFloat("_Saturation", saturation);
  engine::Graphics::Blit(&src, &dst, *m);
}
