#include "game/settings/audio_settings.h"

#include <cfenv>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/reflection.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/ambient/random_music_player.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"

VARNOK_COMPONENT(SteerSensitivitySlider, engine::Behaviour) {
  t.Field("Sensitivity", &SteerSensitivitySlider::Sensitivity);
}
VARNOK_COMPONENT(MusicVolumeSlider, engine::Behaviour) { t.Field("volume", &MusicVolumeSlider::volume); }
VARNOK_COMPONENT(SoundEffectVolumeSlider, engine::Behaviour) { t.Field("volume", &SoundEffectVolumeSlider::volume); }
VARNOK_COMPONENT(CoefText, engine::Behaviour) {
  t.Field("text", &CoefText::text);
  t.Field("coef", &CoefText::coef);
}
// The three labels add no fields of their own; each differs from the base in where Percent takes
// its value.
VARNOK_COMPONENT(SteerSensitivityCoefText, CoefText) {}
VARNOK_COMPONENT(MusicVolumeCoefText, CoefText) {}
VARNOK_COMPONENT(SoundEffectsVolumeCoefText, CoefText) {}
VARNOK_COMPONENT(SoundEffectsVolumeChanger, engine::Behaviour) {
  t.Field("MaxVolume", &SoundEffectsVolumeChanger::MaxVolume);
}
VARNOK_COMPONENT(SoundEffectsVolumeChangerUpdate, engine::Behaviour) {
  t.Field("MaxVolume", &SoundEffectsVolumeChangerUpdate::MaxVolume);
}

namespace audio_settings {

int RoundHalfEven(double value) {
  // nearbyint rounds in the current mode; the default one sends halves to the even neighbour.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(value);
  // The rounding mode belongs to the whole thread, so it is put back for whatever floating-point
  // code runs next.
  std::fesetround(mode);
  return static_cast<int>(r);
}

// Nothing is clamped: a stored 0 shows as -50 and a stored 1 as 150, so the slider's range decides
// what the label can show.
int SensitivityPercent(float s) { return RoundHalfEven((static_cast<double>(s) * 100 - 25) * 2); }
int VolumePercent(float v) { return RoundHalfEven(static_cast<double>(v) * 100); }

}  // namespace audio_settings

// A slider assigned beforehand is kept; otherwise the one on the same object is used. Without a
// stored value the slider stays where it is, and the first tick stores that position unless it is
// 0.
void SteerSensitivitySlider::OnStart() {
  if (!Sensitivity) Sensitivity = GetComponent<engine::ui::Slider>();
  if (Sensitivity && engine::Prefs::HasKey(SaveKeys::kSensitivity))
    Sensitivity->SetValue(engine::Prefs::GetFloat(SaveKeys::kSensitivity, 0));
}

void SteerSensitivitySlider::OnTick() {
  if (!Sensitivity) return;
  const float v = Sensitivity->value;
  if (engine::Prefs::GetFloat(SaveKeys::kSensitivity, 0) == v) return;
  engine::Prefs::SetFloat(SaveKeys::kSensitivity, v);
  engine::Prefs::SaveAtFrameEnd();  // one flush for a frame of dragging, not one per write
  GameSystem::Sensitivity = v;
}

void MusicVolumeSlider::OnStart() {
  if (!volume) volume = GetComponent<engine::ui::Slider>();
  if (volume) volume->SetValue(SaveData::MusicVolume());
}

void MusicVolumeSlider::OnTick() {
  if (!volume) return;
  // Each write through SaveData is a disk transaction: write when the value moved, not every frame.
  if (SaveData::MusicVolume() != volume->value) SaveData::SetMusicVolume(volume->value);
  // Done on every tick, outside the comparison, so a music player that appears while the slider is
  // already at rest still gets the volume.
  if (RandomMusicPlayer::Instance) RandomMusicPlayer::Instance->SetVolume(SaveData::MusicVolume());
}

void SoundEffectVolumeSlider::OnStart() {
  if (!volume) volume = GetComponent<engine::ui::Slider>();
  if (volume) volume->SetValue(SaveData::SoundVolume());
}

void SoundEffectVolumeSlider::OnTick() {
  if (volume && SaveData::SoundVolume() != volume->value) SaveData::SetSoundVolume(volume->value);
}

void CoefText::OnStart() { text = GetComponent<engine::ui::Text>(); }

// The text is rebuilt from the store on each tick, so the label needs no signal from its slider.
void CoefText::OnTick() {
  if (!text) return;
  coef = Percent();
  text->text = std::to_string(coef) + "%";
}

int SteerSensitivityCoefText::Percent() const {
  return audio_settings::SensitivityPercent(engine::Prefs::GetFloat(SaveKeys::kSensitivity, 0));
}
int MusicVolumeCoefText::Percent() const { return audio_settings::VolumePercent(SaveData::MusicVolume()); }
int SoundEffectsVolumeCoefText::Percent() const { return audio_settings::VolumePercent(SaveData::SoundVolume()); }

namespace {

// The one rule for a sound effect's loudness: the player's sound volume, times a further factor,
// times what the source plays at full volume.
float EffectVolume(float maxVolume, float factor = 1) { return SaveData::SoundVolume() * factor * maxVolume; }

// The stored effects factor (1 from the first run on); 1 when none is stored.
float StoredEffectsFactor() {
  return engine::Prefs::HasKey(SaveKeys::kSoundEffectsVolume) ? engine::Prefs::GetFloat(SaveKeys::kSoundEffectsVolume, 1)
                                                               : 1.0f;
}

void SetOwnVolume(const engine::Component& c, float volume) {
  if (auto* source = c.GetComponent<engine::AudioSource>()) source->volume = volume;
}

}  // namespace

void SoundEffectsVolumeChanger::OnCreate() { SetOwnVolume(*this, EffectVolume(MaxVolume)); }

// Every effect follows the player's sound volume; the stored factor scales it further.
void SoundEffectsVolumeChanger::OnStart() { SetOwnVolume(*this, EffectVolume(MaxVolume, StoredEffectsFactor())); }

void SoundEffectsVolumeChangerUpdate::OnStart() {
  if (!engine::Prefs::HasKey(SaveKeys::kSoundEffectsVolume)) SetOwnVolume(*this, MaxVolume);
}

void SoundEffectsVolumeChangerUpdate::OnTick() { SetOwnVolume(*this, EffectVolume(MaxVolume)); }
