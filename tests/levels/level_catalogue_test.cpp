// The level catalogue: made from its resource and kept across loads, name look-ups, loading a
// level or the next one through the loading scene, stars and unlocking.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/levels/level_catalogue.h"
#include "game/levels/level_components.h"
#include "game/levels/level_operations.h"
#include "game/session/game_system.h"
#include "game/session/level_session.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;
using Catalogue = LevelManager_LevelsGroups;
using Functions = LevelManager_Functions;
using GS = LevelManager_GS;

namespace {

// Notes that it was created, so a test can see that a scene's later roots came to life.
class CreatedMarker : public engine::Behaviour {
 public:
  // Stays false unless the world calls OnCreate, so finding the object is not enough to pass: its
  // component must have come to life too.
  bool created = false;
  void OnCreate() override { created = true; }
};
// Registers the type, so that the scene text of the twin catalogues can name it as a component.
// The empty body adds no fields to be set from there.
VARNOK_COMPONENT(CreatedMarker, engine::Behaviour) {}

// A small catalogue: "Menus" first (a name for a menu scene, and a shortcut that names a level
// further down), then a group A of three levels over two scenes and a group B of one.
constexpr const char* kCatalogue = R"({"objects": [{"name": "LevelManager_LevelsGroups", "components": [
  {"type": "LevelManager_LevelsGroups", "LoadingScenestring": "Loading", "Groups": [
    {"GroupName": "Menus", "SceneObject_": [
      {"NameScene": "MainMenu", "SceneLoadString": "Menu"},
      {"NameScene": "Shortcut", "SceneLoadString": "A2"}]},
    {"GroupName": "A", "SceneObject_": [
      {"NameScene": "A1", "SceneLoadString": "A_1", "Argument": "1", "UnLocked": true},
      {"NameScene": "A2", "SceneLoadString": "A_1", "Argument": "2"},
      {"NameScene": "A3", "SceneLoadString": "A_2", "Argument": "x"}]},
    {"GroupName": "B", "SceneObject_": [
      {"NameScene": "B1", "SceneLoadString": "B_1"}]}]}]}]})";

// The finish menu of a level, hidden until the level is finished.
constexpr const char* kLevelScene = R"({"objects": [
  {"name": "FinishMenu", "active": false, "components": [{"type": "LevelManager_SetStarsOnEnable"}]}]})";

// Scenes and the catalogue written to a private asset folder, so the tests do not depend on the
// game's own scenes (the level scenes and the loading scene are other people's content).
class LevelCatalogueTest : public testsupport::WorldFixture {
 protected:
  // Builds a second world over the private folder. The base has to run first, because the
  // configuration is copied from the world it makes, and the files must be in place before a scene
  // is opened.
  void SetUp() override {
    WorldFixture::SetUp();
    assets_ = testsupport::MakeTempDir("varnok-levels");
    fs::create_directories(assets_ + "/scenes");
    fs::create_directories(assets_ + "/resources");
    Write("build.json", R"({"scenes": ["Menu", "Loading", "A_1", "A_2", "B_1", "Starter"]})");
    Write("scenes/Menu.json", R"({"objects": [{"name": "MenuRoot"}]})");
    Write("scenes/Loading.json", R"({"objects": [{"name": "LoadingRoot"}]})");
    Write("scenes/A_1.json", kLevelScene);
    Write("scenes/A_2.json", kLevelScene);
    Write("scenes/B_1.json", kLevelScene);
    Write(
        "scenes/Starter.json",
        R"({"objects": [{"name": "Start", "components": [{"type": "LevelManager_LoadLevelOnStart", "LevelName": "A2"}]}]})");
    Write("resources/LevelManager_LevelsGroups.json", kCatalogue);
    // A copy, not a reference: the world it comes from is destroyed two lines further down.
    engine::WorldConfig config = world().config();
    config.assetsDir = assets_;
    // The old world goes before the new one is built. Assigning alone would construct the second
    // while the first still lives, and code that asks for World::Get() expects a single one.
    world_.reset();
    world_ = std::make_unique<engine::World>(config);
  }
  // The base clean-up comes first, then the shared asset root is cleared, so that no later test
  // looks into the folder removed by the last line.
  void TearDown() override {
    WorldFixture::TearDown();
    engine::Assets::SetRoot("");
    fs::remove_all(assets_);
  }
  // Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
  // the text is on disk when the method returns. The folder must exist already, since a stream
  // does not make one.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(assets_ + "/" + rel) << text; }

  // Switches at once and runs one frame for the scene's first update. ASSERT leaves only this
  // helper, not the calling test, and it needs the helper to return void.
  void Open(const std::string& scene) {
    ASSERT_TRUE(world().LoadSceneNow(scene));
    world().RunFrames(1);
  }
  std::string SceneName() const { return world_->activeScene()->name(); }
  // Finishes the level now loaded with a grade: the finish menu shows and saves it.
  void FinishWith(int stars) {
    // The grade has to be set before the menu is shown: the menu's component does its work when it
    // is enabled and reads the grade then. The level it counts for is the one given by PickLevel.
    GameSystem::YouHaveStarsGS = stars;
    world().Find("FinishMenu")->SetActive(true);
    world().RunFrames(1);
  }
  // Sets by hand what a pick in the menu would leave behind. Group and number together form the
  // progress key: "A" and 2 give Unlocked_A2. The values outlast a scene change, so a test can
  // open a scene again and finish the same level without a new pick.
  void PickLevel(const std::string& group, int num, const std::string& argument = "") {
    GS::LevelManager_GroupName = group;
    GS::LevelManager_LevelNum = num;
    GS::LevelManager_Argument = argument;
  }
  // The loading scene's name serves as a label for each catalogue now alive: the size of the list
  // tells how many there are, and the text tells which of them stayed.
  static std::vector<std::string> CataloguesLoadingScenes() {
    std::vector<std::string> out;
    for (Catalogue* c : engine::World::Get().FindObjectsOfType<Catalogue>(true)) out.push_back(c->LoadingScenestring);
    return out;
  }

  // The temporary folder of this one test; TearDown deletes it with everything in it.
  std::string assets_;
};

TEST_F(LevelCatalogueTest, NamesMapToScenesThroughTheCatalogueAndUnknownNamesPassThrough) {
  Open("Menu");
  // "Shortcut" takes two steps: it gives "A2", itself an entry, which gives "A_1". "Menu" is no
  // entry name, so "MainMenu" stops after one. "a1" differs from "A1" only in case and counts as
  // unknown, which makes the look-up case-sensitive.
  const struct {
    const char* name;
    const char* scene;
  } cases[] = {{"A1", "A_1"},        {"A2", "A_1"},       {"B1", "B_1"},
               {"MainMenu", "Menu"}, {"Shortcut", "A_1"},  // names A2, whose entry comes later in the same pass
               {"Garage", "Garage"}, {"a1", "a1"},        {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(Functions::SceneNameFind(c.name), c.scene) << c.name;

  // The answer is text, not a number: the group's position counted from zero, or the name itself
  // when there is no such group. "B" gives "2", "C" gives "C".
  const struct {
    const char* group;
    const char* index;
  } groups[] = {{"Menus", "0"}, {"A", "1"}, {"B", "2"}, {"C", "C"}};
  for (const auto& g : groups) EXPECT_EQ(Functions::GroupNumFind(g.group), g.index) << g.group;
}

TEST_F(LevelCatalogueTest, LevelsAreFoundByGroupAndNumberFromOneAndOutOfRangeFindsNothing) {
  Open("Menu");
  Catalogue* catalogue = Functions::LevelManager_LevelsGroupsFind();
  ASSERT_NE(catalogue, nullptr);
  // Levels count from 1, so A 3 is the third and last entry and A 4 is already past the end. 0 and
  // -1 guard the lower bound, where a plain "number minus one" would index before the list.
  const struct {
    const char* group;
    int num;
    const char* expected;
  } cases[] = {{"A", 1, "A1"},    {"A", 3, "A3"},    {"B", 1, "B1"},    {"A", 4, nullptr},
               {"B", 2, nullptr}, {"C", 1, nullptr}, {"A", 0, nullptr}, {"A", -1, nullptr}};
  for (const auto& c : cases) {
    const Catalogue::Object_* entry = catalogue->GetObjectFromGroup(c.group, c.num);
    if (c.expected) {
      ASSERT_NE(entry, nullptr) << c.group << c.num;
      EXPECT_EQ(entry->NameScene, c.expected);
    } else {
      EXPECT_EQ(entry, nullptr) << c.group << c.num;
    }
  }
  EXPECT_TRUE(engine::Log::Contains("no level number 0 in group \"A\""));
}

TEST_F(LevelCatalogueTest, TheFirstLookUpMakesTheCatalogueFromTheResourceAndItOutlivesSceneLoads) {
  Open("Menu");
  // Opening a scene makes no catalogue by itself; the look-up on the next line does.
  EXPECT_EQ(world().FindObjectOfType<Catalogue>(), nullptr);
  Catalogue* made = Functions::LevelManager_LevelsGroupsFind();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->LoadingScenestring, "Loading");
  ASSERT_EQ(made->Groups.size(), 3u);
  // Index 1 is group A, because "Menus" takes index 0 in the resource.
  EXPECT_EQ(made->Groups[1].SceneObject_[0].Argument, "1");
  EXPECT_TRUE(made->Groups[1].SceneObject_[0].UnLocked);
  EXPECT_EQ(made->Groups[0].SceneObject_[0].Argument, "") << "an entry without an argument has none";
  EXPECT_FALSE(made->Groups[0].SceneObject_[0].UnLocked);

  // The pointer is compared, not the content, so a catalogue that was thrown away and read again
  // from the resource would fail here.
  for (const char* scene : {"A_1", "Menu", "B_1"}) {
    world().LoadScene(scene);
    world().RunFrames(2);
    ASSERT_EQ(SceneName(), scene);
    EXPECT_EQ(Functions::LevelManager_LevelsGroupsFind(), made) << "after loading " << scene;
  }
  EXPECT_EQ(CataloguesLoadingScenes().size(), 1u);
}

TEST_F(LevelCatalogueTest, OfTwoCataloguesInOneSceneTheFirstStaysAndTheSceneAfterThemStillComesToLife) {
  LoadScene("Twins", R"({"objects": [
    {"name": "First", "components": [{"type": "LevelManager_LevelsGroups", "LoadingScenestring": "One"}]},
    {"name": "Second", "components": [{"type": "LevelManager_LevelsGroups", "LoadingScenestring": "Two"}]},
    {"name": "After", "components": [{"type": "CreatedMarker"}]}]})");
  world().RunFrames(1);
  // The second catalogue removes itself while the scene is still being brought to life. The root
  // listed after it must not be skipped because of that, which the marker checks.
  EXPECT_EQ(CataloguesLoadingScenes(), std::vector<std::string>{"One"});
  ASSERT_NE(world().Find("After"), nullptr);
  EXPECT_TRUE(world().Find("After")->GetComponent<CreatedMarker>()->created);

  // A later scene that brings its own catalogue: the kept one stays the only one.
  LoadScene("Another", R"({"objects": [
    {"name": "Third", "components": [{"type": "LevelManager_LevelsGroups", "LoadingScenestring": "Three"}]}]})");
  world().RunFrames(1);
  EXPECT_EQ(CataloguesLoadingScenes(), std::vector<std::string>{"One"});
  // The answer tells the two apart: a copy made from the resource would have turned "A1" into
  // "A_1".
  EXPECT_EQ(Functions::SceneNameFind("A1"), "A1") << "the kept catalogue has no levels, and no resource copy was made";
}

TEST_F(LevelCatalogueTest, LoadLevelKeepsTheTargetAndGoesThroughTheLoadingScene) {
  Open("Menu");
  // A name that the catalogue does not know becomes the target as it stands, and the way still
  // goes through the loading scene.
  const struct {
    const char* name;
    const char* target;
  } cases[] = {{"A2", "A_1"}, {"MainMenu", "Menu"}, {"Nowhere", "Nowhere"}};
  for (const auto& c : cases) {
    Functions::LoadLevel(c.name);
    // Checked before a frame runs: the target is set by the call itself, while the switch of
    // scenes waits for the next frame. The loading scene needs the target after the switch, hence
    // the second check.
    EXPECT_EQ(GS::LevelManager_LevelNameToLoad, c.target);
    world().RunFrames(1);
    EXPECT_EQ(SceneName(), "Loading") << c.name;
    EXPECT_EQ(GS::LevelManager_LevelNameToLoad, c.target) << "the target outlives the switch";
  }
}

TEST_F(LevelCatalogueTest, NextLevelAdvancesWithinTheGroupAndStopsAtItsLastLevel) {
  Open("A_1");
  // The step to the next level starts from this group and number. The scene could not tell them,
  // since A1 and A2 both play in A_1.
  PickLevel("A", 1, "1");
  // Empties the log so that the "load A2" line can only come from the call below.
  engine::Log::ClearCaptured();
  Functions::LoadNextLevel();
  EXPECT_EQ(GS::LevelManager_LevelNum, 2);
  EXPECT_EQ(GS::LevelManager_Argument, "2");
  EXPECT_EQ(GS::LevelManager_LevelNameToLoad, "A_1");
  EXPECT_TRUE(engine::Log::Contains("load A2"));
  world().RunFrames(1);
  EXPECT_EQ(SceneName(), "Loading");

  // Called while the loading scene is active, which shows again that the kept number counts: 2
  // becomes 3, the argument "x" and the scene A_2 come from A3's entry.
  Functions::LoadNextLevel();
  EXPECT_EQ(GS::LevelManager_LevelNum, 3);
  EXPECT_EQ(GS::LevelManager_Argument, "x");
  EXPECT_EQ(GS::LevelManager_LevelNameToLoad, "A_2");
  world().RunFrames(1);

  // A3 is the last of A, and groups are not chained: nothing changes and nothing loads.
  Open("A_2");
  Functions::LoadNextLevel();
  EXPECT_EQ(GS::LevelManager_LevelNum, 3);
  EXPECT_EQ(GS::LevelManager_Argument, "x");
  EXPECT_EQ(GS::LevelManager_LevelNameToLoad, "A_2");
  // A load asked for by mistake would only take effect in a frame, so one is run before the scene
  // is checked.
  world().RunFrames(1);
  EXPECT_EQ(SceneName(), "A_2");
}

TEST_F(LevelCatalogueTest, AFinishStoresItsGradeAndUnlocksTheNextLevelOnlyWithAStar) {
  Open("A_1");
  PickLevel("A", 2);
  // Two stars on A2 do two things: Unlocked_A2 gets the grade 2, and Unlocked_A3 appears with 0.
  // The key's presence means open, its value is the grade.
  FinishWith(2);
  // The fallback of -1 keeps a missing key apart from a stored grade of 0; a fallback of 0 would
  // hide the difference between locked and open without stars.
  EXPECT_EQ(engine::Prefs::GetInt("Unlocked_A2", -1), 2);
  EXPECT_EQ(engine::Prefs::GetInt("Unlocked_A3", -1), 0);

  Open("A_1");
  // No new pick is needed, as A2 is still the level being played.
  FinishWith(0);
  EXPECT_EQ(engine::Prefs::GetInt("Unlocked_A2", -1), 0) << "a replay stores its own grade, also a lower one";
  EXPECT_TRUE(engine::Prefs::HasKey("Unlocked_A3")) << "the next level stays unlocked";

  // A grade earned on the next level is not lost when the level before it is finished again.
  engine::Prefs::SetInt("Unlocked_A3", 3);
  Open("A_1");
  // One star is enough to open A3 again, but A3 has a key already, so its grade of 3 must not be
  // reset to 0.
  FinishWith(1);
  EXPECT_EQ(engine::Prefs::GetInt("Unlocked_A3", -1), 3);

  // Zero stars on a first finish: the level has its key, the next level stays locked.
  Open("B_1");
  PickLevel("B", 1);
  FinishWith(0);
  EXPECT_EQ(engine::Prefs::GetInt("Unlocked_B1", -1), 0);
  EXPECT_FALSE(engine::Prefs::HasKey("Unlocked_B2"));
}

TEST_F(LevelCatalogueTest, FinishingTheLastLevelOfAGroupWithStarsOpensANumberWithNoLevel) {
  Open("A_2");
  PickLevel("A", 3);
  // The key for number 4 appears although A ends at 3. Opening a level through UnlockLevel is
  // stricter and writes nothing past the end of a group.
  FinishWith(3);
  EXPECT_EQ(engine::Prefs::GetInt("Unlocked_A3", -1), 3);
  EXPECT_EQ(engine::Prefs::GetInt("Unlocked_A4", -1), 0);
  EXPECT_FALSE(engine::Prefs::HasKey("Unlocked_B1")) << "groups are not chained";
}

TEST_F(LevelCatalogueTest, UnlockHelpersOpenLevelsWithoutLoweringAStoredGrade) {
  Open("A_1");
  // A grade that must survive all the calls below; it is checked at the very end.
  engine::Prefs::SetInt("Unlocked_A1", 3);

  Functions::UnlockLevel("A", 3);
  Functions::UnlockLevel("A", 4);  // past the end of the group
  Functions::UnlockLevel("C", 1);  // no such group
  EXPECT_TRUE(engine::Prefs::HasKey("Unlocked_A3"));
  EXPECT_FALSE(engine::Prefs::HasKey("Unlocked_A4"));
  EXPECT_FALSE(engine::Prefs::HasKey("Unlocked_C1"));

  Functions::UnlockNextLevelByName();  // A_1 is the scene of A1, the first of its entries
  // The scene A_1 belongs to A1 and A2. The first entry counts, so the next level is A2 and not
  // A3, and it is opened with no stars.
  EXPECT_EQ(engine::Prefs::GetInt("Unlocked_A2", -1), 0);

  Functions::UnlockGroupLevels("B");  // B has one level, which is its last
  EXPECT_FALSE(engine::Prefs::HasKey("Unlocked_B1"));

  // A second grade to protect, set after A2 was opened with 0, so the call below meets keys with a
  // grade and entries with no key at all.
  engine::Prefs::SetInt("Unlocked_A2", 2);
  Functions::UnlockAllLevels();
  // The entries of "Menus" get keys as well, since the call makes no difference between levels and
  // menu names.
  for (const char* key : {"Unlocked_MainMenu", "Unlocked_Shortcut", "Unlocked_A3", "Unlocked_B1"})
    EXPECT_EQ(engine::Prefs::GetInt(key, -1), 0) << key;
  EXPECT_EQ(engine::Prefs::GetInt("Unlocked_A1", -1), 3);
  EXPECT_EQ(engine::Prefs::GetInt("Unlocked_A2", -1), 2);
}

TEST_F(LevelCatalogueTest, GroupUnlockOpensEveryLevelButTheLast) {
  Open("Menu");
  // Of the three levels in A, the first two get a key and the third does not.
  Functions::UnlockGroupLevels("A");
  EXPECT_TRUE(engine::Prefs::HasKey("Unlocked_A1"));
  EXPECT_TRUE(engine::Prefs::HasKey("Unlocked_A2"));
  EXPECT_FALSE(engine::Prefs::HasKey("Unlocked_A3"));
}

TEST_F(LevelCatalogueTest, NextByNameFollowsTheSceneNowLoadedAndStopsAtTheEndOfItsGroup) {
  // A_2 is the scene of A3 alone, the last of its group, so there is no next level: the number
  // stays 3 and no scene is loaded.
  Open("A_2");
  PickLevel("A", 3);
  Functions::LoadNextByName();
  EXPECT_EQ(GS::LevelManager_LevelNum, 3);
  world().RunFrames(1);
  EXPECT_EQ(SceneName(), "A_2");

  Open("A_1");
  // The number still says 3 from before, yet the result is 2: the scene now open leads to its
  // first entry, A1, and the next one is A2. LoadNextLevel, by contrast, goes by the number.
  Functions::LoadNextByName();
  EXPECT_EQ(GS::LevelManager_LevelNum, 2);
  EXPECT_EQ(GS::LevelManager_LevelNameToLoad, "A_1");
  world().RunFrames(1);
  EXPECT_EQ(SceneName(), "Loading");
}

TEST_F(LevelCatalogueTest, IsNextLevelHoldsInScenesOfTheCatalogueOrWhenAsked) {
  // No entry of the catalogue loads this scene, so only the argument can make the answer true. A_2
  // below is the scene of A3 and needs no such help.
  Open("Loading");
  EXPECT_FALSE(Functions::IsNextLevel(false));
  EXPECT_TRUE(Functions::IsNextLevel(true));
  Open("A_2");
  EXPECT_TRUE(Functions::IsNextLevel(false));
}

TEST_F(LevelCatalogueTest, AStarterSceneGoesOnToItsLevelAndLeavesOneCatalogue) {
  Open("Menu");
  Functions::LevelManager_LevelsGroupsFind();  // a catalogue is kept already
  ASSERT_TRUE(world().LoadSceneNow("Starter"));
  // One frame covers both the starter's request for A2 and the switch to the loading scene.
  world().RunFrames(1);
  EXPECT_EQ(GS::LevelManager_LevelNameToLoad, "A_1");
  EXPECT_EQ(SceneName(), "Loading");
  EXPECT_EQ(CataloguesLoadingScenes().size(), 1u) << "the starter's own copy removes itself";
}

TEST_F(LevelCatalogueTest, TheOperationsHandlerComponentIsMadeOnceAndKept) {
  Open("Menu");
  Functions* first = Functions::Instance();
  ASSERT_NE(first, nullptr);
  world().LoadScene("B_1");
  world().RunFrames(1);
  // The same pointer after a scene change means that the component was kept, not made again for
  // the new scene.
  EXPECT_EQ(Functions::Instance(), first);
  EXPECT_EQ(world().FindObjectsOfType<Functions>().size(), 1u);

  // Buttons reach the operations through its handlers.
  GS::LevelManager_GroupName = "B";
  GS::LevelManager_LevelNum = 1;
  // Handlers are found by their text name, as a scene's button would do it, so renaming one breaks
  // scenes without any compile error.
  ASSERT_NE(first->type().FindHandler("SetStars_NonStatic"), nullptr);
  // The test takes an empty return text for a call that went through. The 2 is the grade, and it
  // lands under Unlocked_B1 because of the group and number set just above.
  EXPECT_TRUE(first->type().FindHandler("SetStars_NonStatic")->call(*first, 2).empty());
  EXPECT_EQ(engine::Prefs::GetInt("Unlocked_B1", -1), 2);
}

// Asset folders whose catalogue is missing or broken: the look-ups find nothing, say why in
// the log, and the game stays where it is.
class BrokenCatalogueTest : public LevelCatalogueTest {};

TEST_F(BrokenCatalogueTest, AMissingOrBrokenResourceFindsNoCatalogueAndLoadsNothing) {
  // A missing file, a misspelt key, a number where text belongs, and an object without the
  // component. Each must leave its own reason in the log.
  const struct {
    const char* text;
    const char* logFragment;
  } cases[] = {{nullptr, "resources/LevelManager_LevelsGroups.json"},
               {R"({"objects": [{"name": "C", "components": [{"type": "LevelManager_LevelsGroups",
           "Groups": [{"GroupName": "A", "SceneObject_": [{"NameScene": "A1", "SceneLoadStrin": "A_1"}]}]}]}]})",
                "unknown key \"SceneLoadStrin\""},
               {R"({"objects": [{"name": "C", "components": [{"type": "LevelManager_LevelsGroups",
           "Groups": [{"GroupName": "A", "SceneObject_": [{"NameScene": 1}]}]}]}]})",
                "\"NameScene\": expected text"},
               {R"({"objects": [{"name": "NoCatalogueHere"}]})", "has no LevelManager_LevelsGroups component"}};
  for (const auto& c : cases) {
    // SetUp wrote a good catalogue and each round writes its own, so the file is removed first.
    // The case with a null text leaves it missing.
    fs::remove(assets_ + "/resources/LevelManager_LevelsGroups.json");
    if (c.text) Write("resources/LevelManager_LevelsGroups.json", c.text);
    Open("Menu");
    // Cleared after the scene is open, so that the reason found below must come from the look-up.
    engine::Log::ClearCaptured();
    EXPECT_EQ(Functions::LevelManager_LevelsGroupsFind(), nullptr) << c.logFragment;
    EXPECT_TRUE(engine::Log::Contains(c.logFragment)) << c.logFragment;
    EXPECT_EQ(Functions::SceneNameFind("A1"), "A1");
    // Without a catalogue there is no loading scene to go through, so the call must leave the
    // player in the menu.
    Functions::LoadLevel("A1");
    world().RunFrames(1);
    EXPECT_EQ(SceneName(), "Menu");
    EXPECT_EQ(world().FindObjectsOfType<Catalogue>(true).size(), 0u) << "nothing half-made is left";
    EXPECT_EQ(world().Find("NoCatalogueHere"), nullptr);
  }
}

// The game's own catalogue, as shipped.
class GameCatalogueTest : public testsupport::WorldFixture {};

TEST_F(GameCatalogueTest, TheShippedCatalogueLoadsAndItsLevelsFollowTheNamingTheMenuRelies) {
  Catalogue* catalogue = Functions::LevelManager_LevelsGroupsFind();
  // The last log line most likely holds the reason for the failure. The check for an empty log is
  // needed, because back() on an empty list is undefined.
  ASSERT_NE(catalogue, nullptr) << (engine::Log::Captured().empty() ? "" : engine::Log::Captured().back());
  EXPECT_FALSE(catalogue->LoadingScenestring.empty());
  ASSERT_FALSE(catalogue->Groups.empty());
  for (const auto& group : catalogue->Groups) {
    // Fatal for the test, because front() on the next line needs at least one entry.
    ASSERT_FALSE(group.SceneObject_.empty()) << group.GroupName;
    EXPECT_TRUE(group.SceneObject_.front().UnLocked)
        << "the first level of " << group.GroupName << " is open from the start";
    for (size_t i = 0; i < group.SceneObject_.size(); ++i) {
      const auto& entry = group.SceneObject_[i];
      // Menu buttons and progress keys build "group name + level number"; an entry named
      // otherwise could never be picked or show its stars.
      EXPECT_EQ(entry.NameScene, group.GroupName + std::to_string(i + 1));
      EXPECT_FALSE(entry.SceneLoadString.empty()) << entry.NameScene;
    }
  }
}

TEST_F(GameCatalogueTest, TheLevelBeingPlayedIsReadableByNameAndStartsEmpty) {
  // These names are looked up as text, so a field that is renamed or not registered shows up here
  // as null.
  for (const char* field : {"LevelManager_LevelNum", "LevelManager_LevelNameToLoad", "LevelManager_GroupName",
                            "LevelManager_Argument", "LevelManager_Page"})
    ASSERT_NE(engine::Statics::Find("LevelManager_GS", field), nullptr) << field;
  GS::LevelManager_LevelNum = 7;
  GS::LevelManager_LevelNameToLoad = "Level_4";
  EXPECT_EQ(engine::Statics::Find("LevelManager_GS", "LevelManager_LevelNum")->get(), 7);
  EXPECT_EQ(engine::Statics::Find("LevelManager_GS", "LevelManager_LevelNameToLoad")->get(), "Level_4");
  // Puts the fields back to 0 and empty text, so values from one run do not reach the next.
  engine::Statics::ResetAll();
  EXPECT_EQ(GS::LevelManager_LevelNum, 0);
  EXPECT_EQ(GS::LevelManager_LevelNameToLoad, "");
}

}  // namespace
