// The game's clock under full-screen advertisements: the countdown of the level on screen stands
// still while an interstitial or a rewarded advertisement covers it, at every placement that can
// cover a running level, and runs again once it is closed.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/ui/selectable.h"
#include "game/monetization/ad_clock_hold.h"
#include "outcome_level.h"

namespace outcome_test {
namespace {

class AdClock : public OutcomeLevel, public ::testing::WithParamInterface<const char*> {
 protected:
  // Plays the outcome range to where the advertisement of `placement` is asked for, and asks.
  void Ask(const std::string& placement) {
    if (placement == "next_level") {
      // The interstitial after the single reward covers the next level as it starts.
      ASSERT_NO_FATAL_FAILURE(LoadAndFinish());
      EndAdCooldown();
      Outcome().OnClickNextX1();
    } else if (placement == "restart") {
      // The interstitial of a restart covers the level started again.
      ASSERT_NO_FATAL_FAILURE(LoadAndFail(false));
      EndAdCooldown();
      Outcome().OnClickRestart();
    } else if (placement == "car_unlock") {
      // The rewarded continue: the clock it gives back waits for the advertisement to close.
      ASSERT_NO_FATAL_FAILURE(LoadAndFail(true));
      Outcome().OnClickContinue();
    } else if (placement == "x2") {
      // The doubled reward goes on to the next level while the advertisement is still up.
      ASSERT_NO_FATAL_FAILURE(LoadAndFinish());
      Outcome().OnClickNextX2();
    } else {
      FAIL() << "no such placement " << placement;
    }
  }
  // A level is being driven: its countdown would run if nothing held it.
  static bool LevelRunning() {
    return GameCanvasController::Current() && GameSystem::FinishCrossedGS == 0 && !GameSystem::IsGameOver &&
           GameSystem::Timer > 0;
  }
};

TEST_P(AdClock, TheCountdownStandsStillWhileTheAdvertisementCoversTheLevel) {
  auto& sim = Sdk().simulation();
  sim.watchSeconds = 6;
  // The viewer closes it when the test says: the reward comes at the end of the countdown and the
  // close a second and a half later, as a player's thumb finds the button.
  sim.viewer = outside::AdViewer::Interactive;
  ASSERT_NO_FATAL_FAILURE(Ask(GetParam()));
  world().Frame();
  ASSERT_NE(Sdk().showing(), nullptr) << "no advertisement came up";

  int held = 0;
  float standing = -1;
  const double closeAt = engine::Time::realtimeSinceStartup + sim.watchSeconds + 1.5;
  while (engine::Time::realtimeSinceStartup < closeAt) {
    world().Frame();
    if (!LevelRunning()) continue;
    if (standing < 0) standing = GameSystem::Timer;
    ASSERT_FLOAT_EQ(GameSystem::Timer, standing) << "after " << held << " frames under the advertisement";
    ++held;
  }
  EXPECT_GT(held, 60) << "the level ran under the advertisement for less than a second";
  if (GetParam() == std::string("car_unlock")) {
    EXPECT_FLOAT_EQ(standing, GameSystem::m_continueAddTime) << "the continue gives back the whole clock";
  }
  EXPECT_TRUE(AdClockHold::holding());

  Sdk().ViewerClose();
  Run(1);
  EXPECT_FALSE(AdClockHold::holding());
  EXPECT_EQ(engine::Time::timeScale, 1);
  ASSERT_TRUE(LevelRunning());
  EXPECT_LT(GameSystem::Timer, standing - 0.9f) << "the countdown runs again after the close";
}

INSTANTIATE_TEST_SUITE_P(Placements, AdClock, ::testing::Values("next_level", "restart", "car_unlock", "x2"),
                         [](const auto& info) { return std::string(info.param); });

// The real clock runs on under the advertisement: the SDK's own countdown and the cooldown after
// it are measured on it, so the advertisement still ends.
TEST_F(OutcomeLevel, AHeldClockLeavesTheAdvertisementItsOwnRealTime) {
  Sdk().simulation().watchSeconds = 3;
  ASSERT_NO_FATAL_FAILURE(LoadAndFail(true));
  Outcome().OnClickContinue();
  Run(1);
  ASSERT_NE(Sdk().showing(), nullptr);
  EXPECT_EQ(engine::Time::timeScale, 0);
  Run(3);
  EXPECT_EQ(Sdk().showing(), nullptr) << "the advertisement played out on the real clock";
  EXPECT_EQ(engine::Time::timeScale, 1);
  EXPECT_EQ(GameSystem::ContinueCount, 1);
}

// In a menu too: the garage's coins advertisement holds the game's clock (the view's slow walk
// round the truck waits) and pays when it has played out on the real clock.
TEST_F(OutcomeLevel, TheGaragesAdvertisementHoldsTheGamesClockToo) {
  Sdk().simulation().watchSeconds = 3;
  ASSERT_TRUE(world().LoadSceneNow("Garage"));
  world().RunFrames(5);
  auto* button = Find("Canvas/AdsButton")->GetComponent<engine::ui::Button>();
  ASSERT_NE(button, nullptr);
  const int coins = SaveData::Coins();
  button->Click();
  world().RunFrames(3);
  ASSERT_NE(Sdk().showing(), nullptr);
  const float gameTime = engine::Time::time;
  Run(2);
  EXPECT_EQ(engine::Time::time, gameTime) << "game time moved under the advertisement";
  Run(2);
  EXPECT_EQ(Sdk().showing(), nullptr);
  EXPECT_EQ(SaveData::Coins(), coins + 100);
  EXPECT_GT(engine::Time::time, gameTime);
}

}  // namespace
}  // namespace outcome_test
