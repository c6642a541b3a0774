// The game's side of the board, in a real level on the virtual clock against the real service: a
// run finished while the service is down waits in the data folder, through a restart of the
// game's world, and goes out once the service is back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "board_fixture.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/build_settings.h"
#include "engine/prefs/prefs.h"
#include "game/records/board_rules.h"
#include "game/records/board_uploader.h"
#include "game/records/records_ui.h"
#include "game/records/replay_director.h"
#include "engine/ui/text.h"
#include "game/records/run_recorder.h"
#include "game/vehicle/route_driver.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;

namespace board_test {
namespace {

ReplayFile Decoded(const std::string& bytes) {
  ReplayFile f;
  std::string error;
  EXPECT_TRUE(ReplayFile::Decode(bytes, f, error)) << error;
  return f;
}

class BoardClientTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    engine::Log::SetStderr(std::getenv("VARNOK_TEST_LOG") != nullptr);
    engine::Statics::ResetAll();
    engine::WallClock::Reset();
    engine::Application::targetFrameRate = -1;
    data_ = dir_ + "/player";
    fs::create_directories(data_);
    engine::Application::SetPersistentDataPath(data_);
    engine::Prefs::Open(data_);
    engine::Prefs::SetInt("CarNum", 1);
    engine::Prefs::SetInt("AutoTransmission", 1);
    engine::Prefs::SetInt("AutoRevers", 1);
    MakeWorld();
  }
  void TearDown() override {
    world_.reset();
    engine::BuildSettings::Override(engine::Json::object());
    engine::Prefs::Close();
    BoardTest::TearDown();
  }
  void MakeWorld() {
    world_.reset();
    engine::Statics::ResetAll();
    engine::WorldConfig config;
    config.headless = true;
    if (const char* assets = std::getenv("VARNOK_ASSETS")) config.assetsDir = assets;
    config.dataDir = data_;
    world_ = std::make_unique<engine::World>(config);
  }
  // Frames, a little real time apart so the web worker's answers arrive, until `done` or the
  // bounds run out (both in game seconds and in real seconds).
  bool FramesUntil(const std::function<bool()>& done, double gameSeconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < gameSeconds * 60 && std::chrono::steady_clock::now() < limit; ++i) {
      world_->Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return done();
  }

  std::string data_;
  std::unique_ptr<engine::World> world_;
};

TEST_F(BoardClientTest, ARunFinishedOfflineWaitsAndIsSentWhenTheServiceIsBack) {
  StartService();
  StopService();  // the address is known and nothing answers there
  engine::BuildSettings::Override({{"board_url", address() + "/"}});
  ASSERT_FALSE(BoardUploader::SetDisplayName("<i>Ann</i>"));
  ASSERT_TRUE(BoardUploader::SetDisplayName("Ann 7"));
  const std::string id = BoardUploader::PlayerId();
  ASSERT_TRUE(ValidPlayerId(id));

  LevelAutopilot pilot;
  std::string error;
  ASSERT_TRUE(pilot.Start("Level1", error)) << error;
  for (int i = 0; i < 60 * 400 && !pilot.Update(); ++i) world_->Frame();
  ASSERT_TRUE(pilot.result().finished) << pilot.Line();
  ASSERT_TRUE(RunRecorder::lastFinish().has_value());

  // Offline: it waits in the data folder, tried and kept.
  EXPECT_TRUE(FramesUntil([] { return BoardUploader::lastStatus == "offline"; }, 20)) << "no attempt was made";
  EXPECT_EQ(BoardUploader::PendingCount(), 1);

  // The game is closed and opened again: the run is still waiting, with the same player.
  MakeWorld();
  EXPECT_EQ(BoardUploader::PendingCount(), 1);
  EXPECT_EQ(BoardUploader::PlayerId(), id);
  StartService();
  ASSERT_TRUE(pilot.Start("Level1", error)) << error;  // any level asked for resumes the queue
  ASSERT_TRUE(FramesUntil([] { return BoardUploader::PendingCount() == 0; }, 120)) << BoardUploader::lastStatus;
  EXPECT_EQ(BoardUploader::lastStatus, "accepted") << BoardUploader::lastMessage;
  EXPECT_EQ(BoardUploader::lastRank, 1);

  const Reply board = Get("/board/Level1?player=" + id);
  ASSERT_EQ(board.body["top"].size(), 1u) << board.body.dump();
  EXPECT_EQ(board.body["top"][0]["name"], "Ann 7");
  EXPECT_NEAR(board.body["top"][0]["time"].get<double>(), RunRecorder::lastFinish()->record.seconds, 1e-3);
  EXPECT_EQ(board.body["you"]["rank"], 1);
}

TEST_F(BoardClientTest, TheScreenShowsTheBoardAndOwnRankOrTheOwnRunsWhenOffline) {
  StartService();
  const std::string run = RecordRun("Level1");
  ASSERT_EQ(Upload("0123456789abcdef0123456789abcdef", "Ann", run).status, 200);
  engine::BuildSettings::Override({{"board_url", address()}});
  ASSERT_EQ(Upload(BoardUploader::PlayerId(), "Me Myself", run).status, 200);
  auto label = [&](int row) {
    engine::Object* o = world_->Find("Canvas/Rows/Row" + std::to_string(row) + "/Label");
    return o && o->parent() && o->parent()->activeSelf() ? o->GetComponent<engine::ui::Text>()->text : std::string();
  };

  ASSERT_TRUE(world_->LoadSceneNow("Leaderboard"));
  auto* screen = world_->FindObjectOfType<LeaderboardScreen>();
  ASSERT_NE(screen, nullptr);
  world_->Frame();
  EXPECT_EQ(screen->online, LeaderboardScreen::Online::Loading);
  EXPECT_EQ(screen->Status->text, "Loading leaderboard");
  ASSERT_TRUE(FramesUntil([&] { return screen->online != LeaderboardScreen::Online::Loading; }, 10));
  ASSERT_EQ(screen->online, LeaderboardScreen::Online::Shown);
  ASSERT_EQ(screen->global.size(), 2u);
  EXPECT_EQ(screen->ownRank, 2);
  EXPECT_EQ(screen->Status->text, "Your rank: 2");
  EXPECT_EQ(label(0).rfind("1.   Ann   " + FormatRunTime(Decoded(run).result.time), 0), 0u) << label(0);
  EXPECT_NE(label(1).find("Me Myself"), std::string::npos) << label(1);
  EXPECT_EQ(label(2), "");

  // A listed run is downloaded and played.
  screen->PlayRow(0);
  ASSERT_TRUE(FramesUntil([] { return ReplayDirector::Current() != nullptr; }, 10)) << screen->Status->text;
  ReplayDirector::Current()->run.Stop();

  // The service gone: the player's own runs, under the offline line.
  StopService();
  MakeWorld();
  ASSERT_TRUE(world_->LoadSceneNow("Leaderboard"));
  screen = world_->FindObjectOfType<LeaderboardScreen>();
  ASSERT_TRUE(FramesUntil([&] { return screen->online == LeaderboardScreen::Online::Offline; }, 20));
  EXPECT_EQ(screen->Status->text.rfind("Offline: your own best runs", 0), 0u) << screen->Status->text;
  EXPECT_TRUE(screen->global.empty());
}

TEST_F(BoardClientTest, WithoutAnAddressNothingIsQueued) {
  LevelAutopilot pilot;
  std::string error;
  ASSERT_TRUE(pilot.Start("Level1", error)) << error;
  for (int i = 0; i < 60 * 400 && !pilot.Update(); ++i) world_->Frame();
  ASSERT_TRUE(pilot.result().finished) << pilot.Line();
  EXPECT_EQ(BoardUploader::PendingCount(), 0);
  EXPECT_FALSE(fs::exists(BoardUploader::PendingFolder()));
}

}  // namespace
}  // namespace board_test
