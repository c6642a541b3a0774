// The day-and-night cycle on the virtual clock: the settings button, the sun turning with its
// light, ambient and sky, the angle saved every five seconds and carried into the next level,
// and the level left as built when the option is off.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "engine/ui/graphic.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"
#include "game/settings/day_night.h"
#include "options_fixture.h"

namespace {

using engine::Prefs;

// The sun is built with intensity 0.7 and a grey colour, while the cycle has its own sunColor. The
// tests expect 1.4 and that sunColor, so a value left untouched cannot pass for one the component
// wrote. The pitch of 30 is where the sun starts when no angle is stored.
constexpr const char* kLevel = R"({"objects": [
  {"name": "Environment", "components": [{"type": "RenderEnvironment", "sun": "Sun",
    "skybox": {"shader": "Sky", "floats": {"_Exposure": 1.0}, "colors": {"_Tint": [1, 1, 1]}}}]},
  {"name": "Sun", "tag": "Sun", "rotation": [30, -40, 0], "components": [{"type": "Light", "intensity": 0.7,
    "color": [0.2, 0.2, 0.2], "fields": {"type": 1}}]},
  {"name": "Cycle", "components": [{"type": "DayNightLight", "MinAmbientLight": 0.2, "sunColor": [1, 0.9, 0.8, 1]}]}]})";

// Settings have to be stored before LoadLevel, since the component reads the option and the saved
// angle as the level comes up. Steps then moves time on in physics steps, the unit in which the
// sun turns.
class DayNight : public settingstest::OptionsScreen {
 protected:
  // With the option off the component removes itself during the load, so `cycle` is null
  // afterwards and the wait for its start is skipped.
  void LoadLevel() {
    LoadScene("Level", kLevel);
    cycle = world().Find("Cycle")->GetComponent<DayNightLight>();
    sun = world().Find("Sun")->GetComponent<engine::Light>();
    // Physics steps reach a behaviour from the frame after it started; the frame it starts in
    // turns nothing yet.
    if (cycle) {
      const float pos = cycle->PosX;
      while (!cycle->started()) world().Frame();
      EXPECT_EQ(cycle->PosX, pos);
    }
  }
  // Physics steps of 0.02 s on the virtual clock.
  void Steps(int n) {
    const int64_t before = steps_;
    // A frame may contain no physics step at all, so frames cannot simply be counted. The advance
    // of the fixed clock divided by the step length gives the number, rounded because the
    // difference of two floats is seldom exact.
    while (steps_ - before < n) {
      const float t = engine::Time::fixedTime;
      world().Frame();
      steps_ += static_cast<int64_t>(std::lround((engine::Time::fixedTime - t) / engine::Time::fixedDeltaTime));
    }
  }
  DayNightLight* cycle = nullptr;
  engine::Light* sun = nullptr;
  int64_t steps_ = 0;
};

// The expected values fit a height h that rises evenly from 0 at 270 degrees, through 0.5 at 0, to
// 1 at 90, multiplied by (h + 0.45) to the seventh power where that sum is below 1. At 60 degrees
// h is 150 / 180 = 0.8333 and the sum exceeds 1, so h stands; at 0 it is 0.5 * 0.95^7, about
// 0.349.
TEST_F(DayNight, TheBrightnessFollowsTheSunsPitch) {
  struct Case {
    float pitch, want;
  };
  for (const Case& c : {Case{90, 1}, Case{0, 0.5f * std::pow(0.95f, 7.0f)}, Case{270, 0}, Case{60, 0.8333333f},
                        Case{300, (1.0f / 6) * std::pow(1.0f / 6 + 0.45f, 7.0f)}})
    EXPECT_NEAR(DayNightLight::IntensityForPitch(c.pitch), c.want, 1e-4) << c.pitch;
  EXPECT_NEAR(DayNightLight::IntensityForPitch(0), 0.349f, 1e-3);
}

TEST_F(DayNight, OffLeavesTheLevelLitAsBuiltAndSaysSo) {
  // Set to true beforehand so that a write by the cycle would be noticed.
  GameSystem::LigtingOn = true;
  LoadLevel();
  EXPECT_EQ(cycle, nullptr) << "the component takes itself away";
  // Six seconds pass the five-second mark at which a running cycle saves its angle.
  world().RunSeconds(6);
  EXPECT_FLOAT_EQ(sun->intensity, 1.4f);
  EXPECT_EQ(sun->color, (engine::Color{1, 0.9f, 0.8f, 1}));
  EXPECT_TRUE(GameSystem::LigtingOn) << "not written while off";
  EXPECT_FALSE(Prefs::HasKey(SaveKeys::kSunPosX));
  int deletes = 0;
  for (const std::string& l : engine::Log::Captured()) deletes += l == "DayNight Delete";
  EXPECT_EQ(deletes, 1);
}

TEST_F(DayNight, TheSunTurnsAHundredthOfADegreeEachStepFromWhereTheSceneSetIt) {
  SaveData::SetIsDayNight(true);
  LoadLevel();
  ASSERT_NE(cycle, nullptr);
  EXPECT_NEAR(cycle->PosX, 30, 1e-3) << "no saved angle: the scene's own pitch";
  // 500 steps of 0.01 degrees add 5 to the starting pitch of 30.
  Steps(500);
  EXPECT_NEAR(cycle->PosX, 35, 0.01);
  EXPECT_NEAR(world().Find("Sun")->transform().eulerAngles().x, 35, 0.01);
  // The scene's yaw of -40 reads back as 320.
  EXPECT_NEAR(world().Find("Sun")->transform().eulerAngles().y, 320, 0.01) << "yaw kept";
  // At 35 degrees the brightness is 125 / 180, about 0.694. The same factor scales the light, its
  // colour, the ambient and the sky, giving for example 0.694 * 1.4 = 0.97 for the sun's
  // intensity.
  const float s = DayNightLight::IntensityForPitch(cycle->PosX);
  EXPECT_NEAR(cycle->SunIntensity, s, 1e-3);
  EXPECT_NEAR(sun->intensity, s * 1.4f, 1e-3);
  EXPECT_NEAR(sun->color.r, s, 1e-3);
  // The lower bound of 0.2 is the MinAmbientLight set in the scene.
  EXPECT_NEAR(engine::RenderSettings::ambientLight.g, 0.9f * std::clamp(s, 0.2f, 2.0f), 1e-3);
  ASSERT_NE(cycle->SkyNew, nullptr);
  EXPECT_EQ(engine::RenderSettings::skybox, cycle->SkyNew);
  EXPECT_NEAR(cycle->SkyNew->GetFloat("_Exposure"), s, 1e-3);
  EXPECT_NEAR(cycle->SkyNew->GetColor("_Tint").b, 0.8f * s, 1e-3);
}

// The first save comes at 5 s, after 250 steps or 2.5 degrees, and the next one 2.5 degrees later.
// The tolerance of 0.02 allows for two steps either way.
TEST_F(DayNight, TheAngleIsSavedEveryFiveSecondsAndCarriedIntoTheNextLevel) {
  SaveData::SetIsDayNight(true);
  LoadLevel();
  world().RunSeconds(4.9);
  EXPECT_FALSE(Prefs::HasKey(SaveKeys::kSunPosX));
  world().RunSeconds(0.2);
  ASSERT_TRUE(Prefs::HasKey(SaveKeys::kSunPosX));
  const float first = Prefs::GetFloat(SaveKeys::kSunPosX);
  EXPECT_NEAR(first, 32.5f, 0.02f);  // 250 steps
  world().RunSeconds(5);
  const float second = Prefs::GetFloat(SaveKeys::kSunPosX);
  EXPECT_NEAR(second - first, 2.5f, 0.02f);
  LoadLevel();
  // By now the old level's sun has turned slightly past its last save, so an exact match shows
  // that the stored angle is used.
  EXPECT_FLOAT_EQ(cycle->PosX, second) << "the next level starts at the saved time of day";
}

TEST_F(DayNight, ALowSunDarkensTheLevelAndTurnsTheLightsOn) {
  SaveData::SetIsDayNight(true);
  // One step of 0.01 brings this to 270, where the brightness is 0; the 89.99 below reaches 90,
  // where it is 1.
  Prefs::SetFloat(SaveKeys::kSunPosX, 269.99f);
  LoadLevel();
  Steps(1);
  EXPECT_NEAR(cycle->SunIntensity, 0, 1e-3);
  EXPECT_NEAR(sun->intensity, 0, 1e-3);
  EXPECT_TRUE(GameSystem::LigtingOn);
  EXPECT_NEAR(engine::RenderSettings::ambientLight.r, 1 * 0.2f, 1e-3) << "the ambient floor";
  Prefs::SetFloat(SaveKeys::kSunPosX, 89.99f);
  LoadLevel();
  Steps(1);
  EXPECT_NEAR(sun->intensity, 1.4f, 1e-3);
  EXPECT_FALSE(GameSystem::LigtingOn);
}

TEST_F(DayNight, JustPastAFullTurnTheSunStartsAgainAtNought) {
  SaveData::SetIsDayNight(true);
  Prefs::SetFloat(SaveKeys::kSunPosX, 359.995f);
  LoadLevel();
  Steps(1);
  // The step leads to 360.005, and the result is exactly 0: the 0.005 beyond the full turn is
  // dropped and not carried over.
  EXPECT_EQ(cycle->PosX, 0);
}

// The colour is checked straight after SwitchMode with no frame between, so the switch must update
// the image itself and not wait for a later tick.
TEST_F(DayNight, TheSettingsButtonSwitchesTheOptionAndShowsIt) {
  LoadOptions();
  Frame();
  auto& button = Get<DayNightOnOff>("Canvas/Audio/DayNight/Switch");
  auto& image = Get<engine::ui::Image>("Canvas/Audio/DayNight/Switch/State");  // inside the focus rim
  EXPECT_EQ(image.color, button.OffColor);
  button.SwitchMode();
  EXPECT_TRUE(SaveData::IsDayNight());
  EXPECT_EQ(image.color, button.OnColor);
  button.SwitchMode();
  EXPECT_FALSE(SaveData::IsDayNight());
  EXPECT_EQ(image.color, button.OffColor);
}

}  // namespace
