// The graphics rows of the settings screen, and the stored options applied at start-up and at
// every level start.
#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "engine/render/quality_settings.h"
#include "engine/render/terrain.h"
#include "game/session/save_data.h"
#include "game/settings/graphics_settings.h"
#include "options_fixture.h"

namespace {

using engine::Prefs;
using engine::QualitySettings;

// Rows are driven through the switcher on the row's object, without a button or the pointer. Each
// stored number is mapped to a label and an engine value. Shadow distances 0 to 3 stand for 0, 50,
// 100 and 150 m, tree distances 0 to 2 for 50, 100 and 150 m, and textures 0 to 2 for 100%, 50%
// and 25%.
class GraphicsSettings : public settingstest::OptionsScreen {
 protected:
  QualitySwitcher& Switcher(const std::string& row) { return Get<QualitySwitcher>("Canvas/Graphics/" + row); }
};

// Only the shadow quality is stored beforehand, so the distance number 2 has to be chosen and
// written back by the screen itself. Number 2 is the third step, 100 m.
TEST_F(GraphicsSettings, FirstStartSelectsPresetOneAndAHundredMetresOfShadow) {
  Prefs::SetInt(SaveKeys::kShadowQualityNum, 1);  // the first-run default
  LoadOptions();
  Frame(2);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kShadowDistanceNum), 2);
  EXPECT_EQ(Value("ShadowDistance"), "100m");
  EXPECT_EQ(QualitySettings::shadowDistance, 100);
  EXPECT_EQ(Value("ShadowQuality"), "AUTO");
}

// Goes from preset 1 to 0 and back to 1. Turning shadows off overwrites the stored distance 3 with
// 0, so the old choice is gone and turning them on again must supply number 2.
TEST_F(GraphicsSettings, ShadowsOffForceNoDistanceAndHideItsRowAndBackOnGiveAHundredMetres) {
  Prefs::SetInt(SaveKeys::kShadowQualityNum, 1);
  Prefs::SetInt(SaveKeys::kShadowDistanceNum, 3);
  LoadOptions();
  Frame();
  EXPECT_EQ(Value("ShadowDistance"), "150m");
  Switcher("ShadowQuality").PrevQuality();
  Frame();
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kShadowQualityNum), 0);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kShadowDistanceNum), 0);
  // The label function is asked directly because the row that would show this text is hidden while
  // shadows are off.
  EXPECT_EQ(graphics::ShadowDistanceLabel(0), "0m");
  EXPECT_FALSE(Find("Canvas/Graphics/ShadowDistance").activeSelf());
  EXPECT_EQ(Value("ShadowQuality"), "OFF");
  Switcher("ShadowQuality").NextQuality();
  Frame(2);
  EXPECT_TRUE(Find("Canvas/Graphics/ShadowDistance").activeSelf());
  EXPECT_EQ(Value("ShadowDistance"), "100m") << "not the 150 m chosen before";
  EXPECT_EQ(QualitySettings::shadowDistance, 100);
  EXPECT_EQ(Value("ShadowQuality"), "AUTO");
}

// Distances read in the player's language, with the same metre sign the garage's figures use.
TEST_F(GraphicsSettings, DistancesCarryTheMetreSignOfTheChosenLanguage) {
  // Tree number 2 is 150 m while shadow number 2 is 100 m, since the shadow list begins with 0 m
  // and the tree list with 50 m.
  const struct {
    const char* code;
    int num;  // the language's number on the settings screen
    const char* shadow;
    const char* trees;
  } cases[] = {{"en", 1, "100m", "150m"}, {"zh", 7, "100米", "150米"}, {"ru", 10, "100м", "150м"}, {"uk", 11, "100м", "150м"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Name and number are stored together, so the screen finds a consistent language when it
    // loads. The load inside the loop gives each language a newly built screen.
    Prefs::SetString(SaveKeys::kLanguageName, c.code);
    Prefs::SetInt(SaveKeys::kLanguageNum, c.num);
    Prefs::SetInt(SaveKeys::kShadowQualityNum, 1);
    Prefs::SetInt(SaveKeys::kShadowDistanceNum, 2);
    Prefs::SetInt(SaveKeys::kTreeDistance, 2);
    LoadOptions();
    Frame(2);
    EXPECT_EQ(Value("ShadowDistance"), c.shadow);
    EXPECT_EQ(Value("TreeDistance"), c.trees);
  }
}

TEST_F(GraphicsSettings, EveryRowWrapsAtBothEnds) {
  struct Case {
    const char* row;
    std::string_view key;
    int start;
    bool next;
    int want;
    const char* shown;
  };
  // Starts and results are stored numbers, except for the frame rate, which is stored as the rate
  // itself. With just 45 and 60 to choose from, next and previous both lead to the other value.
  // The last texture case has to end on 1, because the check after the loop relies on it.
  const Case cases[] = {
      {"TextureQuality", SaveKeys::kTextureQualityNum, 2, true, 0, "100%"},
      {"TextureQuality", SaveKeys::kTextureQualityNum, 0, false, 2, "25%"},
      {"TextureQuality", SaveKeys::kTextureQualityNum, 0, true, 1, "50%"},
      {"ShadowDistance", SaveKeys::kShadowDistanceNum, 0, false, 3, "150m"},
      {"ShadowDistance", SaveKeys::kShadowDistanceNum, 3, true, 0, "0m"},
      {"ShadowDistance", SaveKeys::kShadowDistanceNum, 1, true, 2, "100m"},
      {"TreeDistance", SaveKeys::kTreeDistance, 2, true, 0, "50m"},
      {"TreeDistance", SaveKeys::kTreeDistance, 0, false, 2, "150m"},
      {"TreeDistance", SaveKeys::kTreeDistance, 0, true, 1, "100m"},
      {"FrameRate", SaveKeys::kFrameRate, 60, true, 45, "45"},
      {"FrameRate", SaveKeys::kFrameRate, 45, true, 60, "60"},
      {"FrameRate", SaveKeys::kFrameRate, 60, false, 45, "45"},
      {"FrameRate", SaveKeys::kFrameRate, 45, false, 60, "60"},
  };
  // Shadows must be on here, as the shadow distance row is hidden without them.
  Prefs::SetInt(SaveKeys::kShadowQualityNum, 1);
  LoadOptions();
  Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << " from " << c.start << (c.next ? " next" : " previous"));
    // The start is written to the preferences behind the row's back, so a step has to count from
    // the stored value. After the first case leaves 0, the second sets 0 again and steps back to
    // 2, and the third must start from 0 to reach 1.
    Prefs::SetInt(c.key, c.start);
    if (c.next) Switcher(c.row).NextQuality();
    else Switcher(c.row).PrevQuality();
    Frame();
    EXPECT_EQ(Prefs::GetInt(c.key), c.want);
    EXPECT_EQ(Value(c.row), c.shown);
  }
  // The third texture case stored 1, and the shadow, tree and frame rate cases that followed must
  // not have disturbed the limit.
  EXPECT_EQ(QualitySettings::masterTextureLimit, 1) << "the texture label pushes the limit";
}

// Stores the choices, restarts the world and enters by the start scene, so nothing of the settings
// screen can have applied them.
TEST_F(GraphicsSettings, StoredOptionsHoldAfterARestartWithoutTheSettingsScreen) {
  struct Case {
    int shadowQuality, shadowDistance, texture;
    int wantPreset;
    float wantDistance;
    int wantLimit;
  };
  // In the first case quality 0 wins over the stored distance 3 and gives 0 m. The second keeps
  // its 150 m. In the third, shadows are on but the distance is 0, which becomes 100 m.
  for (const Case& c : {Case{0, 3, 2, 0, 0, 2}, Case{1, 3, 1, 1, 150, 1}, Case{1, 0, 0, 1, 100, 0}}) {
    SCOPED_TRACE(testing::Message() << c.shadowQuality << "/" << c.shadowDistance << "/" << c.texture);
    Prefs::SetInt(SaveKeys::kShadowQualityNum, c.shadowQuality);
    Prefs::SetInt(SaveKeys::kShadowDistanceNum, c.shadowDistance);
    Prefs::SetInt(SaveKeys::kTextureQualityNum, c.texture);
    RestartWorld();
    // From the second pass on, this also shows that the restart cleared the limit left by the pass
    // before, so the later check cannot succeed on a leftover.
    ASSERT_EQ(QualitySettings::masterTextureLimit, 0) << "a fresh process starts from the engine's defaults";
    ASSERT_TRUE(world().LoadSceneNow("Entry"));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), c.wantPreset);
    EXPECT_EQ(QualitySettings::shadowDistance, c.wantDistance);
    EXPECT_EQ(QualitySettings::masterTextureLimit, c.wantLimit);
    // Changed behind the engine's back, and a level start puts them back.
    QualitySettings::SetQualityLevel(4);
    // The third case wants limit 0 anyway, so it is the first two, with 2 and 1, that prove the
    // limit is put back.
    QualitySettings::masterTextureLimit = 0;
    ASSERT_TRUE(world().LoadSceneNow("Showcase"));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), c.wantPreset);
    EXPECT_EQ(QualitySettings::shadowDistance, c.wantDistance);
    EXPECT_EQ(QualitySettings::masterTextureLimit, c.wantLimit);
  }
}

// No frame is run after the load, so writing the first-run values and applying them must both
// happen while the scene comes in.
TEST_F(GraphicsSettings, AFirstStartRunsWithTheFirstRunChoicesAtOnce) {
  ASSERT_TRUE(world().LoadSceneNow("Entry"));  // writes the first-run values as it comes in
  EXPECT_EQ(Prefs::GetInt(SaveKeys::kShadowQualityNum), 1);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  EXPECT_EQ(QualitySettings::shadowDistance, 100);
}

// Goes straight to a level and so skips the start scene that would write the first-run values. The
// expected values are read before the load, which keeps the test independent of what the engine's
// defaults are.
TEST_F(GraphicsSettings, NoStoredOptionsLeaveTheEngineDefaults) {
  const int preset = QualitySettings::GetQualityLevel();
  const float distance = QualitySettings::shadowDistance;
  ASSERT_TRUE(world().LoadSceneNow("Showcase"));
  EXPECT_EQ(QualitySettings::GetQualityLevel(), preset);
  EXPECT_EQ(QualitySettings::shadowDistance, distance);
}

TEST_F(GraphicsSettings, TheStoredTreeDistanceReachesTheLevelTerrain) {
  for (const auto& [num, metres] : {std::pair{0, 50.0f}, std::pair{1, 100.0f}, std::pair{2, 150.0f}}) {
    Prefs::SetInt(SaveKeys::kTreeDistance, num);
    ASSERT_TRUE(world().LoadSceneNow("Showcase"));
    Frame();
    // Looked up again after each load, since every pass brings in the level anew.
    engine::Terrain* terrain = engine::Terrain::activeTerrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->treeDistance, metres) << num;
  }
}

TEST_F(GraphicsSettings, ALevelKeepsTheChosenTreeDistanceAfterItsCameraSetsItsQuality) {
  Prefs::SetInt(SaveKeys::kTreeDistance, 2);
  Prefs::SetInt(SaveKeys::kShadowQualityNum, 1);
  // Number 1 is 50 m, which differs from the 100 m used when no distance is chosen, so a fallback
  // to that would show up below.
  Prefs::SetInt(SaveKeys::kShadowDistanceNum, 1);
  ASSERT_TRUE(world().LoadSceneNow("Level_1"));
  world().RunSeconds(12);  // past both applies of the level camera
  engine::Terrain* terrain = engine::Terrain::activeTerrain();
  ASSERT_NE(terrain, nullptr);
  EXPECT_EQ(terrain->treeDistance, 150);
  EXPECT_EQ(QualitySettings::shadowDistance, 50);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
}

// Builds two cameras and puts the disabler on one of them. The controller must end up disabled
// together with the effects it is wired to, and the effect on the second camera must stay on.
TEST_F(GraphicsSettings, PPAndroidDisablerSwitchesTheCameraEffectsOff) {
  engine::QualitySettings::SetQualityLevel(5);  // a preset on which the controller wants them on
  LoadScene("Cam", R"({"objects": [{"name": "Cam", "components": [
      {"type": "Camera"}, {"type": "MotionBlurEdge"}, {"type": "ColorCorrectionEffect"},
      {"type": "EffectController", "motionBlur": "Cam", "colorCorrection": "Cam"}, {"type": "PPAndroidDisabler"}]},
    {"name": "Other", "components": [{"type": "Camera"}, {"type": "ColorCorrectionEffect"}]}]})");
  Frame(3);
  for (const char* type : {"MotionBlurEdge", "ColorCorrectionEffect", "EffectController"})
    EXPECT_FALSE(Find("Cam").GetComponent(type)->enabled()) << type;
  EXPECT_TRUE(Find("Other").GetComponent("ColorCorrectionEffect")->enabled()) << "only its own camera";
}

}  // namespace
