// The records of finished runs: their order on the leaderboard, a file made by an older build, and
// when a time counts as a new best.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/prefs/run_records.h"
#include "game/records/run_recorder.h"
#include "game/session/game_system.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

class RunRecordsTest : public testsupport::WorldFixture {};

engine::RunRecord Record(const char* level, int stars, double seconds, const char* date) {
  engine::RunRecord r;
  r.level = level;
  r.stars = stars;
  r.seconds = seconds;
  r.date = date;
  r.truck = 1;
  r.cargo = 90;
  r.replay = std::string(level) + "-" + date + ".vrp";
  return r;
}

TEST_F(RunRecordsTest, BestRunsComeMostStarsFirstThenFewestSecondsThenTheEarlierDate) {
  // The same records in both stores: a file, and memory when the store has none.
  for (const bool file : {true, false}) {
    SCOPED_TRACE(file ? "file" : "memory");
    engine::RunRecords::ResetStatics();
    if (file) engine::Prefs::Open(dataDir() + "/order");
    else engine::Prefs::OpenInMemory();
    struct Row {
      engine::RunRecord run;
      int rank;  // 0-based place expected on the board; -1: not on it
    };
    std::vector<Row> rows = {
        {Record("Level3", 2, 50.0, "2026-01-05T10:00:00Z"), 4},
        {Record("Level3", 3, 90.0, "2026-01-05T10:00:00Z"), 2},  // three stars beat any time with two
        {Record("Level3", 3, 61.5, "2026-01-07T10:00:00Z"), 0},
        {Record("Level3", 3, 90.0, "2026-01-02T09:00:00Z"), 1},  // same stars and time: the earlier date first
        {Record("Level3", 1, 20.0, "2026-01-01T10:00:00Z"), 5},
        {Record("Level3", 2, 50.0, "2026-01-04T10:00:00Z"), 3},
        {Record("Level4", 3, 10.0, "2026-01-01T10:00:00Z"), -1},  // another level
    };
    for (Row& r : rows) ASSERT_TRUE(engine::RunRecords::Add(r.run));
    const auto best = engine::RunRecords::Best("Level3");
    ASSERT_EQ(best.size(), 6u);
    for (const Row& r : rows) {
      if (r.run.level != "Level3") continue;
      ASSERT_GE(r.rank, 0);
      EXPECT_EQ(best[static_cast<size_t>(r.rank)].id, r.run.id)
          << r.run.stars << " stars, " << r.run.seconds << " s, " << r.run.date << " at " << r.rank;
    }
    EXPECT_EQ(best[0].replay, rows[2].run.replay);
    EXPECT_EQ(engine::RunRecords::Best("Level4").size(), 1u);
    EXPECT_TRUE(engine::RunRecords::Best("Level5").empty());
    EXPECT_EQ(engine::RunRecords::Best("Level3", 2).size(), 2u);
  }
}

TEST_F(RunRecordsTest, TheBoardHoldsTenRunsAndTheFileKeepsThemAcrossARestart) {
  engine::Prefs::Open(dataDir());
  for (int i = 0; i < 14; ++i) {
    engine::RunRecord r = Record("Level1", 3, 100.0 - i, "2026-02-01T10:00:00Z");
    ASSERT_TRUE(engine::RunRecords::Add(r));
  }
  engine::Prefs::Close();
  engine::RunRecords::ResetStatics();
  engine::Prefs::Open(dataDir());
  const auto best = engine::RunRecords::Best("Level1");
  ASSERT_EQ(best.size(), 10u);
  EXPECT_DOUBLE_EQ(best.front().seconds, 87.0);
  EXPECT_DOUBLE_EQ(best.back().seconds, 96.0);
  EXPECT_EQ(engine::RunRecords::Count(), 14);
  // The preference table is the one it always was.
  engine::Prefs::SetInt("Coins", 7);
  engine::Prefs::Close();
  engine::Prefs::Open(dataDir());
  EXPECT_EQ(engine::Prefs::GetInt("Coins"), 7);
}

TEST_F(RunRecordsTest, AFileFromAnOlderBuildGetsTheNewColumnsAndKeepsItsRuns) {
  engine::Prefs::Close();
  const std::string path = dataDir() + "/prefs.sqlite3";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(
          db,
          "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK(type IN ('int','float','string')), value "
          "NOT NULL);"
          "CREATE TABLE records(id INTEGER PRIMARY KEY AUTOINCREMENT, level TEXT NOT NULL, seconds REAL NOT NULL);"
          "INSERT INTO records(level, seconds) VALUES('Level2', 75.5);",
          nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  engine::Prefs::Open(dataDir());
  ASSERT_TRUE(engine::Prefs::persistent());
  engine::RunRecord r = Record("Level2", 3, 80, "2026-03-01T10:00:00Z");
  ASSERT_TRUE(engine::RunRecords::Add(r));
  const auto best = engine::RunRecords::Best("Level2");
  ASSERT_EQ(best.size(), 2u);
  EXPECT_EQ(best[0].stars, 3);  // the new run: the old one reads as no stars
  EXPECT_DOUBLE_EQ(best[1].seconds, 75.5);
  EXPECT_EQ(best[1].replay, "");
}

TEST_F(RunRecordsTest, NothingIsAddedWhileTheStoreIsSandboxed) {
  engine::Prefs::Open(dataDir());
  engine::Prefs::BeginSandbox();
  engine::RunRecord r = Record("Level1", 3, 50, "2026-03-01T10:00:00Z");
  EXPECT_FALSE(engine::RunRecords::Add(r));
  engine::Prefs::EndSandbox();
  EXPECT_EQ(engine::RunRecords::Count(), 0);
}

// A run through the recorder as the game makes one: asked for through the catalogue, a frame
// later recording, finished with the given time.
TEST_F(RunRecordsTest, ATimeIsMarkedAsANewBestOnlyWhenItIsFewerSecondsThanEveryEarlierOne) {
  engine::Prefs::Open(dataDir());
  struct Case {
    float seconds;
    bool newBest;
  };
  const Case cases[] = {{60.0f, true}, {70.0f, false}, {60.0f, false}, {59.9f, true}, {59.95f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    RunRecorder::LoadRequested("Level1");
    world().Frame();
    ASSERT_TRUE(RunRecorder::recording());
    GameSystem::playTime = c.seconds;
    GameSystem::YouHaveStarsGS = 2;
    RunRecorder::Finished();
    ASSERT_TRUE(RunRecorder::lastFinish().has_value());
    EXPECT_EQ(RunRecorder::lastFinish()->newBest, c.newBest);
    EXPECT_FALSE(RunRecorder::recording());
    EXPECT_TRUE(fs::exists(fs::path(RunRecorder::ReplayFolder()) / RunRecorder::lastFinish()->record.replay));
  }
  EXPECT_EQ(engine::RunRecords::Count(), 5);
  EXPECT_FLOAT_EQ(static_cast<float>(*RunRecorder::BestTime("Level1")), 59.9f);
  // Leaving for a menu drops a run in progress: no record, no replay.
  RunRecorder::LoadRequested("Level1");
  world().Frame();
  RunRecorder::LoadRequested("MainMenu");
  RunRecorder::Finished();
  EXPECT_EQ(engine::RunRecords::Count(), 5);
}

}  // namespace
