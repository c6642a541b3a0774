// The level clock: where the countdown starts, how it is shown, and when it stands still.
#include <gtest/gtest.h>

#include <climits>

#include "cargo_level.h"
#include "engine/audio/audio_source.h"
#include "engine/core/time.h"

namespace cargotest {
namespace {

// Spoils the cargo figure while the scene is being created, as a stale component might.
class PercentageSpoiler : public engine::Behaviour {
 public:
  void OnCreate() override { GameSystem::trigerCountPercentageGS = 0; }
};
VARNOK_COMPONENT(PercentageSpoiler, engine::Behaviour) {}

using Countdown = CargoLevel;

TEST_F(Countdown, StartsFromTheRemoteLevelTimeOrThreeHundredSeconds) {
  struct Case {
    const char* what;
    Json remote;
    float timer;
    int shown;
  };
  const Case cases[] = {
      {"no remote settings at all", nullptr, 300, 300},
      {"remote settings without a level time", Json{{"continue_time", 60}}, 300, 300},
      {"a remote level time of 120", Json{{"level_time", 120}}, 120, 120},
      {"a level time too long for the display", Json{{"level_time", 1e12}}, 1e12f, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeepRemoteSettings(c.remote);
    // The previous scene left the game paused and silent, and its own clock on the shared one.
    engine::Time::timeScale = 0;
    engine::AudioListener::volume = 0;
    GameSystem::Timer = -3;
    GameSystem::trigerCountPercentageGS = 12;
    Start({});
    EXPECT_EQ(GameSystem::Timer, c.timer) << "set when the scene is created";
    EXPECT_EQ(GameSystem::trigerCountPercentageGS, 100);
    EXPECT_EQ(engine::Time::timeScale, 1);
    EXPECT_EQ(engine::AudioListener::volume, 1);
    world().RunFrames(1);
    EXPECT_EQ(Counter()->startTime, c.timer);
    EXPECT_GT(GameSystem::playTime, 0) << "counting from the first frame";
    EXPECT_EQ(GameSystem::TimerTextGS, c.shown);
  }
}

TEST_F(Countdown, CargoIsWholeAgainOnceEveryComponentOfTheSceneWasCreated) {
  LoadScene("Level", R"({"objects": [
    {"name": "GameManager", "components": [{"type": "GameManager"}]},
    {"name": "Stale", "components": [{"type": "PercentageSpoiler"}]}]})");
  ASSERT_EQ(GameSystem::trigerCountPercentageGS, 0);
  world().RunFrames(1);
  EXPECT_EQ(GameSystem::trigerCountPercentageGS, 100);
}

TEST_F(Countdown, DisplayRoundsHalvesToEvenAndHoldsOnceTheTimeIsUp) {
  Start({});
  // Eighths of a second add up exactly, so the clock passes 299.5 on the nose.
  RunFrames(4, 0.125);
  EXPECT_EQ(GameSystem::Timer, 299.5f);
  EXPECT_EQ(GameSystem::TimerTextGS, 300);
  RunFrames(1, 0.125);
  EXPECT_EQ(GameSystem::TimerTextGS, 299);

  struct Case {
    float timer;  // after the frame
    int shown;
  };
  const Case cases[] = {
      {3.5f, 4},
      {2.5f, 2},
      {1.5f, 2},
      {0.5f, 0},
      {0.625f, 1},
      // No longer positive: the display keeps the last value it had.
      {0.0f, 1},
      {-4.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    GameSystem::Timer = c.timer + 0.125f;  // as a continue or the previous frame left it
    RunFrames(1, 0.125);
    ASSERT_EQ(GameSystem::Timer, c.timer);
    EXPECT_EQ(GameSystem::TimerTextGS, c.shown);
  }
  RunFrames(2, 0.125);
  EXPECT_EQ(GameSystem::Timer, -4.25f) << "the clock runs on below zero";
  EXPECT_EQ(GameSystem::TimerTextGS, 1);
}

TEST_F(Countdown, StandsStillAtTheFinishAndDuringAFailureAndTakesOverAContinue) {
  Start({});
  RunFrames(8, 0.125);
  EXPECT_EQ(GameSystem::Timer, 299);
  EXPECT_EQ(GameSystem::playTime, 1);

  GameSystem::IsGameOver = true;  // time out or cargo lost
  RunFrames(8, 0.125);
  EXPECT_EQ(GameSystem::Timer, 299);
  EXPECT_EQ(GameSystem::playTime, 1);

  // A continue clears the failure and puts time back on the shared clock.
  GameSystem::IsGameOver = false;
  GameSystem::Timer = 120;
  RunFrames(4, 0.125);
  EXPECT_EQ(GameSystem::Timer, 119.5f);
  EXPECT_EQ(GameSystem::playTime, 1.5f);
  EXPECT_EQ(GameSystem::TimerTextGS, 120);

  GameSystem::FinishCrossedGS = 1;
  RunFrames(16, 0.125);
  EXPECT_EQ(GameSystem::Timer, 119.5f);
  EXPECT_EQ(GameSystem::playTime, 1.5f);
  EXPECT_EQ(Counter()->Timer, 119.5f);
  EXPECT_EQ(Counter()->playTime, 1.5f);
}

}  // namespace
}  // namespace cargotest
