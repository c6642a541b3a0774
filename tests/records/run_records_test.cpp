// The records of finished runs: their order on the leaderboard, a file made by an older build, and
// when a time counts as a new best.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/platform/build_settings.h"
#include "game/records/run_recorder.h"
#include "game/records/run_records.h"
#include "game/session/game_system.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

class RunRecordsTest : public testsupport::WorldFixture {};

RunRecord Record(const char* level, int stars, double seconds, const char* date) {
  RunRecord r;
  r.level = level;
  r.stars = stars;
  r.seconds = seconds;
  r.date = date;
  r.truck = 1;
  r.cargo = 90;
  r.replay = std::string(level) + "-" + date + ".vrp";
  return r;
}

// The text of the first column of every row `sql` gives, read with a connection of its own: what
// a process started after a kill would find in the file.
std::vector<std::string> InFile(const std::string& path, const char* sql) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

void Exec(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST_F(RunRecordsTest, BestRunsComeMostStarsFirstThenFewestSecondsThenTheEarlierDate) {
  // The same records in both stores: a file, and memory when the store has none.
  for (const bool file : {true, false}) {
    SCOPED_TRACE(file ? "file" : "memory");
    RunRecords::ResetStatics();
    if (file) engine::Prefs::Open(dataDir() + "/order");
    else engine::Prefs::OpenInMemory();
    struct Row {
      RunRecord run;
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
    for (Row& r : rows) ASSERT_TRUE(RunRecords::Add(r.run));
    const auto best = RunRecords::Best("Level3");
    ASSERT_EQ(best.size(), 6u);
    for (const Row& r : rows) {
      if (r.run.level != "Level3") continue;
      ASSERT_GE(r.rank, 0);
      EXPECT_EQ(best[static_cast<size_t>(r.rank)].id, r.run.id)
          << r.run.stars << " stars, " << r.run.seconds << " s, " << r.run.date << " at " << r.rank;
    }
    EXPECT_EQ(best[0].replay, rows[2].run.replay);
    EXPECT_EQ(RunRecords::Best("Level4").size(), 1u);
    EXPECT_TRUE(RunRecords::Best("Level5").empty());
    EXPECT_EQ(RunRecords::Best("Level3", 2).size(), 2u);
  }
}

TEST_F(RunRecordsTest, TheBoardHoldsTenRunsAndTheFileKeepsThemAcrossARestart) {
  engine::Prefs::Open(dataDir());
  for (int i = 0; i < 14; ++i) {
    RunRecord r = Record("Level1", 3, 100.0 - i, "2026-02-01T10:00:00Z");
    ASSERT_TRUE(RunRecords::Add(r));
  }
  engine::Prefs::Close();
  RunRecords::ResetStatics();
  engine::Prefs::Open(dataDir());
  const auto best = RunRecords::Best("Level1");
  ASSERT_EQ(best.size(), 10u);
  EXPECT_DOUBLE_EQ(best.front().seconds, 87.0);
  EXPECT_DOUBLE_EQ(best.back().seconds, 96.0);
  EXPECT_EQ(RunRecords::Count(), 14);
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
  RunRecord r = Record("Level2", 3, 80, "2026-03-01T10:00:00Z");
  ASSERT_TRUE(RunRecords::Add(r));
  const auto best = RunRecords::Best("Level2");
  ASSERT_EQ(best.size(), 2u);
  EXPECT_EQ(best[0].stars, 3);  // the new run: the old one reads as no stars
  EXPECT_DOUBLE_EQ(best[1].seconds, 75.5);
  EXPECT_EQ(best[1].replay, "");
}

TEST_F(RunRecordsTest, NothingIsAddedWhileTheStoreIsSandboxed) {
  engine::Prefs::Open(dataDir());
  engine::Prefs::BeginSandbox();
  RunRecord r = Record("Level1", 3, 50, "2026-03-01T10:00:00Z");
  EXPECT_FALSE(RunRecords::Add(r));
  engine::Prefs::EndSandbox();
  EXPECT_EQ(RunRecords::Count(), 0);
}

TEST_F(RunRecordsTest, ARecordIsWrittenInOneTransactionWithTheProgressPendingInTheStore) {
  engine::Prefs::Open(dataDir());
  const std::string file = dataDir() + "/prefs.sqlite3";
  const char* progress = "SELECT key || '=' || value FROM prefs WHERE key LIKE 'Unlocked_%' OR key = 'Coins' ORDER BY key";
  // What a finish leaves pending: its grade, the next level's unlock.
  engine::Prefs::SetInt("Unlocked_Level1", 3);
  engine::Prefs::SetInt("Unlocked_Level2", 0);
  RunRecord r = Record("Level1", 3, 50, "2026-03-01T10:00:00Z");
  ASSERT_TRUE(RunRecords::Add(r));
  // No save of the store's own: the file holds both, as a process killed now would leave it.
  EXPECT_EQ(InFile(file, progress), (std::vector<std::string>{"Unlocked_Level1=3", "Unlocked_Level2=0"}));
  EXPECT_EQ(InFile(file, "SELECT level FROM records"), std::vector<std::string>{"Level1"});

  // A record the file refuses takes the progress with it, and the progress stays pending.
  Exec(file, "CREATE TRIGGER refuse BEFORE INSERT ON records BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
  engine::Prefs::SetInt("Coins", 40);
  engine::Prefs::SetInt("Unlocked_Level2", 2);
  engine::Log::ClearCaptured();
  RunRecord refused = Record("Level2", 2, 70, "2026-03-01T10:05:00Z");
  EXPECT_FALSE(RunRecords::Add(refused));
  EXPECT_TRUE(engine::Log::Contains("records: could not keep the run of Level2: disk says no"));
  EXPECT_EQ(InFile(file, progress), (std::vector<std::string>{"Unlocked_Level1=3", "Unlocked_Level2=0"}));
  EXPECT_EQ(InFile(file, "SELECT level FROM records"), std::vector<std::string>{"Level1"});
  Exec(file, "DROP TRIGGER refuse");
  ASSERT_TRUE(engine::Prefs::Save());
  EXPECT_EQ(InFile(file, progress),
            (std::vector<std::string>{"Coins=40", "Unlocked_Level1=3", "Unlocked_Level2=2"}));
}

class ReplayPruneTest : public RunRecordsTest {
 protected:
  // A replay file (and its ghost) written `minutesAgo` before now.
  void Replay(const std::string& name, int minutesAgo, bool ghost = false) {
    fs::create_directories(RunRecorder::ReplayFolder());
    for (const std::string& f : ghost ? std::vector<std::string>{name, name + ".ghost"} : std::vector{name}) {
      const fs::path path = fs::path(RunRecorder::ReplayFolder()) / f;
      std::ofstream(path) << "run";
      fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
    }
  }
  std::set<std::string> Left() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(RunRecorder::ReplayFolder())) out.insert(e.path().filename().string());
    return out;
  }
};

TEST_F(ReplayPruneTest, TheLatestRunsTheLeaderboardsAndEachTrucksBestAreKeptAndNothingElse) {
  engine::Prefs::Open(dataDir());
  engine::BuildSettings::Override({{"replays_kept", 3}});
  ASSERT_EQ(RunRecorder::ReplaysKept(), 3);
  // Fourteen runs of truck 1, each faster and newer than the one before: the board shows the ten
  // fastest (4 to 13), the newest three are among them.
  for (int i = 0; i < 14; ++i) {
    RunRecord r = Record("Level1", 3, 100.0 - i, "2026-02-01T10:00:00Z");
    r.replay = "L1-" + std::to_string(i) + ".vrp";
    ASSERT_TRUE(RunRecords::Add(r));
    Replay(r.replay, 100 - i, true);
  }
  // Truck 2's only run of the level is its best, however slow and old.
  RunRecord slow = Record("Level1", 1, 300, "2026-01-01T10:00:00Z");
  slow.truck = 2;
  slow.replay = "L1-truck2.vrp";
  ASSERT_TRUE(RunRecords::Add(slow));
  Replay(slow.replay, 500, true);
  // Another level's board, a run whose record a kill took (the newest file of all) and an old one,
  // and parts of replays: one a kill left, one being written now.
  RunRecord other = Record("Level2", 2, 80, "2026-02-02T10:00:00Z");
  other.replay = "L2.vrp";
  ASSERT_TRUE(RunRecords::Add(other));
  Replay(other.replay, 400);
  Replay("orphan-new.vrp", 0);
  Replay("orphan-old.vrp", 600);
  Replay("L1-stale.vrp.part", 5);
  Replay("L1-writing.vrp.part", 0);

  engine::Log::ClearCaptured();
  RunRecorder::PruneReplays();
  std::set<std::string> expected = {"L1-truck2.vrp", "L1-truck2.vrp.ghost", "L2.vrp", "orphan-new.vrp",
                                    "L1-writing.vrp.part"};
  for (int i = 4; i < 14; ++i) {
    expected.insert("L1-" + std::to_string(i) + ".vrp");
    expected.insert("L1-" + std::to_string(i) + ".vrp.ghost");
  }
  EXPECT_EQ(Left(), expected);
  EXPECT_TRUE(engine::Log::Contains("records: removed 6 old replay files"));
  // Nothing a row on the board or the ghost points at is gone.
  for (const auto& r : RunRecords::Best("Level1"))
    EXPECT_TRUE(fs::exists(fs::path(RunRecorder::ReplayFolder()) / r.replay)) << r.replay;

  // With none of the latest kept, only what the records need stays; a finish prunes by itself.
  engine::BuildSettings::Override({{"replays_kept", 0}});
  RunRecorder::LoadRequested("Level1");
  world().Frame();
  ASSERT_TRUE(RunRecorder::recording());
  GameSystem::playTime = 500;
  GameSystem::YouHaveStarsGS = 0;
  RunRecorder::Finished();
  ASSERT_TRUE(RunRecorder::lastFinish().has_value());
  expected.erase("orphan-new.vrp");
  EXPECT_EQ(Left(), expected) << "the slow new run of truck 1 is neither its best nor on the board";

  // A store without its file cannot tell what the records need: nothing goes.
  engine::Prefs::OpenInMemory();
  Replay("unknown.vrp", 900);
  RunRecorder::PruneReplays();
  expected.insert("unknown.vrp");
  EXPECT_EQ(Left(), expected);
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
  EXPECT_EQ(RunRecords::Count(), 5);
  EXPECT_FLOAT_EQ(static_cast<float>(*RunRecorder::BestTime("Level1")), 59.9f);
  // Leaving for a menu drops a run in progress: no record, no replay.
  RunRecorder::LoadRequested("Level1");
  world().Frame();
  RunRecorder::LoadRequested("MainMenu");
  RunRecorder::Finished();
  EXPECT_EQ(RunRecords::Count(), 5);
}

}  // namespace
