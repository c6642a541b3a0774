// What every generated level scene must hold for its two layouts to be fair and drivable: a big
// enough ground, a route from the spawn through the finish that keeps out of the water, a track
// of a proper length and a load of at least eight pieces that the spawn puts on the truck.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/terrain.h"
#include "game/core/cargo_counter.h"
#include "game/core/cargo_setup.h"
#include "game/garage/car_prefab_changer.h"
#include "game/session/level_session.h"
#include "game/vehicle/route_driver.h"
#include "support/world_fixture.h"

namespace {

using engine::Vec3;

// Each case writes its layout argument into a static of LevelManager_GS and then loads the scene,
// and the test bodies read the loaded world by type, name and tag. The order matters, since the
// static outlives a test and would otherwise still hold the previous case's value. Checks on the
// finish and the water share one box test, fed with route points raised above the road. The suite
// at the end walks ten scenes in one world and gathers totals over them.
struct Layout {
  int scene;
  // "1" or "2". The pointer refers to a string literal, so copying a Layout into the parameter
  // list leaves nothing to free.
  const char* argument;
};

class LevelContent : public testsupport::WorldFixture, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    LevelManager_GS::LevelManager_Argument = GetParam().argument;
    // A fatal failure in SetUp keeps GoogleTest from running the body, so the tests below can
    // count on a loaded scene.
    ASSERT_TRUE(world().LoadSceneNow(Scene())) << Scene();
  }
  std::string Scene() const { return "Level_" + std::to_string(GetParam().scene); }

  // Whether a point lies inside the box collider of an object (in the box's own frame).
  static bool Inside(engine::Object& o, const Vec3& world, float margin) {
    auto* box = o.GetComponent<engine::BoxCollider>();
    // An object without a box contains no point, so a finish lacking one fails the search for the
    // point that passes through it.
    if (!box) return false;
    // Working in the box's own frame lets a turned box be tested with three plain comparisons.
    const Vec3 local = o.transform().InverseTransformPoint(world) - box->center();
    // The margin widens the box on every side: a side of 4 with a margin of 1 reaches 3 from the
    // centre instead of 2.
    const Vec3 half = box->size() * 0.5f + Vec3(margin);
    return std::fabs(local.x) <= half.x && std::fabs(local.y) <= half.y && std::fabs(local.z) <= half.z;
  }
};

TEST_P(LevelContent, TheGroundIsAtLeast513SamplesOverFiveHundredMetres) {
  auto* terrain = world().FindObjectOfType<engine::Terrain>();
  ASSERT_NE(terrain, nullptr);
  EXPECT_GE(terrain->gridColumns(), 513);
  EXPECT_GE(terrain->gridRows(), 513);
  EXPECT_GE(terrain->size.x, 500);
  EXPECT_GE(terrain->size.z, 500);
  EXPECT_GT(terrain->size.y, 3) << "a ground with no relief is a flat fallback, not the height map";
  EXPECT_GE(terrain->treeInstances().size(), 300u);
}

TEST_P(LevelContent, TheRouteRunsFromTheSpawnThroughTheFinishAndKeepsOutOfTheWater) {
  LevelRoute* route = world().FindObjectOfType<LevelRoute>();
  ASSERT_NE(route, nullptr) << "one active route per layout";
  // Fatal, because front() further down needs a route that is not empty.
  ASSERT_GE(route->points.size(), 100u);
  // Speeds belong to points by index, so the two lists must be equally long.
  EXPECT_EQ(route->speedsKmh.size(), route->points.size());
  for (float v : route->speedsKmh) EXPECT_GE(v, 5.0f);

  engine::Object* spawn = world().Find("CarSpawn");
  ASSERT_NE(spawn, nullptr);
  const Vec3 s = spawn->transform().position();
  EXPECT_LT(glm::length(route->points.front() - s), 2.0f) << "the route starts where the truck stands";

  std::vector<engine::Object*> finishes;
  // Finishes whose own object or a parent is switched off are left out, which leaves those of the
  // layout being played.
  for (engine::Object* f : world().FindAllWithTag("Finish"))
    if (f->activeInHierarchy()) finishes.push_back(f);
  ASSERT_EQ(finishes.size(), 1u) << "one finish in the playing layout";
  // The list's size stands for "not found". The loop ends at the first point inside the trigger,
  // so the length below runs to where the route enters it.
  size_t through = route->points.size();
  for (size_t i = 0; i < route->points.size() && through == route->points.size(); ++i)
    if (Inside(*finishes[0], route->points[i] + Vec3(0, 1, 0), 0)) through = i;
  ASSERT_LT(through, route->points.size()) << "the route passes through the finish trigger";
  const float length = route->LengthTo(through);
  EXPECT_GE(length, 400) << "start to finish";
  EXPECT_LE(length, 2000) << "start to finish";

  const auto water = world().FindAllWithTag("Water");
  // With the lift of 0.8 and the margin of 1, a road point within an upright, unscaled volume's
  // outline fails unless it lies more than 0.2 m above the volume's top.
  for (size_t i = 0; i < route->points.size(); ++i)
    for (engine::Object* w : water)
      // The truck's body rides about a metre above the road: that is what must stay dry.
      ASSERT_FALSE(Inside(*w, route->points[i] + Vec3(0, 0.8f, 0), 1.0f))
          << "route point " << i << " at " << route->points[i].x << ", " << route->points[i].z << " is in "
          << w->Path();
}

TEST_P(LevelContent, EveryLoadHasAtLeastEightPiecesAndTheSpawnPutsItOnTheTruck) {
  auto* changer = world().Find("CarSpawn")->GetComponent<CarPrefabChanger>();
  ASSERT_NE(changer, nullptr);
  std::set<engine::Object*> listed(changer->Loads.begin(), changer->Loads.end());
  int active = 0;
  // Passing true brings in loads that are switched off too, which is why the active ones are
  // counted separately.
  for (TagGiver* tagger : world().FindObjectsOfType<TagGiver>(true)) {
    engine::Object& load = tagger->object();
    EXPECT_TRUE(listed.count(&load)) << load.Path() << " is not moved onto the truck";
    auto* counter = load.GetComponent<Timer_and_Cargo_Counter>();
    ASSERT_NE(counter, nullptr) << load.Path();
    // Each direct child of a load counts as one piece, so an extra child that is not cargo would
    // upset this equality.
    EXPECT_EQ(counter->TrigersOnStart, static_cast<float>(load.children().size())) << load.Path();
    EXPECT_GE(load.children().size(), 8u) << load.Path();
    active += load.activeInHierarchy() ? 1 : 0;
  }
  EXPECT_EQ(active, 1) << "exactly one load, and so one counter, runs";
}

std::vector<Layout> AllLayouts() {
  std::vector<Layout> out;
  for (int scene = 1; scene <= 10; ++scene)
    for (const char* argument : {"1", "2"}) out.push_back({scene, argument});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Layouts, LevelContent, ::testing::ValuesIn(AllLayouts()),
                         [](const ::testing::TestParamInfo<Layout>& p) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // each name must be unique: scene 3 with "2" gives Level_3_Layout2.
                           return "Level_" + std::to_string(p.param.scene) + "_Layout" + p.param.argument;
                         });

// Over the game as a whole: enough water, and enough kinds of cargo.
class LevelSet : public testsupport::WorldFixture {};

TEST_F(LevelSet, AtLeastFourScenesHaveWaterAndTheLoadsComeInAtLeastThreeKinds) {
  int withWater = 0;
  std::set<std::string> kinds;
  for (int scene = 1; scene <= 10; ++scene) {
    LevelManager_GS::LevelManager_Argument = "1";
    ASSERT_TRUE(world().LoadSceneNow("Level_" + std::to_string(scene)));
    // A scene adds one however many water objects it has.
    withWater += world().FindAllWithTag("Water").empty() ? 0 : 1;
    for (TagGiver* tagger : world().FindObjectsOfType<TagGiver>(true))
      for (const auto& piece : tagger->object().children()) {
        std::string name = piece->name();
        // Without its digits a numbered piece falls together with its siblings: "Crate1" and
        // "Crate12" would both count as "Crate".
        name.erase(std::remove_if(name.begin(), name.end(), ::isdigit), name.end());
        kinds.insert(name);
      }
  }
  EXPECT_GE(withWater, 4);
  EXPECT_GE(kinds.size(), 3u);
}

}  // namespace
