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
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/build_settings.h"
#include "engine/prefs/prefs.h"
#include "game/levels/level_operations.h"
#include "game/records/board_rules.h"
#include "game/records/board_uploader.h"
#include "game/records/ghost.h"
#include "game/records/records_ui.h"
#include "game/records/replay_director.h"
#include "engine/ui/text.h"
#include "game/records/run_recorder.h"
#include "game/session/game_system.h"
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

  // The autopilot drives `level` to its finish in this world.
  void Drive(LevelAutopilot& pilot, const std::string& level) {
    std::string error;
    ASSERT_TRUE(pilot.Start(level, error)) << error;
    for (int i = 0; i < 60 * 400 && !pilot.Update(); ++i) world_->Frame();
    ASSERT_TRUE(pilot.result().finished) << pilot.Line();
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
  ASSERT_NO_FATAL_FAILURE(Drive(pilot, "Level1"));
  ASSERT_TRUE(RunRecorder::lastFinish().has_value());

  // Offline: it waits in the data folder, tried and kept.
  EXPECT_TRUE(FramesUntil([] { return BoardUploader::lastStatus == "offline"; }, 20)) << "no attempt was made";
  EXPECT_EQ(BoardUploader::PendingCount(), 1);

  // The game is closed and opened again: the run is still waiting, with the same player.
  MakeWorld();
  EXPECT_EQ(BoardUploader::PendingCount(), 1);
  EXPECT_EQ(BoardUploader::PlayerId(), id);
  StartService();
  std::string error;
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

// A run driven in one truck on this machine, uploaded; the board's copy of its path is the one this
// machine wrote, and racing it from the screen starts the level with that path driving in that truck
// while the player drives their own.
TEST_F(BoardClientTest, AListedRunsGhostIsServedAndRacedInItsTruck) {
  StartService();
  engine::Prefs::SetInt("CarNum", 2);
  LevelAutopilot pilot;
  ASSERT_NO_FATAL_FAILURE(Drive(pilot, "Level1"));
  ASSERT_TRUE(RunRecorder::lastFinish().has_value());
  const std::string replay = RunRecorder::ReplayFolder() + "/" + RunRecorder::lastFinish()->record.replay;
  GhostTrack driven;
  std::string error;
  ASSERT_TRUE(GhostTrack::Read(GhostTrack::PathFor(replay), driven, &error)) << error;
  ASSERT_GT(driven.samples.size(), 100u);
  const Reply up = Upload(BoardUploader::PlayerId(), "Ann", ReadFile(replay));
  ASSERT_EQ(up.status, 200) << up.body.dump();
  const long long id = up.body["best"]["id"].get<long long>();

  // Served as bytes, and the same path to the centimetre at every moment the driver sampled.
  httplib::Client c("127.0.0.1", port_);
  const auto got = c.Get("/runs/" + std::to_string(id) + "/ghost");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->status, 200);
  GhostTrack served;
  ASSERT_TRUE(GhostTrack::Decode(got->body, served));
  ASSERT_FALSE(served.samples.empty());
  float worst = 0;
  for (const auto& s : driven.samples) worst = std::max(worst, glm::length(served.At(s.time).position - s.position));
  EXPECT_LT(worst, 0.01f);
  EXPECT_NEAR(served.samples.back().time, driven.samples.back().time, 0.1f);
  EXPECT_EQ(Get("/runs/" + std::to_string(id + 1000) + "/ghost").status, 404);

  // The player drives truck 1 with their own ghost switched off: the ghost there is the board's.
  engine::Prefs::SetInt("CarNum", 1);
  engine::Prefs::SetInt(GhostCar::kKey, 0);
  engine::BuildSettings::Override({{"board_url", address()}});
  MakeWorld();
  ASSERT_TRUE(world_->LoadSceneNow("Leaderboard"));
  auto* screen = world_->FindObjectOfType<LeaderboardScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(FramesUntil([&] { return screen->online != LeaderboardScreen::Online::Loading; }, 10));
  ASSERT_EQ(screen->online, LeaderboardScreen::Online::Shown);
  ASSERT_TRUE(screen->Race);
  EXPECT_TRUE(screen->Race->activeSelf());
  screen->ArmRace();
  EXPECT_EQ(screen->Status->text, "Choose a run to race");
  screen->PlayRow(0);
  GhostCar* ghost = nullptr;
  ASSERT_TRUE(FramesUntil(
      [&] {
        engine::Object* o = world_->Find(GhostCar::kName);
        ghost = o ? o->GetComponent<GhostCar>() : nullptr;
        return ghost != nullptr;
      },
      30));
  EXPECT_EQ(ghost->level, "Level1");
  EXPECT_EQ(ghost->truck, 2);
  EXPECT_EQ(engine::Prefs::GetInt("CarNum"), 1);
  EXPECT_EQ(RunRecorder::currentLevel(), "Level1");
  // It drives the recorded path in step with the level clock.
  const engine::Vec3 start = ghost->object().transform().position();
  for (int i = 0; i < 60 * 20; ++i) world_->Frame();
  ASSERT_GT(GameSystem::playTime, 5.0f);
  const engine::Vec3 now = ghost->object().transform().position();
  EXPECT_GT(glm::length(now - start), 1.0f);
  EXPECT_LT(glm::length(now - served.At(GameSystem::playTime).position), 0.5f);

  // Back to the menu and into the level again: the race is over.
  LevelManager_Functions::LoadLevel("MainMenu");
  ASSERT_TRUE(FramesUntil([&] { return world_->activeScene() && world_->activeScene()->name() == "MainMenu"; }, 30));
  ASSERT_TRUE(RunRecorder::StartLevel("Level1"));
  ASSERT_TRUE(FramesUntil([&] { return world_->Find("Truck") != nullptr; }, 30));
  for (int i = 0; i < 10; ++i) world_->Frame();
  EXPECT_EQ(world_->Find(GhostCar::kName), nullptr);
}

TEST_F(BoardClientTest, WithoutAnAddressNothingIsQueued) {
  LevelAutopilot pilot;
  ASSERT_NO_FATAL_FAILURE(Drive(pilot, "Level1"));
  EXPECT_EQ(BoardUploader::PendingCount(), 0);
  EXPECT_FALSE(fs::exists(BoardUploader::PendingFolder()));
}

}  // namespace
}  // namespace board_test
