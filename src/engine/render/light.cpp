/*
 * Works out the sun's shadow kind from the light and the quality settings together, takes a
 * light's direction from its transform, and lists the light's fields under text names for
 * reflection.
 */
#include "engine/render/light.h"

#include "engine/render/quality_settings.h"

namespace engine {

ShadowMode SunShadowMode(const Light* sun) {
  if (!sun || sun->intensity <= 0 || sun->shadows == LightShadows::None) return ShadowMode::Off;
  if (QualitySettings::shadows == ShadowQuality::Disable || QualitySettings::shadowDistance <= 0)
    return ShadowMode::Off;
  // Soft needs both sides: a Soft light under a setting that is neither All nor Disable drops to
  // Hard.
  return sun->shadows == LightShadows::Soft && QualitySettings::shadows == ShadowQuality::All ? ShadowMode::Soft
                                                                                              : ShadowMode::Hard;
}

// The cast lets this const method call transform() on a non-const Light.
Vec3 Light::direction() const { return const_cast<Light*>(this)->transform().forward(); }

VARNOK_COMPONENT(Light, engine::Component) {
  t.Field("type", &Light::type);
  t.Field("color", &Light::color);
  t.Field("intensity", &Light::intensity);
  t.Field("range", &Light::range);
  t.Field("spotAngle", &Light::spotAngle);
  t.Field("shadows", &Light::shadows);
  t.Field("shadowStrength", &Light::shadowStrength);
  t.Field("shadowBias", &Light::shadowBias);
  t.Field("shadowNormalBias", &Light::shadowNormalBias);
  t.Field("shadowCustomResolution", &Light::shadowCustomResolution);
}

}  // namespace engine
