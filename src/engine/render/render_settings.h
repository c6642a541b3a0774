#pragma once
// Scene-wide drawing settings (ambient light, fog, the sky material, the sun) and the component
// that sets them when its scene loads.
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/reflection.h"
#include "engine/render/material.h"

namespace engine {

class Light;

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

class RenderSettings {
 public:
  static inline Color ambientLight{0.42f, 0.46f, 0.52f, 1};
  static inline float ambientIntensity = 1;
  static inline bool fog = false;
  static inline Color fogColor{0.6f, 0.68f, 0.75f, 1};
  static inline FogMode fogMode = FogMode::ExponentialSquared;
  static inline float fogDensity = 0.01f;
  static inline float fogStartDistance = 0;
  static inline float fogEndDistance = 300;
  // The sky: a material of the "Sky" shader with "_Exposure" and "_Tint" among its parameters.
  // Null leaves cameras that clear to the sky with their background colour.
  static std::shared_ptr<Material> skybox;
  // Null: the brightest live directional light.
  static inline Ref<Light> sun;
  // The moon: once the sun is below the horizon, the scene is lit from the opposite side of the
  // sky in this colour (times intensity). Black: nights are lit by the ambient light alone.
  static inline Color moonColor{0, 0, 0, 1};

  // A new sky material with the sky shader's defaults.
  static std::shared_ptr<Material> DefaultSky();
  static void ResetStatics();
};

// Put one in each scene: when created it sets RenderSettings from its fields, and when its
// scene goes the settings return to their defaults, so one scene's fog never leaks into the next.
class RenderEnvironment : public Component {
 public:
  Color ambientLight{0.42f, 0.46f, 0.52f, 1};
  float ambientIntensity = 1;
  bool fog = false;
  Color fogColor{0.6f, 0.68f, 0.75f, 1};
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = 0.01f;
  float fogStartDistance = 0;
  float fogEndDistance = 300;
  // Material description of the sky (see Material::ReadJson); empty: the default sky. JSON null:
  // no sky.
  Json skybox = Json::object();
  Ref<Light> sun;
  Color moonColor{0, 0, 0, 1};

 protected:
  void Awake() override;
  void Destroyed() override;
};

}  // namespace engine
