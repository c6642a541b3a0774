// Counting the cargo: real crates falling onto a bed with counting volumes, the percentage and the
// star grade that follow from it.
#include <gtest/gtest.h>

#include <cmath>

#include "cargo_level.h"
#include "engine/core/log.h"
#include "game/core/cargo_setup.h"

namespace cargotest {
namespace {

using CargoCount = CargoLevel;

TEST_F(CargoCount, CratesOnTheBedAreCountedAndEachOneThrownOffLowersTheGradeEvenAfterTheFinish) {
  LevelPlan plan;
  plan.extra.push_back(Load("Cargo", FourCrates()));
  Start(plan);
  Run(2.5);
  ASSERT_EQ(VolumeAt("Truck/BedTrigger")->TrigerCount, 4);
  EXPECT_EQ(GameSystem::trigerCountPercentageGS, 100);
  EXPECT_EQ(GameSystem::YouHaveStarsGS, 3);

  ThrowOff("Cargo/Crate1");
  Run(2);
  ASSERT_GT(std::fabs(world().Find("Cargo/Crate1")->transform().position().x), 1.5f) << "it did land beside the truck";
  EXPECT_EQ(Counter()->TrigerArraySumm, 3);
  EXPECT_EQ(GameSystem::trigerCountPercentageGS, 75);
  EXPECT_EQ(GameSystem::YouHaveStarsGS, 2);

  // Across the finish the clock stops, but what falls off afterwards still counts against the load.
  GameSystem::FinishCrossedGS = 1;
  const float timer = GameSystem::Timer;
  ThrowOff("Cargo/Crate2");
  ThrowOff("Cargo/Crate3");
  Run(2);
  EXPECT_EQ(GameSystem::trigerCountPercentageGS, 25);
  EXPECT_EQ(GameSystem::YouHaveStarsGS, 1);
  ThrowOff("Cargo/Crate4");
  Run(2);
  EXPECT_EQ(GameSystem::trigerCountPercentageGS, 0);
  EXPECT_EQ(GameSystem::YouHaveStarsGS, 0);
  EXPECT_EQ(GameSystem::Timer, timer);
}

TEST_F(CargoCount, AnEmptyBedCountsAsFullForTwoSecondsOnlyAndNotAgainAfterAContinue) {
  Start({});  // four pieces expected, none there
  RunFrames(15, 0.125);
  EXPECT_EQ(GameSystem::trigerCountPercentageGS, 100) << "at 1.875 s";
  EXPECT_EQ(GameSystem::YouHaveStarsGS, 3);
  RunFrames(1, 0.125);
  EXPECT_EQ(GameSystem::trigerCountPercentageGS, 0) << "at 2 s";
  EXPECT_EQ(GameSystem::YouHaveStarsGS, 0);

  // A continue far below the level time does not bring the grace back.
  GameSystem::IsGameOver = true;
  RunFrames(4, 0.125);
  GameSystem::IsGameOver = false;
  GameSystem::Timer = 120;
  RunFrames(1, 0.125);
  EXPECT_EQ(GameSystem::trigerCountPercentageGS, 0);
  // A continue back within two seconds of the level time does.
  GameSystem::Timer = 299.5f;
  RunFrames(1, 0.125);
  EXPECT_EQ(GameSystem::trigerCountPercentageGS, 100);
}

TEST_F(CargoCount, StarThresholdsFallExactlyAtFiveFortyNineAndOneHundredPercent) {
  // Two volumes whose counts the table sets directly, as a level may set their starting values.
  LevelPlan plan;
  plan.volumePaths = {"Truck/BedTrigger", "Truck/CabTrigger"};
  plan.truckVolumes = Json::array({Volume("BedTrigger"), Volume("CabTrigger")});
  Start(plan);
  Run(2.25);  // past the first two seconds
  struct Case {
    float inside, onStart;
    float percent;
    int stars;
  };
  const Case cases[] = {
      {49, 1000, 4.9f, 0},   {50, 1000, 5, 1},     {489, 1000, 48.9f, 1}, {490, 1000, 49, 2},
      {999, 1000, 99.9f, 2}, {1000, 1000, 100, 3}, {1100, 1000, 110, 3},  // more inside than loaded: not capped
      {0, 0, NAN, 3},  // a level without TrigersOnStart grades as full
      {3, 0, INFINITY, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inside << " of " << c.onStart);
    VolumeAt("Truck/BedTrigger")->TrigerCount = std::floor(c.inside / 2);
    VolumeAt("Truck/CabTrigger")->TrigerCount = c.inside - std::floor(c.inside / 2);
    Counter()->TrigersOnStart = c.onStart;
    world().RunFrames(1);
    EXPECT_EQ(Counter()->TrigerArraySumm, c.inside);
    EXPECT_EQ(GameSystem::YouHaveStarsGS, c.stars);
    if (std::isnan(c.percent)) {
      EXPECT_TRUE(std::isnan(GameSystem::trigerCountPercentageGS));
    } else {
      EXPECT_FLOAT_EQ(GameSystem::trigerCountPercentageGS, c.percent);
    }
  }
}

TEST_F(CargoCount, TagGiverMakesEveryColliderOfALoadCountInEveryVolumeItIsIn) {
  // One crate with a lid on a child and a label below that, one plain crate, and a stray crate
  // that is not part of the load. They start resting on the bed, and the first frame is long, so
  // the physics steps that see them inside come before any component has started.
  const float rest = kBedTop + 0.2f;
  Json lid = Json::array({Json{{"name", "Lid"},
                               {"position", {0, 0.3, 0}},
                               {"components", {{{"type", "BoxCollider"}, {"size", {0.4, 0.2, 0.4}}}}},
                               {"children", {{{"name", "Label"}}}}}});
  LevelPlan plan;
  plan.trigersOnStart = 3;
  plan.volumePaths = {"Truck/BedTrigger", "Truck/Overlap"};
  plan.truckVolumes = Json::array({Volume("BedTrigger"), Volume("Overlap")});
  plan.extra.push_back(
      Load("Cargo", Json::array({Crate("Boxed", Vec3(-0.5f, rest, 0), lid), Crate("Plain", Vec3(0.5f, rest, 0.5f))})));
  plan.extra.push_back(Load("Stray", Json::array({Crate("Loose", Vec3(0.5f, rest, -0.8f))}), false));
  Start(plan);
  world().Frame(0.25);
  Run(1);

  for (const char* path : {"Cargo", "Cargo/Boxed", "Cargo/Boxed/Lid", "Cargo/Boxed/Lid/Label", "Cargo/Plain"})
    EXPECT_EQ(world().Find(path)->tag, "PlayerPrefToDisable") << path;
  EXPECT_EQ(world().Find("Stray/Loose")->tag, "Untagged");
  EXPECT_EQ(world().Find("Cargo")->GetComponent<TagGiver>()->Objects.size(), 5u);
  // Lid and crate are two colliders of one body and count twice; the stray one not at all.
  EXPECT_EQ(VolumeAt("Truck/BedTrigger")->TrigerCount, 3);
  EXPECT_EQ(VolumeAt("Truck/Overlap")->TrigerCount, 3);
  EXPECT_EQ(Counter()->TrigerArraySumm, 6);
}

TEST_F(CargoCount, AnEmptySlotInTheVolumeListIsSkippedWithALogLine) {
  LevelPlan plan;
  plan.volumePaths = {"Truck/BedTrigger"};
  plan.extra.push_back(Load("Cargo", FourCrates()));
  Json level = Level(plan);
  level["objects"][2]["components"][0]["TrigerCounter"] = Json::array({nullptr, "Truck/BedTrigger"});
  LoadScene("CargoLevel", level.dump());
  Run(2.5);
  EXPECT_EQ(Counter()->TrigerArraySumm, 4);
  EXPECT_EQ(GameSystem::trigerCountPercentageGS, 100);
  EXPECT_TRUE(engine::Log::Contains("counting volume 0 is empty"));
}

}  // namespace
}  // namespace cargotest
