// Scene files, background loads, kept objects, prefabs and copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

// Stands in for a game component with one field of each shape the tests need: an object reference,
// a component reference, a list and a vector. The references are plain pointers that start null,
// so a non-null value after a load must have come from the scene data or a copy.
class Holder : public engine::Behaviour {
 public:
  engine::Object* target = nullptr;
  Holder* partner = nullptr;
  std::vector<int> numbers;
  engine::Vec3 offset{0, 0, 0};
  // Not registered as a field below, so scene data cannot set it; it grows by one for each OnTick
  // and shows whether a copy has gone live.
  int ticks = 0;
  void OnTick() override { ++ticks; }
};
// The strings are the keys the scene files must use. The broken-file cases rely on this: "numbrs"
// is refused because only "numbers" is registered.
VARNOK_COMPONENT(Holder, engine::Behaviour) {
  t.Field("target", &Holder::target)
      .Field("partner", &Holder::partner)
      .Field("numbers", &Holder::numbers)
      .Field("offset", &Holder::offset);
}

// Keeps its own root across loads as soon as it is created, as data holders do.
class KeepSelf : public engine::Behaviour {
 public:
  // This runs while the scene is still creating its roots, so the set of roots can change in the
  // middle of that work.
  void OnCreate() override { object().world().DontDestroyOnLoad(object()); }
};
VARNOK_COMPONENT(KeepSelf, engine::Behaviour) {}

// Scenes written to a private asset folder, so tests do not depend on the game's own scenes.
class ScenesTest : public testsupport::WorldFixture {
 protected:
  // The base fixture has to build its world first, because the configuration is taken from it. The
  // files are written before the second world is made on the private folder.
  void SetUp() override {
    WorldFixture::SetUp();
    assets_ = testsupport::MakeTempDir("varnok-assets");
    fs::create_directories(assets_ + "/scenes");
    fs::create_directories(assets_ + "/prefabs");
    // The position in this list is the build index: First is 0, Second is 1 and Big is 2. Tests
    // that load by number depend on this order.
    Write("build.json", R"({"scenes": ["First", "Second", "Big"]})");
    Write("scenes/First.json", R"({"objects": [{"name": "Keeper"}, {"name": "Local"}]})");
    // The target is a path from the scene's root objects, so it names the component's own object
    // first and then the child.
    Write("scenes/Second.json",
          R"({"objects": [{"name": "Arrived", "components": [{"type": "Holder", "target": "Arrived/Child"}],
                                     "children": [{"name": "Child"}]}]})");
    // Builds objects O0 to O1999, with a comma before each one except the first. The size matters:
    // the load has to spread over several frames for its progress to be observed.
    std::string big = R"({"objects": [)";
    for (int i = 0; i < 2000; ++i) big += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + R"("})";
    Write("scenes/Big.json", big + "]}");
    fs::create_directories(assets_ + "/resources");
    Write("resources/Catalogue.json",
          R"({"name": "Catalogue", "components": [{"type": "Holder", "numbers": [3, 4]}]})");
    Write("scenes/Keepers.json", R"({"objects": [{"name": "K1", "components": [{"type": "KeepSelf"}]},
                                     {"name": "K2", "components": [{"type": "KeepSelf"}]},
                                     {"name": "Plain", "components": [{"type": "Holder"}]}]})");
    Write(
        "prefabs/Pair.json",
        R"({"name": "Pair", "components": [{"type": "Holder", "target": "Right", "partner": "Right", "numbers": [1, 2]}],
                                   "children": [{"name": "Right", "components": [{"type": "Holder", "target": "."}]}]})");
    // Copied by value before the reset, since the world it comes from is about to be destroyed.
    config_ = world().config();
    config_.assetsDir = assets_;
    // The old world goes before the new one is built. Assigning the new one directly would
    // construct it while the old one was still alive.
    world_.reset();
    world_ = std::make_unique<engine::World>(config_);
  }
  // The world is torn down first, while its asset folder still exists. The asset root is static
  // and outlives the world, so it is moved off the private folder before that folder is deleted.
  void TearDown() override {
    WorldFixture::TearDown();
    engine::Assets::SetRoot("");
    fs::remove_all(assets_);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a load
  // reads it. Parent folders must already exist, and a failed open is not reported here.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(assets_ + "/" + rel) << text; }

  std::string assets_;
  engine::WorldConfig config_;
};

TEST_F(ScenesTest, LoadingByNameOrIndexHappensAtTheEndOfTheFrame) {
  ASSERT_TRUE(world().LoadSceneNow("First"));
  EXPECT_EQ(world().activeScene()->buildIndex(), 0);
  // Index 1 is Second in build.json. The call only asks for the load, which is why the old scene
  // is still checked before the frame runs.
  world().LoadScene(1);
  EXPECT_NE(world().Find("Local"), nullptr) << "the old scene stays until the frame ends";
  world().RunFrames(1);
  EXPECT_EQ(world().Find("Local"), nullptr);
  EXPECT_EQ(world().activeScene()->name(), "Second");
  auto* h = world().Find("Arrived")->GetComponent<Holder>();
  EXPECT_EQ(h->target, world().Find("Arrived/Child"));
}

TEST_F(ScenesTest, ALoadHandsItsArgumentToTheSceneItMakesAndOnlyToThatOne) {
  ASSERT_TRUE(world().LoadSceneNow("First"));
  EXPECT_TRUE(world().activeScene()->argument().is_null());
  // Plain and background loads, by name and by index; the last of two asks in a frame wins, with
  // its own argument.
  world().LoadScene("Second", {{"ask", 1}});
  // Index 0 is First, so both the name and the argument checked below differ from those of the
  // replaced request.
  world().LoadScene(0, {{"ask", 2}});
  world().RunFrames(1);
  EXPECT_EQ(world().activeScene()->name(), "First");
  EXPECT_EQ(world().activeScene()->argument(), engine::Json({{"ask", 2}}));
  auto op = world().LoadSceneAsync("Second", {{"ask", 3}});
  // The limit of 100 frames turns a load that never finishes into a failed test instead of an
  // endless loop.
  for (int i = 0; i < 100 && !op->isDone(); ++i) world().RunFrames(1);
  ASSERT_FALSE(op->failed());
  EXPECT_EQ(world().activeScene()->argument(), engine::Json({{"ask", 3}}));
  // A load given nothing makes a scene with nothing, not the previous scene's argument.
  world().LoadScene(1);
  world().RunFrames(1);
  EXPECT_TRUE(world().activeScene()->argument().is_null());
}

TEST_F(ScenesTest, KeptObjectsSurviveALoad) {
  ASSERT_TRUE(world().LoadSceneNow("First"));
  world().DontDestroyOnLoad(*world().Find("Keeper"));
  world().LoadScene("Second");
  world().RunFrames(1);
  EXPECT_NE(world().Find("Keeper"), nullptr);
  EXPECT_EQ(world().Find("Local"), nullptr);
}

// K1 and K2 leave the scene's roots during creation. If a walk by index went over the shrinking
// list, K1 leaving place 0 would move K2 there, and the step to place 1 would land on Plain, so K2
// would never be created.
TEST_F(ScenesTest, RootsThatKeepThemselvesWhileCreatedDoNotHideTheirNeighbours) {
  ASSERT_TRUE(world().LoadSceneNow("Keepers"));
  world().RunFrames(1);
  for (const char* name : {"K1", "K2", "Plain"}) {
    SCOPED_TRACE(name);
    engine::Object* o = world().Find(name);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->components().front()->isActiveAndEnabled()) << "every root of the scene is created";
  }
  world().LoadScene("First");
  world().RunFrames(1);
  EXPECT_NE(world().Find("K1"), nullptr);
  EXPECT_NE(world().Find("K2"), nullptr);
  EXPECT_EQ(world().Find("Plain"), nullptr);
}

TEST_F(ScenesTest, AResourceIsLoadedByNameAndKeptAcrossLoads) {
  ASSERT_TRUE(world().LoadSceneNow("First"));
  engine::Object* c = world().LoadResource("Catalogue");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetComponent<Holder>()->numbers, (std::vector<int>{3, 4}));
  world().LoadScene("Second");
  world().RunFrames(1);
  // Compares the pointer, not just the name, so a second copy loaded under the same name would not
  // pass.
  EXPECT_EQ(world().Find("Catalogue"), c);
  EXPECT_EQ(world().LoadResource("Nothing"), nullptr);
}

TEST_F(ScenesTest, ABackgroundLoadReportsRisingProgressAndSwitchesByItself) {
  ASSERT_TRUE(world().LoadSceneNow("First"));
  auto op = world().LoadSceneAsync("Big");
  std::vector<float> seen;
  // One progress value is recorded per frame, including the frame that finishes, so the last entry
  // is the completed value.
  for (int i = 0; i < 100 && !op->isDone(); ++i) {
    world().RunFrames(1);
    seen.push_back(op->progress());
    if (!op->isDone()) {
      EXPECT_NE(world().Find("Local"), nullptr) << "the old scene runs on meanwhile";
    }
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_FALSE(op->failed());
  EXPECT_GT(seen.size(), 3u) << "a 2 000-object scene takes several frames";
  // Starts at 1 to compare each value with the one before it. Equal neighbours pass, so progress
  // may pause but must not fall.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_LT(seen.front(), 0.5f);
  EXPECT_FLOAT_EQ(seen.back(), 1.0f);
  EXPECT_EQ(world().activeScene()->name(), "Big");
  EXPECT_NE(world().Find("O1999"), nullptr);
}

TEST_F(ScenesTest, BrokenSceneFilesFailWithTheFileAndThePlaceAndTheOldSceneStays) {
  struct Case {
    const char* file;
    const char* text;
    // Every fragment has to appear in the same log line, so the message names both the file and
    // the place inside it.
    std::vector<const char*> fragments;
  };
  const Case cases[] = {
      {"BadJson", R"({"objects": [ {"name": "A" ]})", {"scenes/BadJson.json", "not valid JSON"}},
      {"NoObjects", R"({"things": []})", {"scenes/NoObjects.json", "\"objects\""}},
      {"UnknownComponent",
       R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]}]})",
       {"scenes/UnknownComponent.json", "\"B\"", "components[0]", "unknown component \"Nope\""}},
      {"UnknownField",
       R"({"objects": [{"name": "A", "components": [{"type": "Holder", "numbrs": [1]}]}]})",
       {"scenes/UnknownField.json", "\"A\"", "Holder", "unknown field \"numbrs\""}},
      {"Dangling",
       R"({"objects": [{"name": "A", "components": [{"type": "Holder", "target": "A/Missing"}]}]})",
       {"scenes/Dangling.json", "\"A\"", "field \"target\"", "A/Missing"}},
      {"WrongType",
       R"({"objects": [{"name": "A", "components": [{"type": "Holder", "numbers": "many"}]}]})",
       {"scenes/WrongType.json", "field \"numbers\"", "expected a list"}},
      {"MissingPrefab", R"({"objects": [{"prefab": "Ghost"}]})", {"scenes/MissingPrefab.json", "Ghost"}},
      // Objects are found by path, not by a number of their own: an "id" is as unknown as a typo.
      {"ObjectId", R"({"objects": [{"name": "A", "id": 3}]})", {"scenes/ObjectId.json", "unknown key \"id\""}},
      {"MisspeltKey",
       R"({"objects": [{"name": "A", "postion": [0, 1, 0]}]})",
       {"scenes/MisspeltKey.json", "unknown key \"postion\""}},
  };
  ASSERT_TRUE(world().LoadSceneNow("First"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Write(std::string("scenes/") + c.file + ".json", c.text);
    // Clearing for each case means the last captured line cannot be left over from the case
    // before.
    engine::Log::ClearCaptured();
    world().LoadScene(c.file);
    // The load requested above takes effect at the end of a frame, so its failure is only logged
    // once this has run.
    world().RunFrames(1);
    EXPECT_EQ(world().activeScene()->name(), "First");
    EXPECT_NE(world().Find("Local"), nullptr);
    ASSERT_FALSE(engine::Log::Captured().empty());
    const std::string& line = engine::Log::Captured().back();
    for (const char* f : c.fragments) EXPECT_NE(line.find(f), std::string::npos) << line;
  }
  // Most of the broken files have a root called A, some of them valid up to a nested part, so a
  // half-built scene would show up under that name.
  EXPECT_EQ(world().Find("A"), nullptr) << "nothing of a failed load is left behind";
}

// Follows references through three ways of making objects: a prefab placed in a scene, a copy of a
// live object, and a prefab spawned from code. In each case they must lead into the new instance.
TEST_F(ScenesTest, PrefabInstancesAndCopiesPointIntoThemselves) {
  ASSERT_TRUE(world().LoadSceneFromJson("P", engine::Json::parse(R"({"objects": [
      {"prefab": "Pair", "name": "One", "overrides": [{"path": "Right", "component": "Holder", "field": "numbers", "value": [7]}]}]})")));
  engine::Object* one = world().Find("One");
  ASSERT_NE(one, nullptr);
  auto* h = one->GetComponent<Holder>();
  EXPECT_EQ(h->target, world().Find("One/Right"));
  EXPECT_EQ(h->partner, world().Find("One/Right")->GetComponent<Holder>());
  EXPECT_EQ(world().Find("One/Right")->GetComponent<Holder>()->target, one) << "\".\" is the prefab's own root";
  // The override reaches only the Holder on Right. The root's own list stays 1, 2, which the copy
  // confirms further down.
  EXPECT_EQ(world().Find("One/Right")->GetComponent<Holder>()->numbers, std::vector<int>{7});

  // Distinct names keep the path lookups below unambiguous, so "Copy/Right" can only mean the
  // child of the copy.
  one->SetName("Original");
  engine::Object* copy = world().Instantiate(*one);
  copy->SetName("Copy");
  auto* hc = copy->GetComponent<Holder>();
  EXPECT_EQ(hc->target, world().Find("Copy/Right")) << "references inside the copy are remapped";
  EXPECT_EQ(hc->partner, world().Find("Copy/Right")->GetComponent<Holder>());
  EXPECT_EQ(hc->numbers, (std::vector<int>{1, 2}));
  world().RunFrames(1);
  EXPECT_EQ(hc->ticks, 1) << "a copy is live from the next frame";

  engine::Object* spawned = world().InstantiatePrefab("Pair");
  ASSERT_NE(spawned, nullptr);
  // Checks the parent instead of looking up a path, so the result does not depend on what the
  // spawned object is called.
  EXPECT_EQ(spawned->GetComponent<Holder>()->target->parent(), spawned);
  EXPECT_EQ(world().InstantiatePrefab("Ghost"), nullptr);
}

}  // namespace

namespace {

// Needs no world or files, as the check looks at the name alone. Even "a/b/../c.png" is refused,
// although it would resolve to a/c.png inside the folder.
TEST(AssetNames, NamesFromDataFilesStayInsideTheAssetFolders) {
  const std::pair<const char*, bool> cases[] = {{"scenes/First.json", true},
                                                {"audio/engine_loop", true},
                                                {"a/b/../c.png", false},
                                                {"../secret.txt", false},
                                                {"..", false},
                                                {"", false}};
  for (auto [name, ok] : cases) EXPECT_EQ(engine::Assets::IsAssetName(name), ok) << name;
  std::string text, error;
  // The reader applies the same rule itself and gives the reason, so a caller that skips the name
  // check is still refused.
  EXPECT_FALSE(engine::Assets::ReadText("../build.json", text, &error));
  EXPECT_NE(error.find("leaves the asset folder"), std::string::npos);
}

}  // namespace
