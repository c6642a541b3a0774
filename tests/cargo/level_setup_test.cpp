// What a level scene sets up when it is created: its layout by the catalogue argument, and one
// of its alternative loads at random.
#include <gtest/gtest.h>

#include <set>

#include "cargo_level.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/core/cargo_setup.h"
#include "game/core/level_config.h"
#include "game/session/level_session.h"

namespace cargotest {
namespace {

using LevelSetup = CargoLevel;

TEST_F(LevelSetup, TheArgumentOneShowsTheFirstLayoutAndAnythingElseTheSecond) {
  struct Case {
    const char* argument;
    bool first;
  };
  const Case cases[] = {
      {"1", true},    {" 1\r\n", true}, {"+1", true},  {"01", true},  {"2", false},          {"", false},
      {"one", false}, {"1.0", false},   {"1a", false}, {"-1", false}, {"4294967297", false},  // would be 1 if it wrapped around
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.argument << '"');
    LevelManager_GS::LevelManager_Argument = c.argument;
    // The scene leaves the first layout off and the second on; both must follow the argument.
    LoadScene("Level", R"({"objects": [
      {"name": "Config", "components": [{"type": "LevelConfig", "m_p1": "Layout1", "m_p2": "Layout2"}]},
      {"name": "Layout1", "active": false},
      {"name": "Layout2"}]})");
    EXPECT_EQ(world().Find("Layout1")->activeSelf(), c.first);
    EXPECT_EQ(world().Find("Layout2")->activeSelf(), !c.first);
  }
}

TEST_F(LevelSetup, OneLoadOfSeveralIsChosenAtRandomAndOnlyItIsCounted) {
  // Loads of one, two and three crates: the count on the bed tells which one is on the truck.
  const auto plan = [] {
    LevelPlan s;
    Json loads = Json::array();
    Json crates = FourCrates();
    for (int n = 1; n <= 3; ++n) {
      Json load = Json::array();
      for (int i = 0; i < n; ++i) load.push_back(crates[static_cast<size_t>(i)]);
      s.extra.push_back(Load("Load" + std::to_string(n), load));
    }
    s.extra.push_back(
        Json{{"name", "Changer"},
             {"components", {{{"type", "CargoRandomChanger"}, {"Cargos", {"Load1", "Load2", "Load3"}}}}}});
    return s;
  }();

  std::set<int> chosen;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    engine::Random::Seed(seed);
    Start(plan);
    int active = 0;
    for (int n = 1; n <= 3; ++n)
      if (world().Find("Load" + std::to_string(n))->activeSelf()) {
        ++active;
        chosen.insert(n);
      }
    ASSERT_EQ(active, 1) << "seed " << seed;
  }
  EXPECT_EQ(chosen, (std::set<int>{1, 2, 3})) << "every load comes up";

  Run(2.5);
  int expected = 0;
  for (int n = 1; n <= 3; ++n)
    if (world().Find("Load" + std::to_string(n))->activeSelf()) expected = n;
  EXPECT_EQ(VolumeAt("Truck/BedTrigger")->TrigerCount, expected);
}

TEST_F(LevelSetup, AChangerWithNoLoadsLeavesTheSceneAsItIs) {
  LoadScene("Level", R"({"objects": [
    {"name": "Changer", "components": [{"type": "CargoRandomChanger", "Cargos": []}]},
    {"name": "Load"}]})");
  EXPECT_TRUE(world().Find("Load")->activeSelf());
  EXPECT_TRUE(engine::Log::Contains("no cargo to choose from"));
}

}  // namespace
}  // namespace cargotest
