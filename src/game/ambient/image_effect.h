#pragma once
// Base of the camera's image effects: a material made on first use from the effect's shader, and
// given back whenever the effect is switched off so that an unused effect holds nothing.
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/render/material.h"

class ImageEffectBase : public engine::Behaviour {
 public:
  std::string shader;  // name under assets/shaders

  bool HasRenderImage() const override { return true; }
  void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) override = 0;
  void OnDisable() override { material_.reset(); }

  // Null (with one log line) when the shader does not exist.
  engine::Material* material();

 private:
  std::unique_ptr<engine::Material> material_;
  bool warned_ = false;
};

// Tint, brightness and saturation of the whole picture.
class ColorCorrectionEffect : public ImageEffectBase {
 public:
  ColorCorrectionEffect() { shader = "ColorAdjust"; }
  engine::Color tint{1, 1, 1, 1};
  float brightness = 1;
  float saturation = 1;

  void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) override;
};
