// The level-start reset of the shared session state.
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/session/game_system.h"
#include "support/world_fixture.h"

namespace {

// Captures the session flags as the first frame tick of a level sees them.
class FirstTickProbe : public engine::Behaviour {
 public:
  // Static so that the test can read it without holding the component, which each level load
  // creates anew; StartLevel has to clear it before the next snapshot.
  static inline bool seen = false;
  // Starts at values the test does not expect, so a snapshot never taken cannot pass for a clear
  // level.
  static inline int finishCrossed = -1, levelFinished = -1;
  static inline bool underWater = true, stopped = true, gameOver = true;
  void OnTick() override {
    // Only the first tick counts: a later one could hide a flag that was cleared a frame too late.
    if (seen) return;
    seen = true;
    finishCrossed = GameSystem::FinishCrossedGS;
    levelFinished = GameSystem::LevelFinishedGS;
    underWater = GameSystem::CarUnderWater;
    stopped = GameSystem::IsCarStoped;
    gameOver = GameSystem::IsGameOver;
  }
};
VARNOK_COMPONENT(FirstTickProbe, engine::Behaviour) {}

// The probe comes first in the file, so its tick cannot lean on running after GameSystem.
constexpr const char* kLevel = R"({"objects": [
  {"name": "Probe", "components": [{"type": "FirstTickProbe"}]},
  {"name": "GameSystem", "components": [{"type": "GameSystem"}]}]})";

class GameSystemTest : public testsupport::WorldFixture {
 protected:
  // Clears seen before loading, then runs a single frame, so the snapshot belongs to this level.
  // The GameSystem flags are left as they are; clearing those is up to the level start.
  void StartLevel(const std::string& name = "DrivingRange") {
    FirstTickProbe::seen = false;
    LoadScene(name, kLevel);
    world().RunFrames(1);
  }
};

TEST_F(GameSystemTest, ALevelStartedAfterAFinishedOneBeginsWithClearFlags) {
  StartLevel();
  // The previous level ended: finish crossed, menu due, truck held, game over, even in the water.
  GameSystem::FinishCrossedGS = 1;
  GameSystem::LevelFinishedGS = 1;
  GameSystem::CarUnderWater = true;
  GameSystem::IsCarStoped = true;
  GameSystem::IsGameOver = true;
  // Time is stopped as well, so the new level has to bring the scale back to 1 by itself.
  engine::Time::timeScale = 0;

  StartLevel();
  // Must come first: the probe still holds the clear values from the first StartLevel, so the
  // checks below would pass even if the second level never ticked.
  ASSERT_TRUE(FirstTickProbe::seen);
  EXPECT_EQ(FirstTickProbe::finishCrossed, 0);
  EXPECT_EQ(FirstTickProbe::levelFinished, 0);
  EXPECT_FALSE(FirstTickProbe::underWater);
  EXPECT_FALSE(FirstTickProbe::stopped);
  EXPECT_FALSE(FirstTickProbe::gameOver);
  EXPECT_EQ(engine::Time::timeScale, 1.0f);
}

TEST_F(GameSystemTest, StoredOptionsAreAppliedWithTheirDefaults) {
  // The store flags tell an option that is absent from one stored as 0.
  struct Case {
    bool storeFrameRate;
    int frameRate;
    bool storeSensitivity;
    float sensitivity;
    int expectFrameRate;
    float expectSensitivity;
  };
  const Case cases[] = {
      {false, 0, false, 0, 60, 0.0f},  // nothing stored: 60 frames, and no default for sensitivity
      {true, 45, true, 0.5f, 45, 0.5f},
      {true, 60, true, 0.8f, 60, 0.8f},
  };
  for (const Case& c : cases) {
    // Without this, the options stored by one row would carry over into the next.
    engine::Prefs::DeleteAll();
    if (c.storeFrameRate) engine::Prefs::SetInt("FrameRate", c.frameRate);
    if (c.storeSensitivity) engine::Prefs::SetFloat("Sensitivity", c.sensitivity);
    StartLevel();
    EXPECT_EQ(engine::Application::targetFrameRate, c.expectFrameRate);
    EXPECT_FLOAT_EQ(GameSystem::Sensitivity, c.expectSensitivity);
  }
}

TEST_F(GameSystemTest, RecordsTheNextBuildIndexWithoutTouchingOtherState) {
  StartLevel("DrivingRange");
  const int index = world().buildList().IndexOf("DrivingRange");
  ASSERT_GE(index, 0);
  EXPECT_EQ(engine::Prefs::GetInt("NextLoadedLevel"), index + 1);
  // The stored value is at least 1 by now, so reading 0 shows that a level outside the build list
  // overwrites it rather than leaving the old one.
  StartLevel("NotInTheBuildList");
  EXPECT_EQ(engine::Prefs::GetInt("NextLoadedLevel"), 0);
}

TEST_F(GameSystemTest, TruckTablesAndHidingTheGame) {
  EXPECT_EQ(GameSystem::carPrice[1], 0);
  EXPECT_EQ(GameSystem::carPrice[7], 3000);
  EXPECT_EQ(GameSystem::carProfit[0], 0);
  EXPECT_EQ(GameSystem::carProfit[7], 500);
  EXPECT_STREQ(GameSystem::carUnlockedString, "CarUnlocked_");
  // The argument works as "shown": false stops time and true lets it run again.
  GameSystem::OnHideGame(false);
  EXPECT_EQ(engine::Time::timeScale, 0.0f);
  GameSystem::OnHideGame(true);
  EXPECT_EQ(engine::Time::timeScale, 1.0f);
  // Changes one array element and one scalar, to show that the reset restores both kinds.
  GameSystem::carPrice[2] = 1;
  GameSystem::m_continueAddTime = 5;
  engine::Statics::ResetAll();
  EXPECT_EQ(GameSystem::carPrice[2], 750);
  EXPECT_EQ(GameSystem::m_continueAddTime, 120.0f);
}

// Every field the game and the automation name is readable and writable by that name, once, and a
// reset puts it back to the value the process started with.
TEST_F(GameSystemTest, EveryFieldIsRegisteredByItsNameAndResetToItsStartingValue) {
  // The written value differs from the initial one in every row, so a setter that does nothing
  // fails. Fractions such as 0.5 and 12.5 are exact in binary, which lets them be compared without
  // a tolerance.
  struct Case {
    const char* name;
    engine::Json written;
    engine::Json initial;
  };
  const Case cases[] = {
      {"TouchSteerGS", -1.0, 0.0},
      {"TouchThrottleGS", 1.0, 0.0},
      {"TouchBrakeGS", 0.5, 0.0},
      {"CamNumGS", 2, 0},
      {"LevelFinishedGS", 1, 0},
      {"CarUnderWater", true, false},
      {"FinishCrossedGS", 1, 0},
      {"YouHaveStarsGS", 3, 0},
      {"NewCarUnlocked", 1, 0},
      {"Timer", 12.5, 0.0},
      {"playTime", 30.0, 0.0},
      {"TimerTextGS", 13, 0},
      {"trigerCountPercentageGS", 75.0, 0.0},
      {"GearUp", true, false},
      {"GearDown", true, false},
      {"ControlType", 3, 0},
      {"AutoTransmission", 1, 0},
      {"AutoRevers", 1, 0},
      {"Sensitivity", 0.5, 0.0},
      {"rpmrate", 0.25, 0.0},
      {"CarLightOn", true, false},
      {"m_continueAddTime", 30.0, 120.0},
      {"IsCarStoped", true, false},
      {"IsGameOver", true, false},
      {"IsLevelRestarted", true, false},
      {"ContinueCount", 2, 0},
      {"LigtingOn", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::StaticFieldInfo* f = engine::Statics::Find("GameSystem", c.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get(), c.initial);
    EXPECT_EQ(f->set(c.written), "");
    EXPECT_EQ(f->get(), c.written);
  }
  // One reset follows all the writes, so the loop below finds every field changed beforehand. Find
  // needs no null check there, since the first loop stops the test at a missing name.
  engine::Statics::ResetAll();
  for (const Case& c : cases) EXPECT_EQ(engine::Statics::Find("GameSystem", c.name)->get(), c.initial) << c.name;

  // The cargo share has one registered name; the property reaches the same value.
  GameSystem::SetTrigerCountPercentageGS(40);
  EXPECT_EQ(engine::Statics::Find("GameSystem", "trigerCountPercentageGS")->get(), 40.0);
  // Lookup goes by exact spelling: the capitalised property name must not appear as a second
  // entry.
  EXPECT_EQ(engine::Statics::Find("GameSystem", "TrigerCountPercentageGS"), nullptr);
  EXPECT_EQ(GameSystem::TrigerCountPercentageGS(), 40.0f);
}

}  // namespace
