/*
 * Applies a scene's drawing settings to values the whole process shares. Awake copies the
 * component's fields over the RenderSettings statics and builds the sky material from its JSON;
 * Destroyed hands them back to the defaults through ResetStatics. Since there is a single set of
 * statics, the environment that woke last decides what they hold.
 */
#include "engine/render/render_settings.h"

#include "engine/core/log.h"
#include "engine/render/light.h"

namespace engine {

// Makes a separate material per call, so a scene that changes its own sky leaves the shared
// defaults alone.
std::shared_ptr<Material> RenderSettings::DefaultSky() {
  auto sky = std::make_shared<Material>("Sky");
  sky->SetFloat("_Exposure", 1.0f);
  sky->SetColor("_Tint", Color{1, 1, 1, 1});
  sky->SetColor("_SkyTop", Color{0.22f, 0.45f, 0.82f, 1});
  sky->SetColor("_SkyHorizon", Color{0.70f, 0.82f, 0.93f, 1});
  sky->SetColor("_GroundColor", Color{0.36f, 0.34f, 0.30f, 1});
  sky->SetFloat("_SunSize", 0.04f);
  return sky;
}

std::shared_ptr<Material> RenderSettings::skybox = RenderSettings::DefaultSky();

// These values repeat the header's initialisers; a changed default belongs in both places, or the
// first scene would differ from later ones.
void RenderSettings::ResetStatics() {
  ambientLight = {0.42f, 0.46f, 0.52f, 1};
  ambientIntensity = 1;
  fog = false;
  fogColor = {0.6f, 0.68f, 0.75f, 1};
  fogMode = FogMode::ExponentialSquared;
  fogDensity = 0.01f;
  fogStartDistance = 0;
  fogEndDistance = 300;
  skybox = DefaultSky();
  sun = nullptr;
  moonColor = {0, 0, 0, 1};
}

VARNOK_STATICS(RenderSettings) {
  s.Field("ambientLight", &RenderSettings::ambientLight);
  s.Field("ambientIntensity", &RenderSettings::ambientIntensity);
  s.Field("fog", &RenderSettings::fog);
  s.Field("fogColor", &RenderSettings::fogColor);
  s.Field("fogDensity", &RenderSettings::fogDensity);
  s.Field("fogStartDistance", &RenderSettings::fogStartDistance);
  s.Field("fogEndDistance", &RenderSettings::fogEndDistance);
  s.Field("moonColor", &RenderSettings::moonColor);
  // The reset also restores fogMode, skybox and sun, which have no entry above.
  s.Reset(&RenderSettings::ResetStatics);
}

void RenderEnvironment::Awake() {
  RenderSettings::ambientLight = ambientLight;
  RenderSettings::ambientIntensity = ambientIntensity;
  RenderSettings::fog = fog;
  RenderSettings::fogColor = fogColor;
  RenderSettings::fogMode = fogMode;
  RenderSettings::fogDensity = fogDensity;
  RenderSettings::fogStartDistance = fogStartDistance;
  RenderSettings::fogEndDistance = fogEndDistance;
  RenderSettings::sun = sun;
  RenderSettings::moonColor = moonColor;
  // Only JSON null removes the sky; the field's default, an empty object, takes the other branch
  // and ends as the default sky.
  if (skybox.is_null()) {
    RenderSettings::skybox.reset();
  } else {
    auto sky = RenderSettings::DefaultSky();
    std::string error;
    if (!sky->ReadJson(skybox, error))
      Log::Write("RenderEnvironment on " + object().Path() + ": bad sky material (" + error +
                 "); using the default sky");
    RenderSettings::skybox = sky;
  }
}

// Returns to the fixed defaults, not to whatever was set before Awake.
void RenderEnvironment::Destroyed() { RenderSettings::ResetStatics(); }

VARNOK_COMPONENT(RenderEnvironment, engine::Component) {
  t.Field("ambientLight", &RenderEnvironment::ambientLight);
  t.Field("ambientIntensity", &RenderEnvironment::ambientIntensity);
  t.Field("fog", &RenderEnvironment::fog);
  t.Field("fogColor", &RenderEnvironment::fogColor);
  t.Field("fogMode", &RenderEnvironment::fogMode);
  t.Field("fogDensity", &RenderEnvironment::fogDensity);
  t.Field("fogStartDistance", &RenderEnvironment::fogStartDistance);
  t.Field("fogEndDistance", &RenderEnvironment::fogEndDistance);
  t.Field("skybox", &RenderEnvironment::skybox);
  t.Field("sun", &RenderEnvironment::sun);
  t.Field("moonColor", &RenderEnvironment::moonColor);
}

}  // namespace engine
