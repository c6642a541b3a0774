#include "engine/render/light.h"

namespace engine {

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
}

}  // namespace engine
