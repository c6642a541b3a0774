/*
 * Checks when a spawner releases flocks, how a flock flies and when it disappears, by stepping a
 * small scene frame by frame. The scene holds a spawner with a switched-off flock as its template,
 * and Flocks() is expected to find released copies but not that template. Times are compared with
 * some slack because events fall on whole frames.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/ambient/birds_behaviour.h"
#include "game/ambient/random_music_player.h"
#include "support/world_fixture.h"

namespace {

class Birds : public testsupport::WorldFixture {
 protected:
  void LoadSpawner(float lifetime) {
    LoadScene("Birds", R"({"objects": [{"name": "Spawner", "position": [5, 20, -3], "rotation": [0, 90, 0],
      "components": [{"type": "BirdsBehaviour", "birdsPrefab": "Spawner/Flock"}],
      "children": [{"name": "Flock", "active": false,
        "components": [{"type": "BirdsFlight", "speed": 10, "climb": 1, "bobHeight": 0, "lifetime": )" +
                           std::to_string(lifetime) + R"(}]}]}]})");
  }
  std::vector<BirdsFlight*> Flocks() { return world().FindObjectsOfType<BirdsFlight>(); }
};

TEST_F(Birds, FlocksStartAfterTwoToFourSecondsThenEveryFiveToNineteen) {
  // This lifetime outlasts the 90 second run, so the number of flocks can only grow and each
  // increase marks a start.
  LoadSpawner(1000);
  std::vector<float> starts;
  while (engine::Time::time < 90) {
    const size_t before = Flocks().size();
    world().Frame();
    if (Flocks().size() > before) starts.push_back(engine::Time::time);
    ASSERT_LE(Flocks().size(), before + 1) << "two flocks in one frame";
  }
  // Even the slowest allowed timing gives four starts: 4.1 + 3 * 19.1 = 61.4 seconds, well within
  // 90.
  ASSERT_GE(starts.size(), 4u);
  EXPECT_GT(starts[0], 2.0f);
  EXPECT_LE(starts[0], 4.1f);
  for (size_t i = 1; i < starts.size(); ++i) {
    const float gap = starts[i] - starts[i - 1];
    EXPECT_GE(gap, 5.0f) << "flock " << i;
    EXPECT_LE(gap, 19.1f) << "flock " << i;
  }
  // The template itself stays put and switched off.
  EXPECT_FALSE(world().Find("Spawner/Flock")->activeSelf());
}

TEST_F(Birds, AFlockSetsOffFromTheSpawnerAlongItsHeadingClimbingAndIsGoneAfterItsLifetime) {
  LoadSpawner(3);
  while (Flocks().empty() && engine::Time::time < 5) world().Frame();
  ASSERT_EQ(Flocks().size(), 1u);
  BirdsFlight* flock = Flocks()[0];
  engine::Transform& t = flock->transform();
  EXPECT_TRUE(flock->object().activeInHierarchy());
  // The flock may already have flown for a frame when it is first seen. At speed 10 the slack of
  // 0.5 covers 0.05 seconds.
  EXPECT_NEAR(glm::distance(t.position(), engine::Vec3(5, 20, -3)), 0, 0.5f);
  const engine::Vec3 start = t.position();

  world().RunSeconds(1);
  const engine::Vec3 moved = t.position() - start;
  // Heading 90 degrees about y: forward is +x.
  EXPECT_NEAR(moved.x, 10, 0.5f);
  EXPECT_NEAR(moved.y, 1, 0.1f);
  EXPECT_NEAR(moved.z, 0, 0.01f);

  world().RunSeconds(2.2);
  // By now 3.2 seconds have passed against a lifetime of 3. The old pointer may dangle, so it is
  // compared and not dereferenced.
  for (BirdsFlight* f : Flocks()) EXPECT_NE(f, flock) << "the flock outlived its lifetime";
}

TEST_F(Birds, ASpawnerWithoutAFlockReleasesNothingAndKeepsRunning) {
  LoadScene("Birds", R"({"objects": [{"name": "Spawner", "components": [{"type": "BirdsBehaviour"}]}]})");
  // Six seconds is past the latest first start of about 4 seconds, so a release would have shown.
  world().RunSeconds(6);
  EXPECT_TRUE(Flocks().empty());
}

}  // namespace

namespace {

// The shipped prefabs name the synthesised clips, so this needs the generated audio built.
TEST_F(Birds, TheShippedPrefabsLoadAndTheirFlockFlies) {
  LoadScene("Menu", R"({"objects": [{"prefab": "RandomMusicPlayer"},
    {"prefab": "BirdsBehaviour", "name": "Spawner", "position": [0, 30, 0]}]})");
  world().RunSeconds(5);
  EXPECT_NE(RandomMusicPlayer::Instance, nullptr);
  // With the timing checked above, the first flock is out by about 4.1 seconds and a second cannot
  // follow before 7, so there is exactly one at 5.
  ASSERT_EQ(Flocks().size(), 1u);
  EXPECT_GT(Flocks()[0]->transform().position().z, 1.0f);
}

}  // namespace
