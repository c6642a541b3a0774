// Every level of the catalogue, proven playable: the route driver takes truck 1 with the automatic
// gearbox from the start to the finish through the player's own inputs, and a loaded truck left
// standing at the start keeps its whole load. Real level scenes, headless, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "engine/render/terrain.h"
#include "game/core/cargo_counter.h"
#include "game/session/game_system.h"
#include "game/vehicle/axis_car_controller.h"
#include "game/vehicle/route_driver.h"
#include "support/world_fixture.h"

namespace {

constexpr int kLevels = 20;

// The driver takes the given truck, with the automatic gearbox and automatic reverse.
void DriveTruck(int carNum) {
  engine::Prefs::SetInt("CarNum", carNum);
  engine::Prefs::SetInt("AutoTransmission", 1);
  engine::Prefs::SetInt("AutoRevers", 1);
}
constexpr float kLevelTime = 300;  // no remote settings in tests: the level's own time

class Playability : public testsupport::WorldFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    DriveTruck(1);
  }
  std::string Level() const { return "Level" + std::to_string(GetParam()); }

  // Runs frames until the autopilot knows how the level went, or `limit` game seconds pass.
  bool RunAutopilot(LevelAutopilot& pilot, float limit) {
    std::string error;
    if (!pilot.Start(Level(), error)) {
      ADD_FAILURE() << error;
      return false;
    }
    for (int i = 0; i < static_cast<int>(limit * 60); ++i) {
      world().Frame();
      if (pilot.Update()) return true;
    }
    return false;
  }
};

TEST_P(Playability, TheRouteDriverFinishesTheLevelInTimeWithAtLeastOneStar) {
  LevelAutopilot pilot;
  const float limit = LevelAutopilot::kLoadLimit + kLevelTime + LevelAutopilot::kOvertime + 5;
  ASSERT_TRUE(RunAutopilot(pilot, limit)) << Level() << ": no outcome within " << limit << " s";
  const LevelAutopilot::Result& r = pilot.result();
  // The figures of every level, for whoever tunes the levels.
  std::printf("%s recoveries=%d\n", pilot.Line().c_str(), pilot.driver() ? pilot.driver()->recoveries : -1);
  EXPECT_TRUE(r.finished) << pilot.Line();
  EXPECT_GE(r.stars, 1) << pilot.Line();
  EXPECT_LT(r.time, kLevelTime) << pilot.Line();
  EXPECT_GT(r.time, 20) << "a finish this early means the route or the finish is misplaced: " << pilot.Line();
}

TEST_P(Playability, ALoadedTruckLeftStandingAtTheStartLosesNoPieceInAMinute) {
  LevelAutopilot pilot;
  std::string error;
  ASSERT_TRUE(pilot.Start(Level(), error)) << error;
  // Only as far as the level being there; nobody touches the controls.
  engine::Object* truck = nullptr;
  for (int i = 0; i < static_cast<int>(LevelAutopilot::kLoadLimit * 60) && !truck; ++i) {
    world().Frame();
    if (world().activeScene() && world().activeScene()->name().rfind("Level_", 0) == 0) truck = world().Find("Truck");
  }
  ASSERT_NE(truck, nullptr) << Level() << " never came up";
  Timer_and_Cargo_Counter* counter = world().FindObjectOfType<Timer_and_Cargo_Counter>();
  ASSERT_NE(counter, nullptr);
  ASSERT_GT(counter->TrigersOnStart, 7) << "every layout carries at least eight pieces";
  world().RunSeconds(60);
  EXPECT_FLOAT_EQ(counter->TrigerArraySumm, counter->TrigersOnStart) << Level();
  EXPECT_FLOAT_EQ(GameSystem::trigerCountPercentageGS, 100) << Level();
  EXPECT_FALSE(GameSystem::IsGameOver) << Level();
  auto* body = truck->GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_LT(glm::length(body->velocity()), 0.2f) << Level() << ": the truck creeps away from the start";
}

INSTANTIATE_TEST_SUITE_P(Levels, Playability, ::testing::Range(1, kLevels + 1),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

// How the difficulty rises over the twenty: the same driver careless everywhere, heedless of
// crests, leaning rough stretches, descents and bends. The first levels forgive it; from Level11 on
// it costs cargo, the more the later the level. Which pieces fall and whether the truck rolls is
// chaotic (a km/h more or less, or one more static body in the level, turns a run around), so every
// level is driven at each of a band of flat-out speeds and the levels are judged on the means, by
// margins well inside what the runs show.
class CarelessDriving : public testsupport::WorldFixture {
 protected:
  static constexpr int kSlowest = 54, kFastest = 66;  // km/h, every whole one between
  static constexpr int kRuns = kFastest - kSlowest + 1;

  void SetUp() override {
    WorldFixture::SetUp();
    DriveTruck(1);
  }
  LevelAutopilot::Result Drive(const std::string& level, float kmh) {
    RestartWorld();
    LevelAutopilot pilot;
    std::string error;
    EXPECT_TRUE(pilot.Start(level, error)) << error;
    const float limit = LevelAutopilot::kLoadLimit + kLevelTime + LevelAutopilot::kOvertime + 5;
    bool over = false;
    for (int i = 0; i < static_cast<int>(limit * 60) && !over; ++i) {
      world().Frame();
      over = pilot.Update();
      if (pilot.driver()) {
        pilot.driver()->flatOut = true;
        pilot.driver()->flatOutKmh = kmh;
      }
    }
    EXPECT_TRUE(over) << level << " at " << kmh << " km/h: no outcome within " << limit << " s";
    return pilot.result();
  }
};

TEST_F(CarelessDriving, IsForgivenOnTheFirstLevelsAndCostsMoreCargoTheLaterTheLevel) {
  std::vector<float> cargo(kLevels + 1, 0);  // each level's mean over the runs
  for (int n = 1; n <= kLevels; ++n) {
    const std::string level = "Level" + std::to_string(n);
    int losing = 0, drowned = 0;
    std::string figures;
    for (int kmh = kSlowest; kmh <= kFastest; ++kmh) {
      const LevelAutopilot::Result r = Drive(level, static_cast<float>(kmh));
      const float kept = r.finished ? r.cargo : 0;  // a wrecked or drowned run kept nothing worth counting
      cargo[n] += kept / kRuns;
      losing += kept < 100;
      drowned += r.reason == "water";
      char one[32];
      std::snprintf(one, sizeof one, " %d:%.0f%s", kmh, kept, r.finished ? "" : "*");
      figures += one;
      if (n <= 4) {
        EXPECT_TRUE(r.finished) << "gentle country forgives speed: " << level << " at " << kmh << " km/h";
        EXPECT_GE(r.stars, 2) << level << " at " << kmh << " km/h";
      }
    }
    // The figures of every run, km/h:cargo kept, * where the run failed; for whoever tunes the levels.
    std::printf("careless: %s mean %.1f,%s\n", level.c_str(), cargo[n], figures.c_str());
    if (n >= 11) {
      EXPECT_GT(losing, 0) << "late in the game speed costs cargo: " << level;
      EXPECT_LT(drowned * 3, kRuns) << "the careless runs should pay in cargo, not end in the water: " << level;
    }
  }
  auto mean = [&](int from, int to) {
    float sum = 0;
    for (int n = from; n <= to; ++n) sum += cargo[n];
    return sum / static_cast<float>(to - from + 1);
  };
  std::printf("careless cargo by stage: levels 1-10 %.1f, 11-16 %.1f, 17-20 %.1f\n", mean(1, 10), mean(11, 16),
              mean(17, 20));
  EXPECT_LT(mean(11, 16), mean(1, 10) - 5) << "the second half asks for more care than the first";
  EXPECT_LT(mean(17, 20), mean(11, 16) - 10) << "the last four levels are the hardest";
  std::printf("careless cargo: levels 15+16 %.1f, levels 19+20 %.1f\n", cargo[15] + cargo[16], cargo[19] + cargo[20]);
  EXPECT_LT(cargo[19] + cargo[20], cargo[15] + cargo[16] - 10) << "the last two levels are harsher than 15 and 16";
}

}  // namespace

namespace {

// The driver on its own, on real levels: what it sends and what becomes of the truck.
class RouteDriving : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    DriveTruck(1);
  }
  // Starts a level through the catalogue and runs until its truck stands at the start.
  engine::Object* StartLevel(LevelAutopilot& pilot, const std::string& level) {
    std::string error;
    EXPECT_TRUE(pilot.Start(level, error)) << error;
    for (int i = 0; i < 60 * 60; ++i) {
      world().Frame();
      if (pilot.Update()) break;
      if (pilot.driver()) return world().Find("Truck");
    }
    ADD_FAILURE() << level << " never came up";
    return nullptr;
  }
};

TEST_F(RouteDriving, TheDriverReachesTheTruckThroughTheNamedInputsOnly) {
  LevelAutopilot pilot;
  engine::Object* truck = StartLevel(pilot, "Level1");
  ASSERT_NE(truck, nullptr);
  auto* controller = truck->GetComponent<AxisCarController>();
  ASSERT_NE(controller, nullptr);
  RouteDriver* driver = pilot.driver();
  float sentThrottle = 0, sentSteer = 0;
  for (int i = 0; i < 10 * 60; ++i) {
    sentThrottle = driver->throttle;
    sentSteer = driver->steer;
    world().Frame();
    // What the driver queued last frame is what the input system hands the truck this frame.
    ASSERT_FLOAT_EQ(engine::Input::GetAxisRaw(controller->throttleAxis), sentThrottle) << "frame " << i;
    ASSERT_FLOAT_EQ(engine::Input::GetAxisRaw(controller->steerAxis), sentSteer) << "frame " << i;
  }
  EXPECT_GT(controller->speedKmh(), 15) << "ten seconds of throttle on the meadow track";
  EXPECT_FLOAT_EQ(GameSystem::TouchThrottleGS, 0) << "the on-screen pedals are not used";
}

TEST_F(RouteDriving, ARouteIntoTheLakeEndsTheRunWithTheWaterReason) {
  LevelAutopilot pilot;
  engine::Object* truck = StartLevel(pilot, "Level15");  // the lake shore
  ASSERT_NE(truck, nullptr);
  LevelRoute* route = LevelRoute::Active();
  ASSERT_NE(route, nullptr);
  // A new route straight from the truck into the nearest water.
  const engine::Vec3 from = truck->transform().position();
  engine::Object* nearest = nullptr;
  for (engine::Object* w : world().FindAllWithTag("Water"))
    if (!nearest || glm::length(w->transform().position() - from) < glm::length(nearest->transform().position() - from))
      nearest = w;
  ASSERT_NE(nearest, nullptr);
  engine::Vec3 to = nearest->transform().position();
  to += glm::normalize(to - from) * 20.0f;  // well into it
  route->points.clear();
  route->speedsKmh.clear();
  for (float t = 0; t <= 1.0f; t += 0.02f) {
    route->points.push_back(from + (to - from) * t);
    route->speedsKmh.push_back(14);
  }
  for (int i = 0; i < 120 * 60 && !pilot.Update(); ++i) world().Frame();
  EXPECT_FALSE(pilot.result().finished);
  EXPECT_EQ(pilot.result().reason, "water") << pilot.Line();
  EXPECT_TRUE(GameSystem::CarUnderWater);
}

}  // namespace

namespace {

// Every truck of the garage can carry the loads, which are sized for the smallest bed.
class EveryTruck : public testsupport::WorldFixture, public ::testing::WithParamInterface<int> {};

TEST_P(EveryTruck, FinishesTheFirstLevelWithItsLoad) {
  DriveTruck(GetParam());
  LevelAutopilot pilot;
  std::string error;
  ASSERT_TRUE(pilot.Start("Level1", error)) << error;
  for (int i = 0; i < 400 * 60 && !pilot.Update(); ++i) world().Frame();
  std::printf("truck %d: %s\n", GetParam(), pilot.Line().c_str());
  EXPECT_TRUE(pilot.result().finished) << pilot.Line();
  EXPECT_GE(pilot.result().stars, 2) << pilot.Line();
}

INSTANTIATE_TEST_SUITE_P(Trucks, EveryTruck, ::testing::Range(1, 8),
                         [](const ::testing::TestParamInfo<int>& p) { return "Truck" + std::to_string(p.param); });

}  // namespace

namespace {

// Truck 1 on Level1 with the route driver at the wheel, up to the moment it takes over.
class DrivenOnLevel1 : public testsupport::WorldFixture {
 protected:
  void TakeTheWheel() {
    DriveTruck(1);
    std::string error;
    ASSERT_TRUE(pilot.Start("Level1", error)) << error;
    for (int i = 0; i < 60 * 60 && !pilot.driver(); ++i) {
      world().Frame();
      pilot.Update();
    }
    ASSERT_NE(pilot.driver(), nullptr);
  }
  LevelAutopilot pilot;
};

class StuckDriver : public DrivenOnLevel1 {};

TEST_F(StuckDriver, ATruckPushingAgainstAWallBacksOffAndTriesAgain) {
  ASSERT_NO_FATAL_FAILURE(TakeTheWheel());
  // A wall across the road 25 m ahead, wider than the road and taller than the truck.
  LevelRoute* route = LevelRoute::Active();
  ASSERT_NE(route, nullptr);
  const engine::Vec3 a = route->points[8], b = route->points[9];
  engine::Object* wall = world().CreateObject("Wall");
  wall->transform().SetPosition(a + engine::Vec3(0, 1.5f, 0));
  wall->transform().SetRotation(engine::math::LookRotation(b - a, engine::Vec3(0, 1, 0)));
  wall->AddComponent<engine::BoxCollider>()->SetSize(engine::Vec3(30, 3, 1));
  engine::Object* truck = world().Find("Truck");
  ASSERT_NE(truck, nullptr);
  float closest = 1e9f;
  for (int i = 0; i < 30 * 60 && pilot.driver()->recoveries == 0; ++i) {
    world().Frame();
    pilot.Update();
    closest = std::min(closest, glm::length(truck->transform().position() - a));
  }
  EXPECT_GE(pilot.driver()->recoveries, 1) << "stuck at the wall, it backs off";
  EXPECT_LT(closest, 5.0f) << "it drove up to the wall first";
  // Backing off means going backwards: a second later the truck is further from the wall.
  const float atWall = glm::length(truck->transform().position() - a);
  world().RunSeconds(1.5);
  EXPECT_GT(glm::length(truck->transform().position() - a), atWall + 0.5f);
}

}  // namespace

namespace {

class TreeTrunks : public DrivenOnLevel1 {};

// The solid trunks are the meshes gathered under the level's "TreeTrunks".
bool IsTrunk(const engine::Collider& c) {
  const engine::Object* group = c.object().parent();
  return group && group->name() == "TreeTrunks";
}

// The woods by the track are solid: a truck sent straight at the nearest tree stops against its
// trunk instead of driving through it.
TEST_F(TreeTrunks, ATruckDrivenAtATreeByTheTrackStopsAgainstIt) {
  ASSERT_NO_FATAL_FAILURE(TakeTheWheel());
  engine::Object* truck = world().Find("Truck");
  ASSERT_NE(truck, nullptr);
  const engine::Vec3 from = truck->transform().position();
  auto* terrain = engine::Terrain::activeTerrain();
  ASSERT_NE(terrain, nullptr);
  // The tree most nearly straight ahead, far enough for the truck to get going and line up, whose
  // trunk a ray at bumper height meets.
  engine::Vec3 forward = truck->transform().rotation() * engine::Vec3(0, 0, 1);
  forward.y = 0;
  forward = glm::normalize(forward);
  bool found = false;
  float best = 0, straightest = 0.9f;  // within about 25 degrees
  engine::Vec3 to{0, 0, 0};
  for (const engine::TreeInstance& t : terrain->treeInstances()) {
    const engine::Vec3 at = terrain->GetPosition() + t.position * terrain->size;
    engine::Vec3 d = at - from;
    d.y = 0;
    const float dist = glm::length(d);
    if (dist < 15 || dist > 60 || glm::dot(d / dist, forward) <= straightest) continue;
    // From just ahead of the truck's nose, so the ray starts clear of the truck itself.
    const engine::Vec3 along = d / dist;
    const engine::Vec3 eye = engine::Vec3(from.x, at.y + 1, from.z) + along * 4.0f;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(eye, along, dist, engine::Physics::DefaultRaycastLayers(), hit,
                                  engine::QueryTriggerInteraction::Ignore) ||
        !IsTrunk(*hit.collider) || std::fabs(hit.distance - (dist - 4)) > 0.5f)
      continue;
    straightest = glm::dot(d / dist, forward);
    best = dist;
    to = at;
    found = true;
  }
  ASSERT_TRUE(found) << "no solid tree ahead of the truck";
  to.y = from.y;
  const engine::Vec3 dir = glm::normalize(to - from);
  LevelRoute* route = LevelRoute::Active();
  ASSERT_NE(route, nullptr);
  route->points.clear();
  route->speedsKmh.clear();
  for (float t = 0; t <= best + 25; t += 1) {  // on through the tree, were it a picture
    route->points.push_back(from + dir * t);
    route->speedsKmh.push_back(15);
  }
  float furthest = -1e9f;
  for (int i = 0; i < 40 * 60 && !pilot.Update(); ++i) {
    world().Frame();
    furthest = std::max(furthest, glm::dot(truck->transform().position() - from, dir));
  }
  EXPECT_GT(furthest, best - 6) << "the truck reached the tree";
  EXPECT_LT(furthest, best) << "the truck drove through the trunk at " << to.x << ", " << to.z;
}

// The trunks are gathered by squares of ground, so that a body meets only the meshes of the trees
// near it: none spans more than a square and a trunk's lean, and a truck on the road overlaps few.
TEST_F(TreeTrunks, EachTrunkMeshCoversOnlyItsOwnPatchOfGround) {
  ASSERT_NO_FATAL_FAILURE(TakeTheWheel());
  const engine::Object* group = world().Find("TreeTrunks");
  ASSERT_NE(group, nullptr);
  engine::Object* truck = world().Find("Truck");
  ASSERT_NE(truck, nullptr);
  engine::Vec3 tmin, tmax;
  ASSERT_NE(truck->GetComponentInChildren<engine::Collider>(), nullptr);
  truck->GetComponentInChildren<engine::Collider>()->GetBounds(tmin, tmax);
  constexpr float kWidest = 32;
  int meshes = 0, overlapping = 0;
  for (const auto& child : group->children()) {
    const auto* mesh = child->GetComponent<engine::Collider>();
    ASSERT_NE(mesh, nullptr) << child->name();
    engine::Vec3 lo, hi;
    mesh->GetBounds(lo, hi);
    EXPECT_LE(hi.x - lo.x, kWidest) << child->name();
    EXPECT_LE(hi.z - lo.z, kWidest) << child->name();
    ++meshes;
    overlapping += lo.x <= tmax.x && tmin.x <= hi.x && lo.z <= tmax.z && tmin.z <= hi.z;
  }
  EXPECT_GT(meshes, 4) << "Level1's trunks stand along its whole track";
  EXPECT_LE(overlapping, 4) << "a truck on the road meets only the trees beside it";
}

// What stops the truck is the bark it is seen to hit: felt from four sides at bumper height, each
// solid trunk lies inside its drawn stem (at most 0.24 m round there) and is no mere stick; a bush
// has nothing solid in it.
TEST_F(TreeTrunks, EachSolidTrunkStandsInsideTheStemTheTreeIsDrawnWith) {
  ASSERT_NO_FATAL_FAILURE(TakeTheWheel());
  auto* terrain = engine::Terrain::activeTerrain();
  ASSERT_NE(terrain, nullptr);
  // From a metre out: near enough that a neighbour's trunk is seldom in the way (one nearer than
  // half a metre is that neighbour's), far enough to feel a trunk put beside its tree.
  constexpr float kFrom = 1, kBarkAtMost = 0.24f, kTrunkAtLeast = 0.1f, kNeighbour = 0.5f;
  int felt = 0, bushes = 0;
  for (const engine::TreeInstance& t : terrain->treeInstances()) {
    const engine::Vec3 foot = terrain->TreeWorldPosition(t);
    const bool bush = terrain->treeMeshes.at(static_cast<size_t>(t.kind)).find("bush") != std::string::npos;
    bool solid = false;
    for (const engine::Vec3 side : {engine::Vec3(1, 0, 0), engine::Vec3(-1, 0, 0), engine::Vec3(0, 0, 1), engine::Vec3(0, 0, -1)}) {
      engine::RaycastHit hit;
      const engine::Vec3 eye = foot + engine::Vec3(0, 1, 0) + side * kFrom;
      if (!engine::Physics::Raycast(eye, -side, kFrom, engine::Physics::DefaultRaycastLayers(), hit,
                                    engine::QueryTriggerInteraction::Ignore) ||
          !IsTrunk(*hit.collider) || hit.distance < kNeighbour)
        continue;
      if (bush) {
        ADD_FAILURE() << "a solid bush at " << foot.x << ", " << foot.z;
        continue;
      }
      solid = true;
      EXPECT_GE(hit.distance, kFrom - kBarkAtMost) << "a trunk outside the bark at " << foot.x << ", " << foot.z;
      EXPECT_LE(hit.distance, kFrom - kTrunkAtLeast) << "a trunk thinner than the tree at " << foot.x << ", " << foot.z;
    }
    felt += solid;
    bushes += bush;
  }
  EXPECT_GT(felt, 50) << "the trees by the track of Level1 are solid";
  EXPECT_GT(bushes, 0) << "Level1 has bushes to feel";
}

}  // namespace
