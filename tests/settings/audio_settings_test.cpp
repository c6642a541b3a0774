// The three sliders of the settings screen with their percentages, and the sound-effect volume
// reaching the sources of a level: the truck's engine and the sources with volume components.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/slider.h"
#include "engine/vehicle/vehicle_sound.h"
#include "game/ambient/random_music_player.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"
#include "game/settings/audio_settings.h"
#include "game/vehicle/control_schemes.h"
#include "options_fixture.h"

namespace {

using engine::Prefs;
using engine::ui::Slider;

// Values are stored first, then the screen is loaded and given frames, and the labels are read
// back by path. A test that looks at the sensitivity row has to call SteerByTheWheel before
// LoadOptions.
class AudioSettings : public settingstest::OptionsScreen {
 protected:
  // The sensitivity row shows only for the schemes that steer by it.
  void SteerByTheWheel() { Prefs::SetInt(SaveKeys::kControlType, ControlScheme::kWheel); }
};

// A value exactly between two whole numbers goes to the even one: 12.5 gives 12 while 13.5 gives
// 14. Adding a half and cutting off would give 13 for the first. The negative half ends at 0.
TEST_F(AudioSettings, PercentagesRoundHalvesToEven) {
  struct Case {
    double value;
    int want;
  };
  for (const Case& c : {Case{12.5, 12}, Case{13.5, 14}, Case{0.5, 0}, Case{1.5, 2}, Case{99.49, 99}, Case{-0.5, 0}})
    EXPECT_EQ(audio_settings::RoundHalfEven(c.value), c.want) << c.value;
}

// Music and sound show the stored volume times 100, so 0.125 becomes 12.5 and then "12%", and
// 0.875 becomes 87.5 and then "88%". Sensitivity maps its range of 0.25 to 0.75 onto 0 to 100
// percent, which is why 0.5 reads "50%" and 0.25 reads "0%".
TEST_F(AudioSettings, EachSliderShowsItsPercentage) {
  struct Case {
    float sensitivity, music, sound;
    const char *wantSensitivity, *wantMusic, *wantSound;
  };
  for (const Case& c : {Case{0.5f, 0.125f, 0.135f, "50%", "12%", "14%"}, Case{0.25f, 1, 0, "0%", "100%", "0%"},
                        Case{0.75f, 0.5f, 0.875f, "100%", "50%", "88%"}}) {
    SCOPED_TRACE(c.wantSensitivity);
    SteerByTheWheel();
    Prefs::SetFloat(SaveKeys::kSensitivity, c.sensitivity);
    SaveData::SetMusicVolume(c.music);
    SaveData::SetSoundVolume(c.sound);
    LoadOptions();
    Frame(2);
    EXPECT_EQ(Shown("Canvas/Control/Sensitivity/Percent"), c.wantSensitivity);
    EXPECT_EQ(Shown("Canvas/Audio/Music/Percent"), c.wantMusic);
    EXPECT_EQ(Shown("Canvas/Audio/Sound/Percent"), c.wantSound);
    EXPECT_FLOAT_EQ(Get<Slider>("Canvas/Audio/Music/Slider").value, c.music) << "the slider starts at the stored value";
  }
}

// A sensitivity of -1 lies outside the slider's range, so any write by the screen while it loads
// or idles would show.
TEST_F(AudioSettings, TheSensitivitySliderWritesOnlyWhenMoved) {
  SteerByTheWheel();
  Prefs::SetFloat(SaveKeys::kSensitivity, 0.5f);
  GameSystem::Sensitivity = -1;
  LoadOptions();
  Frame(3);
  EXPECT_EQ(GameSystem::Sensitivity, -1) << "left untouched it writes nothing";
  Get<Slider>("Canvas/Control/Sensitivity/Slider").SetValue(0.7f);
  Frame();
  EXPECT_FLOAT_EQ(Prefs::GetFloat(SaveKeys::kSensitivity), 0.7f);
  EXPECT_FLOAT_EQ(GameSystem::Sensitivity, 0.7f);
  // On the range from 0.25 to 0.75, 0.7 is (0.7 - 0.25) / 0.5 = 0.9 of the way.
  EXPECT_EQ(Shown("Canvas/Control/Sensitivity/Percent"), "90%");
}

// One move of the slider has to arrive in two places: the stored music volume and the volume held
// by the running player. The player must exist before the slider moves, as the test watches the
// live object.
TEST_F(AudioSettings, TheMusicSliderSetsTheMusicPlayersVolume) {
  LoadOptions();
  world().InstantiatePrefab("RandomMusicPlayer");  // the run-long player the entry scene places
  ASSERT_NE(RandomMusicPlayer::Instance, nullptr);
  Frame();
  Get<Slider>("Canvas/Audio/Music/Slider").SetValue(0.3f);
  Frame();
  EXPECT_FLOAT_EQ(SaveData::MusicVolume(), 0.3f);
  EXPECT_FLOAT_EQ(RandomMusicPlayer::Instance->m_volume, 0.3f);
  Get<Slider>("Canvas/Audio/Music/Slider").SetValue(0);
  Frame(2);
  EXPECT_EQ(RandomMusicPlayer::Instance->m_volume, 0);
  EXPECT_FALSE(RandomMusicPlayer::Instance->_AudioSource->isPlaying()) << "no volume pauses the music";
}

// Sets the slider on the settings screen, then loads a driving level and listens there, so the
// volume has to travel through the store from one scene to the next. The checks inside are EXPECT
// because gtest's ASSERT cannot be used in a function that returns a value.
TEST_F(AudioSettings, TheSoundSliderReachesTheTrucksEngineSound) {
  auto engineVolume = [&](float slider) {
    LoadOptions();
    Frame();
    Get<Slider>("Canvas/Audio/Sound/Slider").SetValue(slider);
    Frame();
    EXPECT_FLOAT_EQ(SaveData::SoundVolume(), slider);
    EXPECT_TRUE(world().LoadSceneNow("DrivingRange"));
    world().RunSeconds(1);
    auto* sound = world().FindObjectOfType<engine::vehicle::VehicleSound>();
    EXPECT_NE(sound, nullptr);
    // Without a source the result is -1, which the check on `full` below rejects before it is used
    // as a divisor.
    return sound && sound->engineNoThrottleSource() ? sound->engineNoThrottleSource()->volume : -1.0f;
  };
  const float full = engineVolume(1);
  // The half volume must be the later call: the horn checked below belongs to the level this call
  // leaves loaded, with 0.5 stored.
  const float half = engineVolume(0.5f);
  ASSERT_GT(full, 0);
  // Comparing the two runs as a ratio keeps the test independent of the engine sound's own
  // loudness.
  EXPECT_NEAR(half / full, 0.5f, 1e-3);
  // The horn of the same truck follows it too.
  engine::Object* horn = world().Find("Truck/Horn");
  ASSERT_NE(horn, nullptr);
  const float maxVolume = horn->GetComponent<SoundEffectsVolumeChanger>()->MaxVolume;
  EXPECT_NEAR(horn->GetComponent<engine::AudioSource>()->volume, 0.5f * maxVolume, 1e-4);
}

// Each source plays at its MaxVolume times the sound volume: 0.8 * 0.4 = 0.32 for the first. The
// cases with and without the factor expect the same result, so an absent key has to act like a
// stored 1.
TEST_F(AudioSettings, EveryEffectSourceFollowsTheSoundVolume) {
  struct Case {
    float sound;
    bool factorStored;
  };
  for (const Case& c : {Case{1, true}, Case{0.4f, true}, Case{0.4f, false}, Case{0, true}}) {
    SCOPED_TRACE(testing::Message() << c.sound << (c.factorStored ? " with" : " without") << " the factor");
    SaveData::SetSoundVolume(c.sound);
    if (c.factorStored) Prefs::SetFloat(SaveKeys::kSoundEffectsVolume, 1);
    else Prefs::DeleteKey(SaveKeys::kSoundEffectsVolume);
    LoadScene("Horns", R"({"objects": [
      {"name": "Once", "components": [{"type": "AudioSource"}, {"type": "SoundEffectsVolumeChanger", "MaxVolume": 0.8}]},
      {"name": "Ticks", "components": [{"type": "AudioSource"}, {"type": "SoundEffectsVolumeChangerUpdate", "MaxVolume": 0.5}]}]})");
    Frame();
    EXPECT_FLOAT_EQ(Get<engine::AudioSource>("Once").volume, 0.8f * c.sound);
    EXPECT_FLOAT_EQ(Get<engine::AudioSource>("Ticks").volume, 0.5f * c.sound);
    // Changing the volume in the running scene separates the two components: "Ticks" drops to 0.5
    // * 0.25 = 0.125, while "Once" keeps the value from its start.
    SaveData::SetSoundVolume(0.25f);
    Frame();
    EXPECT_FLOAT_EQ(Get<engine::AudioSource>("Ticks").volume, 0.125f) << "follows on the next frame tick";
    EXPECT_FLOAT_EQ(Get<engine::AudioSource>("Once").volume, 0.8f * c.sound) << "set once per scene";
  }
}

}  // namespace
