// What the player sees of the records, in real scenes on the virtual clock: the finish menu's two
// times after the route driver's runs, and the leaderboard screen, whose listed run plays again.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/records/run_records.h"
#include "engine/ui/text.h"
#include "game/records/records_ui.h"
#include "game/records/replay_director.h"
#include "game/records/replay_run.h"
#include "game/records/run_recorder.h"
#include "game/session/game_system.h"
#include "game/vehicle/route_driver.h"
#include "records_fixture.h"

namespace {

class LeaderboardTest : public records_test::RecordsFixture {
 protected:
  void Drive(const std::string& level) {
    LevelAutopilot pilot;
    std::string error;
    ASSERT_TRUE(pilot.Start(level, error)) << error;
    for (int64_t i = 0; i < 60 * 400 && !pilot.Update(); ++i) world().Frame();
    ASSERT_TRUE(pilot.result().finished) << pilot.Line();
  }

  // Frames as the game window runs them: a replay's on their recorded deltas.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      double delta = -1;
      if (!ReplayRun::NextDelta(delta)) delta = -1;
      world().Frame(delta);
    }
  }

  static std::string TextOf(engine::ui::Text* t) { return t ? t->text : "<none>"; }
};

TEST_F(LeaderboardTest, TheFinishMenuShowsThisRunsTimeAndTheBestGoldOnlyWhenItIsNew) {
  Drive("Level1");
  auto* times = world().FindObjectOfType<FinishRunTimes>();
  ASSERT_NE(times, nullptr);
  const std::string time = FormatRunTime(RunRecorder::lastFinish()->record.seconds);
  EXPECT_EQ(TextOf(times->CurrentTime), "Your current time  " + time);
  EXPECT_EQ(TextOf(times->BestTime), "Your best time  " + time);
  EXPECT_TRUE(times->newBest);
  EXPECT_GT(times->BestTime->color.g, times->BestTime->color.b + 0.3f) << "a new best is drawn gold";

  // The same drive again: as fast, so not better.
  RestartWorld();
  Drive("Level1");
  times = world().FindObjectOfType<FinishRunTimes>();
  ASSERT_NE(times, nullptr);
  EXPECT_FALSE(times->newBest);
  EXPECT_EQ(TextOf(times->BestTime), "Your best time  " + time);
  EXPECT_FLOAT_EQ(times->BestTime->color.b, 1.0f);
}

TEST_F(LeaderboardTest, TheScreenListsEachLevelsRunsPageByPageAndPlaysTheRunShown) {
  Drive("Level1");
  RestartWorld();
  Drive("Level2");
  RestartWorld();
  ASSERT_TRUE(world().LoadSceneNow("Leaderboard"));
  Frames(2);
  auto* screen = world().FindObjectOfType<LeaderboardScreen>();
  ASSERT_NE(screen, nullptr);
  // It opens on the level that has runs; paging goes level by level, round the catalogue.
  ASSERT_EQ(screen->levels.at(static_cast<size_t>(screen->Page)), "Level1");
  ASSERT_EQ(screen->shown.size(), 1u);
  EXPECT_FALSE(world().Find("Canvas/Rows/Row1")->activeSelf());
  screen->NextPage();
  EXPECT_EQ(screen->levels.at(static_cast<size_t>(screen->Page)), "Level2");
  ASSERT_EQ(screen->shown.size(), 1u);
  const RunRecord shown = screen->shown[0];
  auto* label = world().Find("Canvas/Rows/Row0/Label")->GetComponent<engine::ui::Text>();
  EXPECT_NE(label->text.find(FormatRunTime(shown.seconds)), std::string::npos) << label->text;
  EXPECT_NE(TextOf(screen->Title).find("LEVEL 2  (2/"), std::string::npos) << TextOf(screen->Title);
  screen->PreviousPage();
  screen->PreviousPage();
  EXPECT_EQ(screen->levels.at(static_cast<size_t>(screen->Page)), screen->levels.back());
  EXPECT_TRUE(screen->shown.empty());
  EXPECT_FALSE(world().Find("Canvas/Rows/Row0")->activeSelf());
  screen->NextPage();
  screen->NextPage();

  // The row's button plays that run.
  const int64_t records = RunRecords::Count();
  screen->PlayRow(0);
  ReplayDirector* d = ReplayDirector::Current();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->run.file().level, shown.level);
  EXPECT_EQ(d->run.file().date, shown.date);
  for (int i = 0; i < 60 * 400 && !d->finished; ++i) Frames(1);
  ASSERT_TRUE(d->finished);
  char figures[64];
  std::snprintf(figures, sizeof figures, "stars=%d cargo=%.1f time=%.1f", shown.stars, shown.cargo, shown.seconds);
  EXPECT_EQ(d->line, std::string("replay level=Level2 result=finished ") + figures);
  EXPECT_LT(d->run.truckOffset(), 0.01f);
  // Its finish menu shows the replayed run's time, not the player's last.
  Frames(1);
  auto* times = world().FindObjectOfType<FinishRunTimes>();
  ASSERT_NE(times, nullptr);
  EXPECT_EQ(TextOf(times->CurrentTime), "Your current time  " + FormatRunTime(shown.seconds));
  EXPECT_EQ(TextOf(times->BestTime), "Your best time  " + FormatRunTime(shown.seconds));
  // A moment on its finish menu, then back to the board, nothing recorded.
  Frames(static_cast<int>(ReplayDirector::kLinger * 60) + 5);
  for (int i = 0; i < 600 && !(world().activeScene() && world().activeScene()->name() == "Leaderboard"); ++i) Frames(1);
  ASSERT_EQ(world().activeScene()->name(), "Leaderboard");
  EXPECT_EQ(ReplayDirector::Current(), nullptr);
  EXPECT_FALSE(engine::Prefs::sandboxed());
  EXPECT_EQ(RunRecords::Count(), records);

  // Escape leaves a replay at once, back to the board.
  screen = world().FindObjectOfType<LeaderboardScreen>();
  ASSERT_NE(screen, nullptr);
  screen->PlayRow(0);
  ASSERT_NE(ReplayDirector::Current(), nullptr);
  Frames(120);
  engine::Input::QueueKey(engine::KeyCode::Escape, true);
  Frames(1);
  engine::Input::QueueKey(engine::KeyCode::Escape, false);
  for (int i = 0; i < 600 && !(world().activeScene() && world().activeScene()->name() == "Leaderboard"); ++i) Frames(1);
  EXPECT_EQ(world().activeScene()->name(), "Leaderboard");
  EXPECT_EQ(ReplayDirector::Current(), nullptr);
  EXPECT_FALSE(engine::Prefs::sandboxed());
  EXPECT_EQ(RunRecords::Count(), records);
}

}  // namespace
