#pragma once
// The settings screen's three sliders (steering sensitivity, music and sound-effect volume) with
// their percentage labels, and the volume components that scale sound sources by the player's
// sound-effect volume.
#include "engine/core/behaviour.h"

namespace engine {
class AudioSource;
}
namespace engine::ui {
class Slider;
class Text;
}  // namespace engine::ui

namespace audio_settings {
// Nearest whole number, halves to the even neighbour (12.5 gives 12, 13.5 gives 14).
int RoundHalfEven(double value);
// (stored sensitivity × 100 − 25) × 2, rounded: 0.25 shows 0, 0.5 shows 50, 0.75 shows 100.
int SensitivityPercent(float sensitivity);
int VolumePercent(float volume);
}  // namespace audio_settings

class SteerSensitivitySlider : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Slider> Sensitivity;
  void OnStart() override;
  void OnTick() override;  // writes only a changed value, to the store and to GameSystem
};

class MusicVolumeSlider : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Slider> volume;
  void OnStart() override;
  void OnTick() override;  // the stored music volume, and the music player's
};

class SoundEffectVolumeSlider : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Slider> volume;
  void OnStart() override;
  void OnTick() override;
};

// Percentage labels beside the sliders: the value followed by "%".
class CoefText : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> text;
  int coef = 0;  // the last shown percentage
  void OnStart() override;
  void OnTick() override;

 protected:
  virtual int Percent() const = 0;
};

class SteerSensitivityCoefText : public CoefText {
 protected:
  int Percent() const override;
};

class MusicVolumeCoefText : public CoefText {
 protected:
  int Percent() const override;
};

class SoundEffectsVolumeCoefText : public CoefText {
 protected:
  int Percent() const override;
};

// Sets its source to the player's sound-effect volume times `MaxVolume` once, when the scene
// comes in: a change of the slider is heard from the next scene on.
class SoundEffectsVolumeChanger : public engine::Behaviour {
 public:
  float MaxVolume = 1;
  void OnCreate() override;
  void OnStart() override;
};

// Follows the sound-effect slider on every frame tick.
class SoundEffectsVolumeChangerUpdate : public engine::Behaviour {
 public:
  float MaxVolume = 1;
  void OnStart() override;
  void OnTick() override;
};
