/*
 * Runs the settings button and the turning sun, which meet only in the stored day-night flag. The
 * button writes it; the sun component reads it once on creation, so a switch leaves a running
 * cycle alone. Creation finds the sun and sets its base look, then either removes the component or
 * restores the saved angle and starts the cycle. Each physics step then advances the angle,
 * derives one brightness factor from the sun's pitch and feeds light, ambient and sky from it.
 */
#include "game/settings/day_night.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "engine/ui/graphic.h"
#include "game/monetization/analytics_events.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"

VARNOK_COMPONENT(DayNightOnOff, engine::Behaviour) {
  t.Field("ButtonImage", &DayNightOnOff::ButtonImage);
  t.Field("DayNightOn", &DayNightOnOff::DayNightOn);
  t.Field("DayNightOff", &DayNightOnOff::DayNightOff);
  t.Field("OnColor", &DayNightOnOff::OnColor);
  t.Field("OffColor", &DayNightOnOff::OffColor);
  t.Handler("SwitchMode", &DayNightOnOff::SwitchMode);
  t.Handler("On", &DayNightOnOff::On);
  t.Handler("Off", &DayNightOnOff::Off);
}

VARNOK_COMPONENT(DayNightLight, engine::Behaviour) {
  t.Field("MinAmbientLight", &DayNightLight::MinAmbientLight);
  t.Field("sunColor", &DayNightLight::sunColor);
  t.Field("Speed", &DayNightLight::Speed);
  t.Field("StartPosY", &DayNightLight::StartPosY);
  t.Field("StartPosZ", &DayNightLight::StartPosZ);
  t.Field("PosX", &DayNightLight::PosX);
  t.Field("ColorRGB", &DayNightLight::ColorRGB);
  t.Field("Colour", &DayNightLight::Colour);
  t.Field("SunIntensity", &DayNightLight::SunIntensity);
  // InvokeRepeating finds this handler by its string, so both spellings must match.
  t.Handler("Save", &DayNightLight::Save);
}

void DayNightOnOff::Show(bool on) {
  if (!ButtonImage) return;
  const std::string& picture = on ? DayNightOn : DayNightOff;
  // An empty name keeps the current sprite; the tint is set either way.
  if (!picture.empty()) ButtonImage->sprite = picture;
  ButtonImage->color = on ? OnColor : OffColor;
}

void DayNightOnOff::OnStart() { Show(SaveData::IsDayNight()); }

void DayNightOnOff::SwitchMode() {
  if (SaveData::IsDayNight()) Off();
  else On();
}

void DayNightOnOff::On() {
  Show(true);
  SaveData::SetIsDayNight(true);
}

void DayNightOnOff::Off() {
  Show(false);
  SaveData::SetIsDayNight(false);
}

namespace {
engine::Color Scaled(const engine::Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
}  // namespace

float DayNightLight::IntensityForPitch(float p) {
  float b = (p + 270) / 360;
  // Strictly above 1, so pitch 90 keeps b = 1 and full brightness; wrapping it to 0 would give
  // about 0.015.
  if (b > 1) b -= 1;
  float s = (b - 0.5f) * 2;
  // At 0.55 the power is 1, so the curve joins the straight part without a jump; below, it drops
  // fast: 0.3 becomes about 0.04.
  if (s < 0.55f) s = s * std::pow(s + 0.45f, 7.0f);
  return s;
}

void DayNightLight::OnCreate() {
  engine::World& world = object().world();
  engine::Object* sunObject = world.FindWithTag("Sun");
  Sun = sunObject ? &sunObject->transform() : nullptr;
  SunLight = sunObject ? sunObject->GetComponent<engine::Light>() : nullptr;
  // The physics step uses both without a check, so the cycle needs both.
  if (!Sun || !SunLight) {
    engine::Log::Write("DayNight: no light tagged \"Sun\" in the scene; the level keeps its lighting");
    world.Destroy(this);
    return;
  }
  const engine::Vec3 angles = Sun->eulerAngles();
  PosX = angles.x;
  StartPosY = angles.y;
  StartPosZ = angles.z;
  // Set before the option is read, so levels without the cycle get this look too.
  SunLight->shadowBias = 0;
  SunLight->shadowNormalBias = 0.4f;
  SunLight->intensity = 1.4f;
  SunLight->color = sunColor;

  if (!SaveData::IsDayNight()) {
    world.Destroy(this);
    engine::Log::Write("DayNight Delete");
    return;
  }
  AnalyticsEvents::IsDayNight();
  // The undimmed base colour; scaling the light's current colour each step would compound the
  // dimming.
  ColorRGB = SunLight->color;
  // A copy of its own, so the scene's sky material is never changed for whoever else shares it.
  if (engine::RenderSettings::skybox) {
    SkyNew = std::make_shared<engine::Material>(*engine::RenderSettings::skybox);
    engine::RenderSettings::skybox = SkyNew;
  }
  // A saved angle replaces the scene's pitch; the other two angles stay the scene's.
  if (engine::Prefs::HasKey(SaveKeys::kSunPosX)) PosX = engine::Prefs::GetFloat(SaveKeys::kSunPosX, 0);
  InvokeRepeating("Save", 5, 5);
  running_ = true;
}

void DayNightLight::Save() { engine::Prefs::SetFloat(SaveKeys::kSunPosX, PosX); }

void DayNightLight::OnPhysicsStep() {
  if (!running_) return;
  PosX += Speed / 1000;
  // Restarts at 0 and drops the overshoot, which is less than one step: 0.01 degrees at Speed 10.
  if (PosX > 360) PosX = 0;
  Sun->SetEulerAngles(engine::Vec3(PosX, StartPosY, StartPosZ));
  const float p = Sun->eulerAngles().x;
  SunIntensity = IntensityForPitch(p);
  SunLight->intensity = SunIntensity * 1.4f;
  // Between pitch 0 and 90 this turns true below 18 degrees, where the factor is 0.6.
  GameSystem::LigtingOn = SunIntensity < 0.6f;
  // The floor applies to ambient light alone. MinAmbientLight must not exceed 2, since std::clamp
  // needs ordered bounds.
  engine::RenderSettings::ambientLight = Scaled(ColorRGB, std::clamp(SunIntensity, MinAmbientLight, 2.0f));
  // Colour and intensity both carry the factor, so at 0.6 the colour is scaled by 0.6 and the
  // intensity is 0.84.
  Colour = Scaled(ColorRGB, SunIntensity);
  SunLight->color = Colour;
  // Null when the scene had no skybox to copy.
  if (SkyNew) {
    SkyNew->SetFloat("_Exposure", SunIntensity);
    SkyNew->SetColor("_Tint", Colour);
  }
}
