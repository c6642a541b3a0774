// Moving between the game's scenes: the menu entry points, the loading scene's progress and bar,
// the loaders by name, by build index and for the garage, and what a target that cannot be
// loaded leaves the player with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game/levels/level_catalogue.h"
#include "game/levels/level_operations.h"
#include "game/levels/scene_loading.h"
#include "game/localization/loading_tips.h"
#include "game/session/level_request.h"
#include "game/session/level_session.h"
#include "game/session/save_data.h"
#include "menu_fixture.h"

using GS = LevelManager_GS;

// gtest finds this by argument-dependent lookup when a comparison of two requests fails, so it
// stands beside LevelRequest in the global namespace; that lookup would not see it inside the
// anonymous namespace below.
void PrintTo(const LevelRequest& r, std::ostream* os) { *os << "{" << r.scene << ", " << r.level << "}"; }

namespace {

// Within these tests the plain name LoadScene means the fixture's helper that loads a scene from
// JSON text, so the game's component has to be written ::LoadScene.
class SceneLoadingTest : public MenuSceneTest {};

TEST_F(SceneLoadingTest, ProgressIsShownInPercentAndTheBarRoundsHalvesToEven) {
  ::LoadScene s;
  // The halves carry the rule: 0.445 gives 44.5 and a bar of 44, while 0.455 gives 45.5 and a bar
  // of 46. Rounding halves up would turn the first into 45, and truncating would turn the second
  // into 45.
  const struct {
    float progress;
    float p;
    int bar;
  } cases[] = {{0.455f, 45.5f, 46}, {0.445f, 44.5f, 44}, {0.0f, 0.0f, 0},   {1.0f, 100.0f, 100},
               {0.125f, 12.5f, 12}, {0.135f, 13.5f, 14}, {0.9f, 90.0f, 90}, {0.05f, 5.0f, 5}};
  for (const auto& c : cases) {
    s.ShowProgress(c.progress);
    // The percentage is a float product and may be off in its last bits, so it is compared with a
    // tolerance; the bar is a whole number and has to match exactly.
    EXPECT_FLOAT_EQ(s.p, c.p) << c.progress;
    EXPECT_EQ(s.Loadingbar, c.bar) << c.progress;
  }
}

TEST_F(SceneLoadingTest, TheBarIsATrackOverTheWholeWidthAndAFillTruncatedToWholePixels) {
  // ypos and yheight are percentages of the screen height: 80 and 3 of 1920 put the track at 1536
  // with a height of 57.6. The fill is the bar's share of the width cut to an integer: 33 percent
  // of 1001 is 330.33, so 330, and 99 percent of 799 is 791.01, so 791.
  const struct {
    int W, H, bar;
    float ypos, yheight;
    int fill;
  } cases[] = {{1080, 1920, 50, 80, 3, 540},
               {1001, 600, 33, 50, 5, 330},
               {1280, 720, 0, 84, 2.2f, 0},
               {1280, 720, 100, 84, 2.2f, 1280},
               {799, 480, 99, 10, 10, 791}};
  for (const auto& c : cases) {
    ::LoadScene s;
    s.ypos = c.ypos;
    s.yheight = c.yheight;
    s.Loadingbar = c.bar;
    const ::LoadScene::Boxes b = s.BarBoxes(c.W, c.H);
    EXPECT_EQ(b.main.x, 0);
    EXPECT_EQ(b.main.y, 0);
    EXPECT_EQ(b.main.width, c.W);
    EXPECT_EQ(b.main.height, c.H);
    // The track begins at x 1 yet keeps the full screen width, so at a width of 1080 it reaches to
    // 1081, one pixel past the main box.
    EXPECT_EQ(b.track.x, 1) << c.W;
    EXPECT_FLOAT_EQ(b.track.y, c.ypos * c.H / 100.0f);
    EXPECT_EQ(b.track.width, c.W);
    EXPECT_FLOAT_EQ(b.track.height, c.yheight * c.H / 100.0f);
    // Position and height of the fill are compared exactly, without a float tolerance, because
    // they have to be the track's own values; width is the one dimension in which the two differ.
    EXPECT_EQ(b.fill.x, b.track.x);
    EXPECT_EQ(b.fill.y, b.track.y);
    EXPECT_EQ(b.fill.height, b.track.height);
    EXPECT_EQ(b.fill.width, c.fill) << c.W << " x " << c.bar;
  }
}

TEST_F(SceneLoadingTest, TheEntrySceneContinuesToTheMainMenu) {
  Open("Entry");
  EXPECT_TRUE(RunUntilScene("MainMenu", 30)) << SceneName();
}

TEST_F(SceneLoadingTest, PlayLeadsToTheDifficultyUntilOneIsChosenAndToTheLevelSelectAfterwards) {
  // A missing key, 0 and -1 all count as no choice made, so a stored key alone is not enough to
  // skip the difficulty scene; 1 and 2 lead on to the level select.
  const struct {
    bool stored;
    int value;
    const char* scene;
  } cases[] = {{false, 0, "Difficult"},
               {true, 0, "Difficult"},
               {true, -1, "Difficult"},
               {true, 1, "LevelManager"},
               {true, 2, "LevelManager"}};
  for (const auto& c : cases) {
    // The key left by the case before has to go first, or the case with nothing stored would run
    // with an old value.
    engine::Prefs::DeleteKey(SaveKeys::kDifficult);
    if (c.stored) engine::Prefs::SetInt(SaveKeys::kDifficult, c.value);
    Open("MainMenu");
    Click("Canvas/Buttons/Play");
    // Through the loading scene, which names the target on the way.
    EXPECT_TRUE(RunUntilScene(c.scene)) << c.value << " ended in " << SceneName();
    // The mirror still holds the target after the loading scene has handed over, so it can be read
    // on arrival.
    EXPECT_EQ(GS::LevelManager_LevelNameToLoad, c.scene);
  }
}

TEST_F(SceneLoadingTest, MenuButtonsOpenTheirScenesThroughTheLoadingScene) {
  const struct {
    const char* button;
    const char* scene;
  } cases[] = {{"Canvas/Buttons/Garage", "Garage"},
               {"Canvas/Buttons/Options", "Options"},
               {"Canvas/Buttons/Language", "LanguageMenu"}};
  for (const auto& c : cases) {
    Open("MainMenu");
    Click(c.button);
    EXPECT_EQ(SceneName(), "Loading") << c.button;
    // Fatal, because the click on Canvas/Back that follows needs the canvas of the scene expected
    // here.
    ASSERT_TRUE(RunUntilScene(c.scene)) << c.button << " ended in " << SceneName();
    // Each of these screens is a way back.
    Click("Canvas/Back");
    EXPECT_TRUE(RunUntilScene("MainMenu")) << c.scene << " ended in " << SceneName();
  }
}

TEST_F(SceneLoadingTest, TheLoadingSceneReportsRisingProgressAndHandsOverToTheTarget) {
  Open("MainMenu");
  // LoadLevel takes the level's name, which differs from the scene's: Level1 is played in the
  // scene Level_1, as the check after the loop shows.
  LevelManager_Functions::LoadLevel("Level1");
  world().RunFrames(1);
  ASSERT_EQ(SceneName(), "Loading");
  std::vector<int> bars;
  // The scene name is tested before each sample, so no bar is read once the target has taken over.
  // The limit of 600 frames ends the loop if the loading scene gets stuck.
  for (int i = 0; i < 600 && SceneName() == "Loading"; ++i) {
    if (auto* s = world().FindObjectOfType<::LoadScene>()) bars.push_back(s->Loadingbar);
    world().RunFrames(1);
  }
  EXPECT_EQ(SceneName(), "Level_1");
  // front() and back() below are undefined on an empty vector, and a rise needs two samples to
  // show.
  ASSERT_GE(bars.size(), 2u);
  // Equal neighbours count as sorted, so the bar may stand still for some frames but not fall; the
  // next check asks for a rise over the whole load.
  EXPECT_TRUE(std::is_sorted(bars.begin(), bars.end()));
  EXPECT_GT(bars.back(), bars.front());
  EXPECT_LE(bars.back(), 100);
}

TEST_F(SceneLoadingTest, OfTwoLevelRequestsInARowTheLoadingSceneLoadsTheSecond) {
  Open("MainMenu");
  LevelManager_Functions::LoadLevel("Level1");
  // Both requests are made before a frame runs, so the second has to replace the first and not
  // queue behind it.
  LevelManager_Functions::LoadLevel("Level3");
  world().RunFrames(1);
  ASSERT_EQ(SceneName(), "Loading");
  // The active scene carries its own request, a pair of scene and level: the level Level3 is
  // played in the scene Level_2.
  EXPECT_EQ(LevelRequest::Of(world().activeScene()), (LevelRequest{"Level_2", "Level3"}));
  ASSERT_TRUE(RunUntilScene("Level_2")) << SceneName();
  // The level keeps the request it came by, and the mirror the automation reads names it too.
  EXPECT_EQ(LevelRequest::Of(world().activeScene()), (LevelRequest{"Level_2", "Level3"}));
  EXPECT_EQ(GS::LevelManager_LevelNameToLoad, "Level_2");
}

TEST_F(SceneLoadingTest, ALoadingSceneOpenedWithoutARequestDoesNotReplayTheLastOne) {
  Open("MainMenu");
  LevelManager_Functions::LoadLevel("Level1");
  ASSERT_TRUE(RunUntilScene("Level_1")) << SceneName();
  // The last target is still in the mirror; a loading scene nobody asked for must not act on it.
  ASSERT_EQ(GS::LevelManager_LevelNameToLoad, "Level_1");
  engine::Log::ClearCaptured();
  // Going straight to the world bypasses LevelManager_Functions, so the scene comes up with no
  // request while the mirror still names Level_1.
  world().LoadScene("Loading");
  world().RunFrames(1);
  ASSERT_EQ(SceneName(), "Loading");
  EXPECT_TRUE(RunUntilScene("MainMenu", 30)) << SceneName();
  EXPECT_TRUE(Logged("Loading: cannot load \"\"")) << "the empty request is named in the log";
}

TEST_F(SceneLoadingTest, ARestartReloadsTheLevelWithARequestNamingIt) {
  Open("Difficult");
  world().Find("Menu")->GetComponent<LevelManager_LoadLevelFromFunction>()->_Restart();
  world().RunFrames(1);
  ASSERT_EQ(SceneName(), "Difficult");
  // For a restart both halves of the request are the name of the active scene.
  EXPECT_EQ(LevelRequest::Of(world().activeScene()), (LevelRequest{"Difficult", "Difficult"}));
}

TEST_F(SceneLoadingTest, AnUnknownTargetIsLoggedOnceAndThePlayerIsBackOnAWorkingMainMenu) {
  Open("MainMenu");
  engine::Log::ClearCaptured();
  LevelManager_Functions::LoadLevel("NoSuchPlace");
  world().RunFrames(1);
  ASSERT_EQ(SceneName(), "Loading");
  ASSERT_TRUE(RunUntilScene("MainMenu", 30)) << SceneName();
  int lines = 0;
  // The comparison adds 1 for a line that has the quoted name, however often it occurs there, so
  // this counts lines and not mentions.
  for (const auto& l : engine::Log::Captured()) lines += l.find("\"NoSuchPlace\"") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // The menu works: play goes on to the difficulty choice.
  Click("Canvas/Buttons/Play");
  EXPECT_TRUE(RunUntilScene("Difficult")) << SceneName();
}

TEST_F(SceneLoadingTest, ABrokenCatalogueEntryIsLoggedAndLeadsBackToTheMainMenu) {
  Open("MainMenu");
  LevelManager_LevelsGroups* catalogue = LevelManager_Functions::LevelManager_LevelsGroupsFind();
  ASSERT_NE(catalogue, nullptr);
  // The edit is made in the live catalogue, in the entry that the Level1 button of Page1 leads to.
  // It has to outlast the change to the LevelManager scene below, or the click would load the real
  // level.
  catalogue->Groups[0].SceneObject_[0].SceneLoadString = "Level_99";
  engine::Log::ClearCaptured();
  Open("LevelManager");
  Click("Canvas/Viewport/Pages/Page1/Level1");
  EXPECT_EQ(SceneName(), "Loading");
  ASSERT_TRUE(RunUntilScene("MainMenu", 30)) << SceneName();
  EXPECT_TRUE(Logged("\"Level_99\"")) << "no line names the broken target";
}

// A loading scene of a test: the loader given, with its fields.
std::string LoaderScene(const std::string& component, const std::string& fields = "") {
  // The fields are pasted in right after the component's type, so a non-empty string has to start
  // with a comma: the type LoadSceneByNum with the fields , "LevelNum": 4 becomes one object with
  // two members.
  return R"({"objects": [{"name": "Loader", "components": [{"type": ")" + component + "\"" + fields + "}]}]}";
}

TEST_F(SceneLoadingTest, TheLoadersByBuildIndexAndForTheGarageLoadTheirScenes) {
  const struct {
    const char* component;
    const char* fields;
    const char* scene;
  } cases[] = {
      {"LoadSceneGarage", "", "Garage"},
      {"LoadSceneByNum", R"(, "LevelNum": 4)", "Difficult"},
      {"LoadSceneByNum", R"(, "LevelNum": 3)", "LevelManager"},
      {"LoadSceneByNum", R"(, "LevelNum": 99)", "MainMenu"},  // no such index: back to the menu
      {"LoadSceneByNum", R"(, "LevelNum": 2)", "MainMenu"},   // the loading scene itself
  };
  for (const auto& c : cases) {
    LoadScene("LoaderTest", LoaderScene(c.component, c.fields));
    EXPECT_TRUE(RunUntilScene(c.scene)) << c.component << c.fields << " ended in " << SceneName();
  }
}

TEST_F(SceneLoadingTest, RestartReloadsTheSceneNowLoadedByItsBuildIndex) {
  Open("Difficult");
  engine::Object* before = world().Find("Menu");
  ASSERT_NE(before, nullptr);
  // The id is copied now because the object goes away with its scene, and the old pointer must not
  // be read after the restart.
  const uint64_t id = before->id();
  before->GetComponent<LevelManager_LoadLevelFromFunction>()->_Restart();
  world().RunFrames(1);
  EXPECT_EQ(SceneName(), "Difficult");  // at once, without the loading scene
  engine::Object* after = world().Find("Menu");
  ASSERT_NE(after, nullptr);
  // Name and path are the same after a restart, so a new id is what proves that the scene was
  // built again.
  EXPECT_NE(after->id(), id);
}

TEST_F(SceneLoadingTest, TheLoadingScreenShowsTheHeadingAndATipInTheStoredLanguage) {
  SaveDataCore::SetString(SaveKeys::kLanguageName, "ru");
  Open("MainMenu");
  LevelManager_Functions::LoadLevel("Level1");
  world().RunFrames(2);
  ASSERT_EQ(SceneName(), "Loading");
  auto* tips = world().FindObjectOfType<Tips_Text>();
  ASSERT_NE(tips, nullptr);
  ASSERT_NE(tips->text, nullptr);
  EXPECT_GE(tips->currenttip, 2);
  EXPECT_LE(tips->currenttip, 6);
  EXPECT_EQ(tips->tipstext, "Подсказка:");
  // rfind with position 0 matches at the very start or not at all, so this is a prefix test: the
  // label is the heading, one space, then the tip.
  EXPECT_EQ(tips->text->text.rfind("Подсказка: ", 0), 0u) << tips->text->text;
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// A small game of its own in a private asset folder: a menu, the loading scene, and a scene of
// the build whose file is damaged.
class BrokenSceneFileTest : public MenuSceneTest {
 protected:
  // The base class builds a normal world first, since its configuration is the pattern for the new
  // one; only the asset folder is changed before the world is built again.
  void SetUp() override {
    MenuSceneTest::SetUp();
    assets_ = testsupport::MakeTempDir("varnok-broken-scene");
    // The folders have to exist before Write is called, because an ofstream creates a file but not
    // its directories.
    fs::create_directories(assets_ + "/scenes");
    fs::create_directories(assets_ + "/resources");
    // Damaged is listed in the build, so its name is a known target and the load fails on the
    // content of its file.
    Write("build.json", R"({"scenes": ["MainMenu", "Loading", "Damaged"]})");
    Write("scenes/MainMenu.json", R"({"objects": [{"name": "MenuRoot"}]})");
    Write("scenes/Loading.json", R"({"objects": [{"name": "Loader", "components": [{"type": "LoadScene"}]}]})");
    // The file is well-formed JSON; what breaks it is a component type that does not exist, and
    // the test looks for that name in the log.
    Write("scenes/Damaged.json", R"({"objects": [{"name": "Half", "components": [{"type": "NoSuchComponent"}]}]})");
    Write("resources/LevelManager_LevelsGroups.json",
          R"({"objects": [{"name": "LevelManager_LevelsGroups", "components": [
      {"type": "LevelManager_LevelsGroups", "LoadingScenestring": "Loading", "Groups": []}]}]})");
    // This has to be a copy, as the world that holds the original is destroyed two lines further
    // down.
    engine::WorldConfig config = world().config();
    config.assetsDir = assets_;
    // Without this reset the new world would be constructed while the old one still lives, because
    // the assignment frees the old one only afterwards.
    world_.reset();
    world_ = std::make_unique<engine::World>(config);
  }
  void TearDown() override {
    // The base class finishes with the world before its files are removed, and the asset root is
    // reset so that later tests do not look in the deleted folder.
    MenuSceneTest::TearDown();
    engine::Assets::SetRoot("");
    fs::remove_all(assets_);
  }
  // The temporary stream closes at the end of the statement, so the file is complete when the call
  // returns.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(assets_ + "/" + rel) << text; }
  std::string assets_;
};

TEST_F(BrokenSceneFileTest, ADamagedTargetIsLoggedAndThePlayerIsBackOnTheMainMenu) {
  Open("MainMenu");
  engine::Log::ClearCaptured();
  LevelManager_Functions::LoadLevel("Damaged");
  world().RunFrames(1);
  ASSERT_EQ(SceneName(), "Loading");
  ASSERT_TRUE(RunUntilScene("MainMenu", 60)) << SceneName();
  EXPECT_TRUE(Logged("NoSuchComponent")) << "the reason of the failed load";
  EXPECT_TRUE(Logged("cannot load \"Damaged\""));
  // MenuRoot exists in this test's own menu file, so finding it shows that the scene's content is
  // there and not just its name.
  EXPECT_NE(world().Find("MenuRoot"), nullptr);
  // More frames after the return show that the failed request does not pull the player out of the
  // menu again.
  world().RunFrames(30);
  EXPECT_EQ(SceneName(), "MainMenu");
}

}  // namespace
