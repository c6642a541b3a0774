// The end of a level attempt on the outcome range: the finish, the failures, the continue, the
// rewards and the buttons of the result screens.
#include <gtest/gtest.h>

#include "cargo/cargo_level.h"
#include "engine/core/scene.h"
#include "game/levels/level_catalogue.h"
#include "outcome_level.h"

namespace outcome_test {
namespace {

// Plays level attempts to their end and checks what the player is left with: the screens, the
// coins, the stored stars, the next scene and the analytics events. A typical test loads the
// range, lets it run 2.5 seconds, causes an ending by moving a body or shortening the clock, then
// runs past the delay of the screen it expects. The attempt's state sits in static GameSystem
// members, which the tests write to cause an ending and read to judge it. Parameterised fixtures
// repeat a scenario over ad fill, failure cause or crate position; the reward arithmetic is
// checked without a scene.
class LevelEnd : public OutcomeLevel {
 protected:
  // Runs the clock out in a fresh level and presses Continue on the fail screen that offers it.
  void TimeOutAndPressContinue() {
    // A fatal assertion inside LoadAndFail returns from that helper alone, so the wrapper is
    // needed to stop here as well instead of pressing a button on a screen that never opened.
    ASSERT_NO_FATAL_FAILURE(LoadAndFail(true));
    ASSERT_TRUE(Shown("FailScreen/Panel/ContinueButton"));
    // The press just starts the advertisement. The caller has to run the world past its one second
    // of viewing before the outcome of the continue can be read.
    Outcome().OnClickContinue();
  }
};

TEST_F(LevelEnd, ALevelStartsDrivingWithTheReadoutsAndNoResultScreen) {
  Load();
  Run(1);
  EXPECT_TRUE(Shown("Stars"));
  EXPECT_TRUE(Shown("UI"));
  EXPECT_TRUE(Shown("Controll"));
  // Shown also expects the object to exist, so a renamed or deleted screen fails here and does not
  // pass as hidden.
  for (const char* hidden : {"FinishMenu", "FailScreen", "TimeEnd", "CargoLost", "WaterOverlay"})
    EXPECT_FALSE(Shown(hidden)) << hidden;
  EXPECT_EQ(EventCount("level_start"), 1);
  EXPECT_FALSE(GameSystem::IsCarStoped);
}

TEST_F(LevelEnd, ACargoPieceThrownIntoTheFinishFinishesTheLevel) {
  Load();
  Run(2.5);
  IntoFinish(Find("Load/Crate1"));
  // Long enough for physics to report the crate in the finish volume, yet well inside the
  // one-second wait before the menu; the next run brings the total to 1.2 seconds.
  Run(0.2);
  EXPECT_EQ(GameSystem::FinishCrossedGS, 1);
  EXPECT_TRUE(GameSystem::IsCarStoped);
  EXPECT_FALSE(Shown("FinishMenu")) << "the menu waits a second";
  Run(1.0);
  EXPECT_TRUE(Shown("FinishMenu"));
  EXPECT_FALSE(Shown("Controll"));
  EXPECT_EQ(EventCount("level_finish", "result", "win"), 1);
}

TEST_F(LevelEnd, FinishAndTimeOutInOneFrameTheFinishWinsAndNothingFails) {
  Load();
  Run(2.5);
  IntoFinish(Truck());
  GameSystem::Timer = 0.001f;  // runs out in the frame the truck arrives
  // Outlasts both the one-second wait of the finish menu and the two-second wait of the fail
  // screen, so a failure that was merely delayed would show up too.
  Run(3.5);
  EXPECT_TRUE(Shown("FinishMenu"));
  EXPECT_FALSE(Shown("FailScreen"));
  EXPECT_FALSE(Shown("TimeEnd"));
  EXPECT_FALSE(GameSystem::IsGameOver);
  EXPECT_EQ(EventCount("level_fail"), 0);
}

// Cargo lost with time left: no continue, whether or not a rewarded advertisement is there.
class CargoLostWithTimeLeft : public OutcomeLevel, public ::testing::WithParamInterface<double> {};

TEST_P(CargoLostWithTimeLeft, FailScreenAfterTwoSecondsWithoutContinue) {
  Sdk().simulation().fillRate = GetParam();
  Load();
  Run(2.5);
  // Plenty of time on the clock makes the lost cargo the sole cause of the failure; the continue
  // is offered for a time-out.
  GameSystem::Timer = 40;
  DropAllCargo();
  // Catches the overlay stage. The later two seconds bring the total to 2.3, just past the moment
  // the overlay gives way to the fail screen.
  Run(0.3);
  EXPECT_TRUE(Shown("CargoLost"));
  EXPECT_TRUE(GameSystem::IsGameOver);
  EXPECT_TRUE(GameSystem::IsCarStoped);
  EXPECT_FALSE(Shown("FailScreen"));
  Run(2.0);
  EXPECT_TRUE(Shown("FailScreen"));
  EXPECT_TRUE(Shown("FailScreen/Panel/CargoLostText"));
  EXPECT_FALSE(Shown("FailScreen/Panel/ContinueButton"));
  EXPECT_FALSE(Shown("CargoLost"));
  // A failure sends two events, level_fail with the reason and level_finish with the result, and
  // neither may be repeated when the overlay changes to the fail screen.
  EXPECT_EQ(EventCount("level_fail", "failParam", "cargo"), 1);
  EXPECT_EQ(EventCount("level_finish", "result", "fail"), 1);
}

INSTANTIATE_TEST_SUITE_P(FillRates, CargoLostWithTimeLeft, ::testing::Values(0.0, 1.0));

TEST_F(LevelEnd, TimeOutWithARewardedAdOffersContinueAndTheClockRestartsAt120) {
  Load();
  Run(2.5);
  // The offer depends on a loaded rewarded advertisement, so its absence should stop the test here
  // and not look like a missing button.
  ASSERT_TRUE(Ads::HasRewardedVideo());
  GameSystem::Timer = 0.1f;
  Run(0.5);
  EXPECT_TRUE(Shown("TimeEnd"));
  Run(2.0);
  EXPECT_TRUE(Shown("FailScreen"));
  EXPECT_TRUE(Shown("FailScreen/Panel/TimeEndText"));
  ASSERT_TRUE(Shown("FailScreen/Panel/ContinueButton"));
  Outcome().OnClickContinue();
  Run(2.0);  // the advertisement is watched to its end
  EXPECT_FALSE(Shown("FailScreen"));
  EXPECT_TRUE(Shown("Controll"));
  EXPECT_FALSE(GameSystem::IsGameOver);
  EXPECT_FALSE(GameSystem::IsCarStoped);
  EXPECT_EQ(GameSystem::ContinueCount, 1);
  // Accepts 117.9 to 119.1. The two-second run includes one second of viewing, during which the
  // new clock has not started, so about one second has been played and roughly 119 is left.
  EXPECT_NEAR(GameSystem::Timer, 120 - 1.5, 0.6);
  EXPECT_EQ(EventCount("level_continue"), 1);
}

TEST_F(LevelEnd, ARemoteContinueTimeReplacesThe120Seconds) {
  // Set before the level loads, so the value is in place by the time the continue is granted.
  cargotest::KeepRemoteSettings(engine::Json{{"continue_time", 45.0}});
  ASSERT_NO_FATAL_FAILURE(TimeOutAndPressContinue());
  Run(1.5);
  // Of the 1.5 seconds run, one goes to the advertisement, leaving about half a second off the 45.
  // The accepted range of 43.9 to 45.1 cannot be met by a clock restarted at 120.
  EXPECT_NEAR(GameSystem::Timer, 45 - 0.5, 0.6);
}

TEST_F(LevelEnd, AContinueNotWatchedToTheEndChangesNothing) {
  // The viewer leaves before the end, so the advertisement closes without earning its reward and
  // the failed attempt has to stay exactly as it was.
  Sdk().simulation().viewer = outside::AdViewer::Skipped;
  ASSERT_NO_FATAL_FAILURE(TimeOutAndPressContinue());
  Run(2.0);
  EXPECT_TRUE(Shown("FailScreen"));
  EXPECT_TRUE(GameSystem::IsGameOver);
  EXPECT_EQ(GameSystem::ContinueCount, 0);
}

// The reward: the whole percent, truncated, times the truck's profit.
struct RewardCase {
  int carNum;
  // May carry a fraction, which is dropped before the multiplication and not rounded: 99.9 counts
  // as 99.
  float percentage;
  int coins;
};

// Needs no level or world, because CargoProfit is static and depends on its two arguments alone.
class Reward : public ::testing::TestWithParam<RewardCase> {};

TEST_P(Reward, IsTheProfitTimesTheWholePercent) {
  EXPECT_EQ(GameCanvasController::CargoProfit(GetParam().carNum, GetParam().percentage), GetParam().coins);
}

// For truck 3, 87.6 becomes 87, and 87 % of 150 is 130.5, paid as 130. Half a percent becomes zero
// and pays nothing. Truck numbers 0 and 9 have no profit, so even a full load gives 0 rather than
// an error.
INSTANTIATE_TEST_SUITE_P(Cases, Reward,
                         ::testing::Values(RewardCase{1, 99.9f, 99}, RewardCase{3, 87.6f, 130}, RewardCase{7, 100, 500},
                                           RewardCase{1, 0.5f, 0}, RewardCase{2, 48.99f, 60}, RewardCase{0, 100, 0},
                                           RewardCase{9, 100, 0}));

TEST_F(LevelEnd, NinetyNinePointNinePercentWithTruckOneOffers99And198AndNextCredits99) {
  // Seven crates on board counted against a full load a hair above seven: 99.9 %.
  ASSERT_NO_FATAL_FAILURE(LoadAndFinish(7.007f));
  // 7 / 7.007 is 99.9 %, cut to 99, and 99 % of truck one's profit of 100 is 99. The labels below
  // must show that same whole percent, not a rounded 100.
  EXPECT_EQ(Outcome().cargoProfit(), 99);
  EXPECT_EQ(Label("FinishMenu/Panel/NextX1/Amount"), "99");
  EXPECT_EQ(Label("FinishMenu/Panel/NextX2/Amount"), "198");
  EXPECT_EQ(Label("FinishMenu/Panel/Profit"), "100 X 99% = 99 ₵");
  EXPECT_EQ(Label("FinishMenu/Panel/Reward"), "Your mission reward");
  EXPECT_EQ(Label("FinishMenu/Panel/NextX1/Caption"), "CONTINUE");
  // Taken before the press so that the checks measure what was credited, whatever the balance was.
  const int before = SaveData::Coins();
  Outcome().OnClickNextX1();
  EXPECT_EQ(SaveData::Coins(), before + 99);
  Outcome().OnClickNextX1();  // a second press before the scene changes
  EXPECT_EQ(SaveData::Coins(), before + 99);
}

TEST_F(LevelEnd, TheDoubleRewardCreditsTwiceTheCoinsOnceTheAdIsWatched) {
  ASSERT_NO_FATAL_FAILURE(LoadAndFinish(7.007f));
  const int before = SaveData::Coins();
  Outcome().OnClickNextX2();
  EXPECT_EQ(SaveData::Coins(), before) << "nothing before the advertisement has been watched";
  // Still inside the one second of viewing, so both rewards are in play when the plain one is
  // pressed.
  Run(0.3);
  Outcome().OnClickNextX1();  // pressed while the advertisement runs: the plain reward is taken
  // Runs well past the end of the advertisement, giving its reward callback every chance to arrive
  // and be turned away.
  Run(2.0);
  EXPECT_EQ(SaveData::Coins(), before + 99) << "the late reward of the advertisement is not added on top";
}

TEST_F(LevelEnd, HalfAPercentAfterTheFinishStillOpensTheFinishMenuWithNoCoins) {
  Load();
  Run(2.5);
  FinishWithCrate();
  // The finish has registered but the menu is still waiting, which is the gap in which a
  // collapsing percentage could be taken for lost cargo.
  Run(0.1);
  Counter().TrigersOnStart = 1400;  // seven of 1400: 0.5 %
  Run(1.2);
  EXPECT_TRUE(Shown("FinishMenu"));
  EXPECT_FALSE(Shown("FailScreen"));
  EXPECT_FALSE(Shown("CargoLost"));
  // 0.5 is cut to 0 before the multiplication. The finish stands all the same, with a reward of
  // nothing.
  EXPECT_EQ(Label("FinishMenu/Panel/NextX1/Amount"), "0");
  EXPECT_EQ(EventCount("level_fail"), 0);
}

TEST_F(LevelEnd, TheFinishMenuStoresTheStarsAndUnlocksTheNextLevel) {
  Load();
  Run(2.5);
  const std::string next = LevelManager_Functions::ProgressKey("Level", 2);
  // A missing key is how a locked level is stored, so unlocking shows as the key appearing, not as
  // a value changing.
  EXPECT_FALSE(engine::Prefs::HasKey(next));
  FinishWithCrate();
  Run(1.5);
  ASSERT_TRUE(Shown("FinishMenu"));
  EXPECT_EQ(engine::Prefs::GetInt(LevelManager_Functions::ProgressKey("Level", 1), -1), 3);
  EXPECT_TRUE(engine::Prefs::HasKey(next));
  // Unlocked but not yet played is stored as 0 stars. The default of -1 keeps that apart from a
  // key that is absent.
  EXPECT_EQ(engine::Prefs::GetInt(next, -1), 0);
}

TEST_F(LevelEnd, NextCreditsTheCoinsAndLoadsTheNextLevelOfTheGroup) {
  ASSERT_NO_FATAL_FAILURE(LoadAndFinish());
  Outcome().OnClickNextX1();
  // A full load with truck one pays its whole profit of 100, and the press credits it at once,
  // before the scene changes.
  EXPECT_EQ(SaveData::Coins(), 100);
  EXPECT_EQ(LevelManager_GS::LevelManager_LevelNum, 2);
  // The scene name stays Level_1 although the next level is number 2; the number travels in the
  // argument.
  EXPECT_EQ(LevelManager_GS::LevelManager_LevelNameToLoad, "Level_1");
  EXPECT_EQ(LevelManager_GS::LevelManager_Argument, "2");
  // The scene change takes effect in the next frame, and it goes by way of the Loading scene, not
  // straight to the level.
  world().Frame();
  ASSERT_NE(world().activeScene(), nullptr);
  EXPECT_EQ(world().activeScene()->name(), "Loading");
  EXPECT_FALSE(GameSystem::IsLevelRestarted);
}

TEST_F(LevelEnd, NextOnTheLastLevelOfAGroupCreditsTheCoinsAndOpensTheLevelMenuOnItsLastPage) {
  // Set before loading, so the attempt is played as level 20 and there is no level after it to
  // move on to.
  LevelManager_GS::LevelManager_LevelNum = 20;
  ASSERT_NO_FATAL_FAILURE(LoadAndFinish());
  Outcome().OnClickNextX1();
  EXPECT_EQ(SaveData::Coins(), 100);
  EXPECT_EQ(SaveData::LastLevel(), 20);
  EXPECT_EQ(LevelManager_GS::LevelManager_LevelNameToLoad, "LevelManager");
  EXPECT_TRUE(engine::Log::Contains("is the last level of its group"));
}

TEST_F(LevelEnd, RestartReloadsTheLevelByItsBuildIndex) {
  Load();
  const int index = world().activeScene()->buildIndex();
  Run(2.5);
  GameSystem::Timer = 0.1f;
  // Covers 0.1 seconds of clock and the two seconds of overlay, with half a second to spare.
  Run(2.6);
  ASSERT_TRUE(Shown("FailScreen"));
  Outcome().OnClickRestart();
  world().Frame();
  ASSERT_NE(world().activeScene(), nullptr);
  EXPECT_EQ(world().activeScene()->buildIndex(), index);
  EXPECT_EQ(world().activeScene()->name(), kScene);
  // Tells a restart from a first visit; the Next button leaves it false.
  EXPECT_TRUE(GameSystem::IsLevelRestarted);
  EXPECT_EQ(EventCount("level_restart"), 1);
  // Two frames, as in Load: the truck is built in the first and starts in the second.
  world().Frame();
  world().Frame();
  EXPECT_FALSE(GameSystem::IsGameOver);
  // The clock had run down to zero, so a value this high shows that the static timer was reset and
  // not carried over from the failed attempt.
  EXPECT_GT(GameSystem::Timer, 290);
  EXPECT_TRUE(Shown("Controll"));
  EXPECT_FALSE(Shown("FailScreen"));
}

TEST_F(LevelEnd, WaterHoldsTheTruckAndOpensTheFailScreenWithRestartOnlyTwoSecondsLater) {
  Load();
  Run(2.5);
  // Without this a cooldown left by an earlier interstitial could suppress the request that is
  // counted below.
  EndAdCooldown();
  IntoWater(Truck());
  Run(0.3);
  EXPECT_TRUE(GameSystem::CarUnderWater);
  EXPECT_TRUE(Shown("WaterOverlay"));
  EXPECT_TRUE(GameSystem::IsCarStoped);
  EXPECT_FALSE(Shown("FailScreen"));
  // Read after the failure has set in, so any later change means the clock went on running behind
  // the overlay.
  const float timer = GameSystem::Timer;
  Run(2.0);
  EXPECT_TRUE(Shown("FailScreen"));
  EXPECT_FALSE(Shown("WaterOverlay"));
  // Water never leads to a continue, even though the simulated network fills every request here.
  EXPECT_FALSE(Shown("FailScreen/Panel/ContinueButton"));
  EXPECT_TRUE(Shown("FailScreen/Panel/Restart"));
  EXPECT_FLOAT_EQ(GameSystem::Timer, timer) << "the clock stands once the attempt is over";
  EXPECT_EQ(InterstitialAsks("game_over"), 1);
  EXPECT_EQ(EventCount("level_fail", "failParam", "water"), 1);
  EXPECT_EQ(EventCount("level_finish", "result", "fail"), 1);
  // The finish can no longer be reached, the screen stays put, and no second interstitial is asked.
  EndAdCooldown();
  IntoFinish(Truck());
  Run(3.0);
  EXPECT_FALSE(Shown("FinishMenu"));
  EXPECT_TRUE(Shown("FailScreen"));
  // The cooldown was cleared again, so a second request would have been let through and counted;
  // one still means the screen opened once.
  EXPECT_EQ(InterstitialAsks("game_over"), 1);
  EXPECT_EQ(EventCount("level_finish", "result", "win"), 0);
  EXPECT_EQ(EventCount("level_fail"), 1);
}

// One result screen per attempt: a finish crossed while a failure overlay stands (the truck
// coasting over the line, a crate rolling in) must not open the finish menu as well.
enum class Failure { CargoLost, TimeOut, Water };

class FinishDuringFailure : public OutcomeLevel, public ::testing::WithParamInterface<Failure> {
 protected:
  // Causes the failure without waiting for it. The flags and the overlay follow once the world
  // runs, and the time-out needs a further 0.1 seconds.
  void Fail() {
    switch (GetParam()) {
      case Failure::CargoLost: DropAllCargo(); break;
      case Failure::TimeOut: GameSystem::Timer = 0.1f; break;
      case Failure::Water: IntoWater(Truck()); break;
    }
  }
};

TEST_P(FinishDuringFailure, DoesNotRegisterAndOnlyTheFailScreenOpens) {
  Load();
  Run(2.5);
  Fail();
  Run(0.5);
  // The failure must already stand when the truck arrives. If it did not, the finish would rightly
  // count and the checks below would test the wrong order.
  ASSERT_TRUE(GameSystem::IsGameOver);
  ASSERT_FALSE(Shown("FailScreen")) << "still the overlay";
  IntoFinish(Truck());
  Run(3.0);
  EXPECT_TRUE(Shown("FailScreen"));
  EXPECT_FALSE(Shown("FinishMenu"));
  EXPECT_EQ(GameSystem::FinishCrossedGS, 0);
  EXPECT_EQ(GameSystem::LevelFinishedGS, 0);
  EXPECT_FALSE(Outcome().isLevelFinished());
  EXPECT_EQ(EventCount("level_finish", "result", "win"), 0);
  EXPECT_EQ(EventCount("level_finish", "result", "fail"), 1);
}

TEST_P(FinishDuringFailure, AFinishCrossedBeforehandLeavesNoFailureToFollow) {
  Load();
  Run(2.5);
  IntoFinish(Truck());
  Run(0.3);
  ASSERT_EQ(GameSystem::FinishCrossedGS, 1);
  // Comes 0.3 seconds after the crossing, before the menu opens. The water case even takes the
  // truck back out of the finish, and the finish must still hold.
  Fail();
  Run(3.0);
  EXPECT_TRUE(Shown("FinishMenu"));
  EXPECT_FALSE(Shown("FailScreen"));
  for (const char* overlay : {"TimeEnd", "CargoLost", "WaterOverlay"}) EXPECT_FALSE(Shown(overlay)) << overlay;
  EXPECT_EQ(EventCount("level_fail"), 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, FinishDuringFailure,
                         ::testing::Values(Failure::CargoLost, Failure::TimeOut, Failure::Water),
                         [](const ::testing::TestParamInfo<Failure>& info) {
                           // Gives the cases readable names in test reports. GoogleTest needs them
                           // unique and made of letters, digits or underscores.
                           switch (info.param) {
                             case Failure::CargoLost: return std::string("CargoLost");
                             case Failure::TimeOut: return std::string("TimeOut");
                             case Failure::Water: return std::string("Water");
                           }
                           return std::string("Unknown");
                         });

// The fail screen says why: one reason caption, the one of the failure.
TEST_P(FinishDuringFailure, TheFailScreenNamesTheReason) {
  Load();
  Run(2.5);
  Fail();
  Run(2.6);
  ASSERT_TRUE(Shown("FailScreen"));
  const char* expected = GetParam() == Failure::CargoLost ? "CargoLostText"
                         : GetParam() == Failure::TimeOut ? "TimeEndText"
                                                          : "WaterText";
  // Compares in both directions: the caption of this failure has to show and the other two have to
  // be hidden.
  for (const char* caption : {"CargoLostText", "TimeEndText", "WaterText"})
    EXPECT_EQ(Shown(std::string("FailScreen/Panel/") + caption), std::string(caption) == expected) << caption;
}

// After a continue the attempt runs again and the finish counts: what lies in the finish volume
// from the time-out overlay finishes at once; what was taken out must come in again.
class FinishAfterContinue : public OutcomeLevel, public ::testing::WithParamInterface<bool> {};

TEST_P(FinishAfterContinue, RegistersWhatIsInTheFinishOnceTheAttemptRunsAgain) {
  const bool takenOut = GetParam();
  Load();
  Run(2.5);
  GameSystem::Timer = 0.1f;
  Run(0.5);
  ASSERT_TRUE(Shown("TimeEnd"));
  // A crate rolls over the line while the time-out overlay stands: not a finish. Six on board
  // of a full load of six keep the cargo whole.
  Counter().TrigersOnStart = 6;
  IntoFinish(Find("Load/Crate8"));
  Run(2.2);
  ASSERT_TRUE(Shown("FailScreen/Panel/ContinueButton"));
  EXPECT_FALSE(Shown("FinishMenu"));
  if (takenOut) Put(Find("Load/Crate8"), Vec3(-30, 0.3f, -10));
  // Gives physics time to notice that the crate has left before the attempt resumes, so it is not
  // still counted as inside.
  Run(0.2);
  Outcome().OnClickContinue();
  Run(1.5);  // the advertisement is watched to its end
  ASSERT_FALSE(GameSystem::IsGameOver);
  if (takenOut) {
    // Longer than the menu's one-second wait, so a stale contact from the overlay would have
    // opened the menu by now.
    Run(1.5);
    EXPECT_FALSE(Shown("FinishMenu")) << "nothing is in the finish";
    // Crates 7 and 8 are now off the truck, and the six left match the full load of six set above.
    IntoFinish(Find("Load/Crate7"));
  }
  Run(1.5);
  EXPECT_TRUE(Shown("FinishMenu"));
  EXPECT_FALSE(Shown("FailScreen"));
  EXPECT_EQ(EventCount("level_finish", "result", "win"), 1);
}

INSTANTIATE_TEST_SUITE_P(Crate, FinishAfterContinue, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "TakenOutFirst" : "StillInside");
                         });

TEST_F(LevelEnd, ACratePushedIntoWaterIsNoTruckInWater) {
  Load();
  Run(2.5);
  IntoWater(Find("Load/Crate3"));
  // Long enough to be sure: the truck's own dip is registered within 0.3 seconds.
  Run(0.5);
  EXPECT_FALSE(GameSystem::CarUnderWater);
  EXPECT_FALSE(Shown("WaterOverlay"));
}

TEST_F(LevelEnd, TheStarsShowThisLevelsGradeFromTheFirstFrame) {
  // Static, so it outlives the scene change and would show one star until the first regular update
  // if the level did not grade itself at start.
  GameSystem::YouHaveStarsGS = 1;  // what the last level ended with
  Load();
  EXPECT_TRUE(Shown("Stars/Star3")) << "a full load is three stars";
  EXPECT_FALSE(Shown("Stars/Star1"));
}

TEST_F(LevelEnd, StarsOfTheLevelFollowTheGradeEverySecond) {
  Load();
  Run(2.5);
  EXPECT_TRUE(Shown("Stars/Star3"));
  // Four of eight crates off: 50 %, two stars.
  for (int i = 1; i <= 4; ++i) Put(Find("Load/Crate" + std::to_string(i)), Vec3(-20.0f - 2.0f * i, 0.3f, -10));
  // Longer than the one-second interval between updates, so at least one falls after the crates
  // have left.
  Run(1.2);
  EXPECT_EQ(GameSystem::YouHaveStarsGS, 2);
  EXPECT_TRUE(Shown("Stars/Star2"));
  EXPECT_FALSE(Shown("Stars/Star3"));
  EXPECT_FALSE(Shown("Stars/Star1"));
}

}  // namespace
}  // namespace outcome_test
