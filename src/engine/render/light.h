#pragma once
// Lights. The brightest directional light (or RenderSettings::sun) is the sun: it lights every
// surface and casts the shadow map; a few point and spot lights add local light (headlamps).
#include "engine/core/object.h"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color{1, 0.956f, 0.839f, 1};
  float intensity = 1;
  float range = 10;      // point and spot, metres
  float spotAngle = 30;  // spot, full cone angle in degrees
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1;
  float shadowBias = 0.05f;       // depth offset in shadow-map texels' worth of depth
  float shadowNormalBias = 0.4f;  // offset along the surface normal, in shadow-map texels
  // The sun's shadow map size in texels for this light (256 to 4096); 0 takes the quality
  // settings' size. A small scene can afford a finer map than a whole level.
  int shadowCustomResolution = 0;

  // Direction the light travels (the object's forward).
  Vec3 direction() const;
};

enum class ShadowMode { Off, Hard, Soft };
// The shadows the sun casts under the quality settings: none without a lit sun, with shadows
// off on the light or in the settings, or at no shadow distance; soft only when both allow it.
ShadowMode SunShadowMode(const Light* sun);

}  // namespace engine
