// Adaptive quality on a camera: the fixed settings, the timeline on game time, the level kept
// between 1 and 8 from the measured frame rate, and scenes that lack a terrain or a camera.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/quality_settings.h"
#include "engine/render/terrain.h"
#include "game/session/save_data.h"
#include "game/settings/adaptive_quality.h"
#include "support/world_fixture.h"

namespace {

using engine::QualitySettings;

// Counts the captured log lines that contain the fragment. A line holding it twice still counts
// once, and a short fragment such as "Calculate LevelOfQuality" matches that line for any level
// and frame rate.
int Count(std::string_view fragment) {
  const auto& lines = engine::Log::Captured();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
}

// The tests read three things the component leaves behind: the stored level, the global render
// settings and the log. LoadLevel must come before RunAt, since it resets the log and the time
// origin that the counts and seconds refer to.
class AdaptiveQuality : public testsupport::WorldFixture {
 protected:
  // Builds the scene text from parts so that a test can leave out the terrain or the camera. Prefs
  // a test wants the component to read at its start must be stored before this call.
  void LoadLevel(bool terrain = true, bool camera = true) {
    std::string objects = std::string(R"({"name": "Cam", "components": [)") +
                          (camera ? R"({"type": "Camera"}, )" : "") + R"({"type": "AutoQuality"}]})";
    if (terrain)
      objects += R"(, {"name": "Ground", "components": [{"type": "Terrain", "columns": 2, "rows": 2,
                     "heights": [0, 0, 0, 0], "size": [100, 10, 100]}]})";
    LoadScene("Level", R"({"objects": [)" + objects + "]}");
    // Drops what was logged so far, so that the counts in a test begin with the component's first
    // frame.
    engine::Log::ClearCaptured();
    quality = world().Find("Cam")->GetComponent<AutoQuality>();
    // Makes the next RunAt take a new time origin for the freshly loaded level.
    start_ = -1;
  }
  // Frames of 1/fps seconds until the component has run for `seconds` of game time.
  void RunAt(int fps, float seconds) {
    // `seconds` is a point on the level's own clock and not a further stretch: RunAt(30, 9.9f)
    // followed by RunAt(30, 10.05f) adds about 0.15 s. The origin is taken after the first frame,
    // the one in which the component starts.
    if (start_ < 0) {
      world().Frame(1.0 / fps);  // the start
      start_ = engine::Time::time;
    }
    while (engine::Time::time - start_ < seconds) world().Frame(1.0 / fps);
  }
  AutoQuality* quality = nullptr;
  float start_ = -1;
};

// Follows one level along its whole timeline: applied at the start and at 11 s, measured at 10 s,
// 60 s and 120 s. The targets lie slightly past each mark so that the frame which crosses it has
// run.
TEST_F(AdaptiveQuality, ThirtyFramesASecondLowersAFreshLevelToThreeAtTenSeconds) {
  LoadLevel();
  RunAt(30, 9.9f);
  EXPECT_EQ(Count("Apply LevelOfQuality = 1"), 1) << "applied when it starts";
  EXPECT_EQ(Count("Calculate LevelOfQuality"), 0);
  // A fresh level works from 4 without storing it; the key first appears with the measurement at
  // 10 s.
  EXPECT_FALSE(engine::Prefs::HasKey(SaveKeys::kQualityLevel));
  EXPECT_EQ(quality->m_levelOfQuality, 4);
  RunAt(30, 10.05f);
  EXPECT_EQ(quality->AvgFps, 30);
  EXPECT_EQ(SaveData::QualityLevel(), 3);
  EXPECT_EQ(Count("Calculate LevelOfQuality = 3 / fps = 30"), 1);
  RunAt(30, 11.05f);
  EXPECT_EQ(Count("Apply LevelOfQuality = 1"), 2) << "applied again at 11 s";
  // Later updates start from the level read at the start, so they store 3 again.
  SaveData::SetQualityLevel(7);
  // With 7 in the store, a step down from the stored value would give 6. Getting 3 again shows
  // that the step is taken from the 4 held since the start.
  RunAt(30, 60.05f);
  EXPECT_EQ(SaveData::QualityLevel(), 3);
  EXPECT_EQ(Count("Calculate LevelOfQuality = 3 / fps = 30"), 2);
  RunAt(30, 120.05f);
  EXPECT_EQ(Count("Calculate LevelOfQuality"), 3) << "then every 60 s";
}

// Calls UpdateQuality directly, so no game time has to pass. 46 and 56 still keep the level, 45
// lowers it by one and 57 raises it by one; level 1 at 10 frames stays 1 instead of 0, and level 8
// at 90 stays 8 instead of 9.
TEST_F(AdaptiveQuality, TheLevelMovesOneStepOutsideFortySixToFiftySixAndStaysWithinOneToEight) {
  struct Case {
    int level, fps, want;
  };
  LoadLevel();
  for (const Case& c : {Case{4, 46, 4}, Case{4, 56, 4}, Case{4, 45, 3}, Case{4, 57, 5}, Case{4, 30, 3}, Case{1, 10, 1},
                        Case{8, 90, 8}, Case{1, 57, 2}, Case{8, 45, 7}}) {
    SCOPED_TRACE(testing::Message() << c.level << " at " << c.fps);
    quality->UpdateQuality(c.level, c.fps);
    EXPECT_EQ(SaveData::QualityLevel(), c.want);
    // The log is not cleared between cases. The check still holds for each because no two cases
    // share both the wanted level and the frame rate.
    EXPECT_TRUE(engine::Log::Contains("Calculate LevelOfQuality = " + std::to_string(c.want) +
                                      " / fps = " + std::to_string(c.fps)));
  }
}

// Tries both ends and the middle of the level range. The level is stored before the load because
// the component reads it when it starts, and one frame is enough for the settings to be applied.
TEST_F(AdaptiveQuality, TheFixedSettingsAreTheSameWhateverTheLevel) {
  for (int level : {1, 4, 8}) {
    SCOPED_TRACE(level);
    SaveData::SetQualityLevel(level);
    LoadLevel();
    world().Frame();
    EXPECT_EQ(world().Find("Cam")->GetComponent<engine::Camera>()->farClipPlane, 180);
    EXPECT_EQ(QualitySettings::shadowDistance, 30) << "no stored shadow choice";
    EXPECT_EQ(QualitySettings::shadowResolution, engine::ShadowResolution::Low);
    EXPECT_EQ(QualitySettings::shadows, engine::ShadowQuality::All);
    const engine::Terrain* t = world().Find("Ground")->GetComponent<engine::Terrain>();
    EXPECT_EQ(t->treeDistance, 50) << "the stored tree distance (none chosen: 50 m)";
    EXPECT_EQ(t->treeMaximumFullLODCount, 15);
    EXPECT_EQ(t->treeBillboardDistance, 80);
    EXPECT_EQ(t->treeCrossFadeLength, 30);
  }
}

// The stored numbers are choices and not metres: tree choices 0, 1 and 2 give 50, 100 and 150, and
// shadow distance choices 1 and 3 give 50 and 150. Shadow quality 0 turns shadows off and brings
// the distance to 0.
TEST_F(AdaptiveQuality, ThePlayersShadowAndTreeChoicesHoldInTheLevel) {
  struct Case {
    int shadowQuality, shadowDistance, tree;
    float wantShadow;
    engine::ShadowQuality wantShadows;
    float wantTrees;
  };
  for (const Case& c :
       {Case{0, 0, 2, 0, engine::ShadowQuality::Disable, 150}, Case{1, 1, 1, 50, engine::ShadowQuality::All, 100},
        Case{1, 3, 0, 150, engine::ShadowQuality::All, 50}}) {
    SCOPED_TRACE(testing::Message() << c.shadowQuality << "/" << c.shadowDistance << "/" << c.tree);
    engine::Prefs::SetInt(SaveKeys::kShadowQualityNum, c.shadowQuality);
    engine::Prefs::SetInt(SaveKeys::kShadowDistanceNum, c.shadowDistance);
    engine::Prefs::SetInt(SaveKeys::kTreeDistance, c.tree);
    LoadLevel();
    // The settings are applied at the start and again at 11 s; checking after both shows that the
    // second pass does not undo the player's choices.
    RunAt(60, 11.1f);  // past the second apply
    EXPECT_EQ(QualitySettings::shadowDistance, c.wantShadow);
    EXPECT_EQ(QualitySettings::shadows, c.wantShadows);
    EXPECT_EQ(world().Find("Ground")->GetComponent<engine::Terrain>()->treeDistance, c.wantTrees);
  }
}

TEST_F(AdaptiveQuality, OnlyTheCameraInUseJudgesTheFrameRate) {
  LoadScene("Level", R"({"objects": [
    {"name": "Cam1", "components": [{"type": "Camera"}, {"type": "AutoQuality"}]},
    {"name": "Cam2", "components": [{"type": "Camera"}, {"type": "AutoQuality"}]}]})");
  world().Frame();  // both start, as the level's cameras do before the switcher picks one
  world().Find("Cam2")->SetActive(false);
  // Both cameras have logged their start by now. Clearing here leaves the count at the end with
  // the apply at 11 s alone, which must come from Cam1.
  engine::Log::ClearCaptured();
  world().RunSeconds(10.1);
  // 60 is above the upper bound of 56, so the fresh level 4 goes up to 5.
  EXPECT_EQ(SaveData::QualityLevel(), 5) << "60 frames a second raise the fresh level";
  EXPECT_EQ(Count("Calculate LevelOfQuality"), 1) << "the switched-off camera measured nothing and says nothing";
  world().RunSeconds(1);
  EXPECT_EQ(Count("Apply LevelOfQuality = 1"), 1);
}

TEST_F(AdaptiveQuality, AMissingTerrainOrCameraIsLoggedAndTheLevelRunsOn) {
  LoadLevel(false, false);
  // Two frames with a count of one show that the missing parts are not reported again on each
  // frame.
  world().RunFrames(2);
  EXPECT_EQ(Count("AutoQuality: Cam has no camera"), 1);
  EXPECT_EQ(Count("AutoQuality: the scene has no active terrain"), 1);
  // The origin is taken one frame after the two already run, so 12 s here lies safely beyond both
  // the measurement at 10 s and the second apply at 11 s.
  RunAt(60, 12);
  EXPECT_EQ(Count("Apply LevelOfQuality = 1"), 2);
  EXPECT_EQ(Count("Calculate LevelOfQuality = 5 / fps = 60"), 1);
}

}  // namespace
