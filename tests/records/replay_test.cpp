// Recorded runs played back: the route driver's run of a real level, recorded as the game records
// every run, replayed in a fresh world gives the same run frame for frame; files that cannot be
// played are refused before anything changes; a replay leaves the player's store and records as
// they were, sends no event and asks for no advertisement. Real level scenes, headless, on the
// virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_bindings.h"
#include "engine/input/input_record.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "game/core/level_outcome.h"
#include "game/levels/level_operations.h"
#include "game/monetization/ads.h"
#include "game/records/replay_file.h"
#include "game/records/replay_run.h"
#include "game/records/run_recorder.h"
#include "game/records/run_records.h"
#include "game/services/statistics.h"
#include "game/session/game_system.h"
#include "game/session/level_session.h"
#include "game/vehicle/route_driver.h"
#include "outside/simulated_ad_sdk.h"
#include "records_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLevel = "Level1";  // the shortest drive of the catalogue

// What a run looked like, frame by frame from the frame the level was asked for.
struct Trace {
  std::vector<engine::Vec3> truck;  // the truck's body each frame once it exists
  int64_t finishFrame = -1;         // frames from the start to the finish crossing
  float finishFixedTime = -1;       // the game's fixed-step clock at the crossing
  int stars = 0;
  float cargo = 0, playTime = 0;

  void Frame(engine::World& w, int64_t frame) {
    if (engine::Object* t = w.Find("Truck"))
      if (auto* body = t->GetComponent<engine::Rigidbody>()) truck.push_back(body->position());
    if (finishFrame < 0 && GameSystem::FinishCrossedGS == 1) {
      finishFrame = frame;
      finishFixedTime = engine::Time::fixedTime;
    }
  }
  void End() {
    stars = GameSystem::YouHaveStarsGS;
    cargo = GameSystem::trigerCountPercentageGS;
    playTime = GameSystem::playTime;
  }
};

class ReplayTest : public records_test::RecordsFixture {
 protected:
  // The route driver plays the level as the game would; returns the replay it left.
  // `knock`, when given, runs after every frame with its number: what the world does to the truck
  // beyond the player's input, done again at the same frames in the replay.
  std::string DriveLevel(Trace& trace, const std::function<void(int64_t)>& knock = {}) {
    LevelAutopilot pilot;
    std::string error;
    EXPECT_TRUE(pilot.Start(kLevel, error)) << error;
    for (int64_t i = 0; i < 60 * 400; ++i) {
      world().Frame();
      trace.Frame(world(), i);
      if (knock) knock(i);
      if (pilot.Update()) break;
    }
    EXPECT_TRUE(pilot.result().finished) << pilot.Line();
    const auto& last = RunRecorder::lastFinish();
    EXPECT_TRUE(last.has_value());
    return last ? (fs::path(RunRecorder::ReplayFolder()) / last->record.replay).string() : std::string();
  }

  // Plays a replay in the current world until its last frame; the trace is taken the same way.
  bool Play(const std::string& path, Trace& trace, ReplayRun& run, const std::function<void(int64_t)>& knock = {}) {
    ReplayFile file;
    std::string error;
    if (!ReplayFile::Read(path, file, error)) {
      ADD_FAILURE() << path << ": " << error;
      return false;
    }
    if (!run.Start(std::move(file), error)) {
      ADD_FAILURE() << error;
      return false;
    }
    // The frame the level is asked for, as in the recorded run, then the recorded frames.
    world().Frame();
    trace.Frame(world(), 0);
    for (int64_t i = 1; i < 60 * 600 && !run.done(); ++i) {
      double delta = -1;
      if (!ReplayRun::NextDelta(delta)) delta = -1;
      world().Frame(delta);
      trace.Frame(world(), i);
      if (knock) knock(i);
      run.Update();
    }
    trace.End();
    return run.done();
  }
};

TEST_F(ReplayTest, ABotRunReplayedInAFreshWorldIsTheSameRunFrameForFrame) {
  Trace live;
  const std::string path = DriveLevel(live);
  ASSERT_TRUE(fs::exists(path)) << "no replay written at the finish: " << path;
  // The autopilot reads its grade half a second after the finish menu opened; the run itself
  // ends where the menu opened, and so does its recorded result.
  ReplayFile recorded;
  std::string error;
  ASSERT_TRUE(ReplayFile::Read(path, recorded, error)) << error;

  RestartWorld();
  Trace replayed;
  ReplayRun run;
  ASSERT_TRUE(Play(path, replayed, run));
  EXPECT_EQ(run.divergedFrame(), -1) << "a frame ran another number of fixed steps than recorded";
  EXPECT_EQ(replayed.finishFrame, live.finishFrame);
  EXPECT_EQ(replayed.finishFixedTime, live.finishFixedTime);
  EXPECT_EQ(replayed.stars, recorded.result.stars);
  EXPECT_EQ(replayed.cargo, recorded.result.cargo);
  EXPECT_EQ(replayed.playTime, recorded.result.time);
  EXPECT_GE(run.truckOffset(), 0);
  EXPECT_LT(run.truckOffset(), 0.01f);
  // Frame for frame while both ran: the live trace goes on half a second past the recording's end.
  ASSERT_GT(replayed.truck.size(), 100u);
  ASSERT_LE(replayed.truck.size(), live.truck.size());
  float worst = 0;
  size_t worstAt = 0;
  for (size_t i = 0; i < replayed.truck.size(); ++i) {
    const float d = glm::length(replayed.truck[i] - live.truck[i]);
    if (d > worst) {
      worst = d;
      worstAt = i;
    }
  }
  EXPECT_LT(worst, 0.01f) << "the replayed truck was " << worst << " m off at frame " << worstAt;
  EXPECT_EQ(run.Line().rfind("replay level=Level1 result=finished stars=", 0), 0u) << run.Line();
}

int LogCount(std::string_view fragment) {
  int n = 0;
  for (const auto& line : engine::Log::Captured())
    if (line.find(fragment) != std::string::npos) ++n;
  return n;
}

// A truck knocked over on the way and put back with the reset key: the reset is input like any
// other, so the replay puts it back at the same frame and the run ends the same.
TEST_F(ReplayTest, ARunWithATruckResetReplaysTheSame) {
  constexpr int64_t kKnockFrame = 60 * 12, kResetFrame = kKnockFrame + 60 * 5;
  auto knock = [this](int64_t frame) {
    if (frame != kKnockFrame) return;
    engine::Object* truck = world().Find("Truck");
    ASSERT_NE(truck, nullptr);
    // Brought to a stop first, load and all, so the knock tips the truck rather than the load off it.
    for (auto* b : world().FindObjectsOfType<engine::Rigidbody>()) {
      b->SetVelocity(engine::Vec3(0, 0, 0));
      b->SetAngularVelocity(engine::Vec3(0, 0, 0));
    }
    auto* body = truck->GetComponent<engine::Rigidbody>();
    body->AddTorque(truck->transform().forward() * 5.5f, engine::ForceMode::VelocityChange);
    body->AddForce(engine::Vec3(0, 3.5f, 0), engine::ForceMode::VelocityChange);
  };
  Trace live;
  const std::string path = DriveLevel(live, [&](int64_t frame) {
    knock(frame);
    // The player's key, once the offer is up.
    if (frame == kResetFrame) engine::Input::QueueKey(engine::KeyCode::R, true);
    if (frame == kResetFrame + 1) engine::Input::QueueKey(engine::KeyCode::R, false);
  });
  ASSERT_EQ(LogCount("truck: reset (overturned)"), 1) << "the knock did not leave the truck to reset";
  ASSERT_TRUE(fs::exists(path));
  ReplayFile recorded;
  std::string error;
  ASSERT_TRUE(ReplayFile::Read(path, recorded, error)) << error;

  RestartWorld();
  engine::Log::ClearCaptured();
  Trace replayed;
  ReplayRun run;
  ASSERT_TRUE(Play(path, replayed, run, knock));
  EXPECT_EQ(LogCount("truck: reset (overturned)"), 1) << "the replay took the reset too";
  EXPECT_EQ(run.divergedFrame(), -1);
  EXPECT_EQ(replayed.finishFrame, live.finishFrame);
  EXPECT_EQ(replayed.playTime, recorded.result.time);
  EXPECT_EQ(replayed.cargo, recorded.result.cargo);
  EXPECT_LT(run.truckOffset(), 0.01f);
}

TEST_F(ReplayTest, AReplayLeavesTheStoreAndTheRecordsAsTheyWere) {
  Trace live;
  const std::string path = DriveLevel(live);
  // What the player has after the run; the replay's own finish would raise all of it.
  // The grade and the unlock the finish menu stores are put lower, so a replay's finish would show.
  const std::string stars = LevelManager_Functions::ProgressKey(LevelManager_GS::LevelManager_GroupName, 1);
  const std::string next = LevelManager_Functions::ProgressKey(LevelManager_GS::LevelManager_GroupName, 2);
  engine::Prefs::SetInt("Coins", 5);
  engine::Prefs::SetInt(stars, 1);
  engine::Prefs::DeleteKey(next);
  ASSERT_TRUE(engine::Prefs::Save());
  const int64_t records = RunRecords::Count();
  const auto replays = std::distance(fs::directory_iterator(RunRecorder::ReplayFolder()), fs::directory_iterator());

  RestartWorld();
  Trace replayed;
  ReplayRun run;
  ASSERT_TRUE(Play(path, replayed, run));
  EXPECT_TRUE(engine::Prefs::sandboxed());
  run.Stop();
  EXPECT_FALSE(engine::Prefs::sandboxed());

  EXPECT_EQ(engine::Prefs::GetInt("Coins", -1), 5);
  EXPECT_EQ(engine::Prefs::GetInt(stars, -1), 1);
  EXPECT_FALSE(engine::Prefs::HasKey(next));
  EXPECT_EQ(RunRecords::Count(), records);
  EXPECT_EQ(std::distance(fs::directory_iterator(RunRecorder::ReplayFolder()), fs::directory_iterator()), replays);
  // And the file says the same after the store is closed and opened again.
  engine::Prefs::Close();
  engine::Prefs::Open(dataDir());
  EXPECT_EQ(engine::Prefs::GetInt("Coins", -1), 5);
  EXPECT_EQ(engine::Prefs::GetInt(stars, -1), 1);
  EXPECT_FALSE(engine::Prefs::HasKey(next));
  EXPECT_EQ(RunRecords::Count(), records);
}

// Every file the outside services wrote, with its bytes.
std::map<std::string, std::string> AnalyticsFiles(const std::string& dataDir) {
  std::map<std::string, std::string> files;
  const fs::path dir = fs::path(dataDir) / "analytics";
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    files[e.path().filename().string()] = ss.str();
  }
  return files;
}

TEST_F(ReplayTest, AReplayedFinishSendsNoEventAsksForNoAdvertisementAndKeepsNoRecord) {
  Trace live;
  const std::string path = DriveLevel(live);
  const int64_t records = RunRecords::Count();
  const auto replays = std::distance(fs::directory_iterator(RunRecorder::ReplayFolder()), fs::directory_iterator());

  RestartWorld();
  // Advertisements of both kinds loaded and waiting, so only the replay can keep them from showing.
  Ads::InitAds();
  world().RunSeconds(5);
  outside::SimulatedAdSdk* sdk = outside::SimulatedAdSdk::Current();
  ASSERT_NE(sdk, nullptr);
  ASSERT_TRUE(Ads::HasRewardedVideo());
  const size_t shownBefore = sdk->CountCalls("show_interstitial") + sdk->CountCalls("show_rewarded");
  const int interstitials = Ads::InterstatialCountStarted(), rewarded = Ads::RewardedCountStarted(),
            rewardedDone = Ads::RewardedCountCompleted();
  const auto sent = AnalyticsFiles(dataDir());
  ASSERT_FALSE(sent.empty()) << "the played run sent no events, so this cannot tell a replay's apart";
  Trace replayed;
  ReplayRun run;
  ASSERT_TRUE(Play(path, replayed, run));
  ASSERT_EQ(GameSystem::FinishCrossedGS, 1) << "the replay did not reach its finish";
  // The finish menu's buttons pressed in the replay, with the cooldown run out: still no advertisement.
  Interaction::SetTimer(Ads::m_timerName, 0);
  Ads::ShowInterstatialAds("next_level");
  int rewards = 0;
  Ads::ShowRewardedAds("car_unlock", [&](bool earned) { rewards += earned ? 1 : 100; });
  EXPECT_EQ(rewards, 1) << "a continue taken in the played run is taken again in its replay";
  EXPECT_LE(Interaction::GetTimer(Ads::m_timerName), 0.0f) << "a replay held the next advertisement back";
  EXPECT_EQ(Ads::InterstatialCountStarted(), interstitials);
  EXPECT_EQ(Ads::RewardedCountStarted(), rewarded);
  EXPECT_EQ(Ads::RewardedCountCompleted(), rewardedDone);
  world().RunFrames(30);
  EXPECT_EQ(sdk->CountCalls("show_interstitial") + sdk->CountCalls("show_rewarded"), shownBefore);
  run.Stop();

  const auto after = AnalyticsFiles(dataDir());
  ASSERT_EQ(after.size(), sent.size());
  for (const auto& [name, bytes] : sent)
    EXPECT_EQ(after.at(name).size(), bytes.size()) << name << " grew in the replay";
  EXPECT_EQ(RunRecords::Count(), records);
  EXPECT_EQ(std::distance(fs::directory_iterator(RunRecorder::ReplayFolder()), fs::directory_iterator()), replays);
}

TEST_F(ReplayTest, AReplayPlaysWithTheBindingsItWasRecordedWithAndGivesThePlayersBack) {
  std::string message;
  const engine::Control i{engine::Control::Kind::Key, static_cast<uint16_t>(engine::KeyCode::I)};
  const engine::Control k{engine::Control::Kind::Key, static_cast<uint16_t>(engine::KeyCode::K)};
  ASSERT_TRUE(engine::InputBindings::Bind(0, i, message)) << message;
  Trace live;
  const std::string path = DriveLevel(live);
  // The player has bound another key since.
  RestartWorld();
  ASSERT_TRUE(engine::InputBindings::Bind(0, k, message)) << message;
  ReplayFile file;
  std::string error;
  ASSERT_TRUE(ReplayFile::Read(path, file, error)) << error;
  ReplayRun run;
  ASSERT_TRUE(run.Start(std::move(file), error)) << error;
  EXPECT_EQ(engine::InputBindings::Keys(0), std::vector<std::string>{"i"});
  run.Stop();
  EXPECT_EQ(engine::InputBindings::Keys(0), std::vector<std::string>{"k"});
}

TEST_F(ReplayTest, ARunAfterRestartIsRecordedFromTheReloadAndReplaysTheSame) {
  Trace first;
  DriveLevel(first);
  const int64_t firstRecord = RunRecorder::lastFinish()->record.id;
  // Restart from the finish menu, and the route driver takes the wheel again.
  GameCanvasController* canvas = GameCanvasController::Current();
  ASSERT_NE(canvas, nullptr);
  canvas->OnClickRestart();
  RouteDriver* driver = nullptr;
  Trace live;
  for (int64_t i = 0;
       i < 60 * 400 && !(RunRecorder::lastFinish() && RunRecorder::lastFinish()->record.id != firstRecord); ++i) {
    world().Frame();
    if (!driver && world().Find("Truck") && GameSystem::playTime < 1)
      driver = world().CreateObject("Driver")->AddComponent<RouteDriver>();
    live.Frame(world(), i);
  }
  ASSERT_TRUE(RunRecorder::lastFinish() && RunRecorder::lastFinish()->record.id != firstRecord)
      << "the second run was not recorded";
  const std::string path = (fs::path(RunRecorder::ReplayFolder()) / RunRecorder::lastFinish()->record.replay).string();
  ReplayFile recorded;
  std::string error;
  ASSERT_TRUE(ReplayFile::Read(path, recorded, error)) << error;
  EXPECT_EQ(recorded.startKind, ReplayFile::kFromRestart);

  RestartWorld();
  Trace replayed;
  ReplayRun run;
  ASSERT_TRUE(Play(path, replayed, run));
  EXPECT_EQ(run.divergedFrame(), -1);
  EXPECT_EQ(replayed.playTime, recorded.result.time);
  EXPECT_EQ(replayed.cargo, recorded.result.cargo);
  EXPECT_LT(run.truckOffset(), 0.01f);
}

// ---- files that cannot be played ----------------------------------------------------------------

std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST_F(ReplayTest, FilesThatCannotBePlayedAreRefusedWithTheirReasonAndChangeNothing) {
  Trace live;
  const std::string path = DriveLevel(live);
  const std::string good = ReadBytes(path);
  ASSERT_GT(good.size(), 100u);

  ReplayFile other;
  std::string error;
  ASSERT_TRUE(ReplayFile::Decode(good, other, error)) << error;
  other.level = "Level99";
  const std::string unknownLevel = other.Encode();
  other.level = kLevel;
  other.frames.insert(other.frames.size() / 2, "\x7f\x7f\x7f");
  const std::string damagedFrames = other.Encode();
  std::string wrongVersion = good;
  wrongVersion[8] = 2;
  std::string flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x5a);

  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
    bool readable;  // the file itself is sound; the game refuses it when it starts
  };
  const Case cases[] = {
      {"empty", "", "cut short", false},
      {"a few bytes", good.substr(0, 6), "cut short", false},
      {"cut in the header", good.substr(0, 20), "cut short", false},
      {"cut in the frames", good.substr(0, good.size() / 2), "cut short", false},
      {"another version", wrongVersion, "another version", false},
      {"not a replay", "{\"level\": \"Level1\"}\n", "not a replay file", false},
      {"damaged bytes", flipped, "damaged", false},
      {"bytes past its end", good + "xx", "past its end", false},
      {"a level this game lacks", unknownLevel, "no level \"Level99\"", true},
      {"damaged frames", damagedFrames, "damaged", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dataDir() + "/case.vrp";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    ReplayFile f;
    std::string why;
    const bool read = ReplayFile::Read(file, f, why);
    ASSERT_EQ(read, c.readable) << why;
    if (read) {
      ReplayRun run;
      EXPECT_FALSE(run.Start(std::move(f), why));
    }
    EXPECT_NE(why.find(c.reason), std::string::npos) << "said: " << why;
    EXPECT_FALSE(engine::InputPlayback::active());
    EXPECT_FALSE(engine::Prefs::sandboxed());
  }
}

}  // namespace

namespace {

// Hand-made recorded input: no prelude, one frame of 1/60 s at `scale`, one fixed step.
std::string OneFrameAt(float scale) {
  std::string events(1, '\0');                            // no prelude events
  events.push_back(static_cast<char>((1 << 3) | 1 | 4));  // one step, a delta and a scale follow
  const double delta = 1.0 / 60;
  events.append(reinterpret_cast<const char*>(&delta), 8);
  events.append(reinterpret_cast<const char*>(&scale), 4);
  return std::string(1, static_cast<char>(events.size())) + events;
}

}  // namespace

// A replay carries the clock and the time settings its run began with, and each frame's speed: a
// file that asks for ones no run can have (a fixed step of a nanosecond, a clock a billion times
// too fast, an accumulator of 1e300 seconds) would make one frame run steps for ever. Refused
// before it starts, with the reason, changing nothing.
TEST_F(ReplayTest, AReplayWhoseClockNoRunCanHaveIsRefusedBeforeItRuns) {
  Trace live;
  const std::string path = DriveLevel(live);
  ReplayFile good;
  std::string error;
  ASSERT_TRUE(ReplayFile::Read(path, good, error)) << error;
  {
    // The hand-made frames are sound at the game's own speed: what is refused below is the number.
    ReplayFile f = good;
    f.frames = OneFrameAt(1);
    ReplayFile back;
    ASSERT_TRUE(ReplayFile::Decode(f.Encode(), back, error)) << error;
    ReplayRun run;
    ASSERT_TRUE(run.Start(std::move(back), error)) << error;
    run.Stop();
  }
  struct Case {
    const char* what;
    std::function<void(ReplayFile&)> edit;
  };
  const Case cases[] = {
      {"a fixed step of a nanosecond", [](ReplayFile& f) { f.start.fixedDeltaTime = 1e-9f; }},
      {"no fixed step", [](ReplayFile& f) { f.start.fixedDeltaTime = 0; }},
      {"a negative fixed step", [](ReplayFile& f) { f.start.fixedDeltaTime = -0.02f; }},
      {"a clock 1e30 times too fast", [](ReplayFile& f) { f.start.timeScale = 1e30f; }},
      {"a negative time scale", [](ReplayFile& f) { f.start.timeScale = -1; }},
      {"a frame longer than a day", [](ReplayFile& f) { f.start.maximumDeltaTime = 1e30f; }},
      {"an accumulator of 1e300 s", [](ReplayFile& f) { f.start.clock.fixedAccumulator = 1e300; }},
      {"a game clock of 1e300 s", [](ReplayFile& f) { f.start.clock.gameTime = 1e300; }},
      {"a negative real clock", [](ReplayFile& f) { f.start.clock.realtime = -5; }},
      {"a negative frame count", [](ReplayFile& f) { f.start.clock.frameCount = -1; }},
      {"a frame at 1e30 times the speed", [](ReplayFile& f) { f.frames = OneFrameAt(1e30f); }},
  };
  engine::Prefs::SetInt("Coins", 77);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplayFile f = good;
    c.edit(f);
    ReplayFile back;
    std::string why;
    bool started = false;
    if (ReplayFile::Decode(f.Encode(), back, why)) {
      ReplayRun run;
      started = run.Start(std::move(back), why);
      if (started) run.Stop();
    }
    EXPECT_FALSE(started);
    EXPECT_NE(why.find("damaged"), std::string::npos) << "said: " << why;
    EXPECT_FALSE(engine::InputPlayback::active());
    EXPECT_FALSE(engine::Prefs::sandboxed());
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime, 0.02f);
  }
  EXPECT_EQ(engine::Prefs::GetInt("Coins"), 77);
}

// The settings a replay lends the store are numbers only when the whole text is one: "nan" or
// "inf" would steer the truck with a NaN, "3abc" is no control scheme. The store's own value plays,
// with one log line per key.
TEST_F(ReplayTest, ARecordedSettingThatIsNotWhollyANumberLeavesTheStoresOwn) {
  Trace live;
  const std::string path = DriveLevel(live);
  ReplayFile file;
  std::string error;
  ASSERT_TRUE(ReplayFile::Read(path, file, error)) << error;
  // key -> kind and text as the damaged file holds them
  const std::map<std::string, std::pair<std::string, std::string>> damaged = {{"Sensitivity", {"float", "nan"}},
                                                                              {"SunPosX", {"float", "inf"}},
                                                                              {"ControlType", {"int", "3abc"}},
                                                                              {"TreeDistance", {"int", "1e999"}}};
  size_t found = 0;
  for (auto& p : file.prefs)
    if (auto it = damaged.find(p.key); it != damaged.end()) {
      std::tie(p.type, p.value) = it->second;
      ++found;
    }
  ASSERT_EQ(found, damaged.size()) << "the file lends every setting that steers a run";
  engine::Prefs::SetFloat("Sensitivity", 0.75f);
  engine::Prefs::SetFloat("SunPosX", 12.5f);
  engine::Prefs::SetInt("ControlType", 2);
  engine::Prefs::SetInt("TreeDistance", 1);
  engine::Log::ClearCaptured();
  ReplayRun run;
  ASSERT_TRUE(run.Start(std::move(file), error)) << error;
  EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("Sensitivity"), 0.75f);
  EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("SunPosX"), 12.5f);
  EXPECT_EQ(engine::Prefs::GetInt("ControlType"), 2);
  EXPECT_EQ(engine::Prefs::GetInt("TreeDistance"), 1);
  for (const auto& [key, kindAndText] : damaged)
    EXPECT_TRUE(engine::Log::Contains("the stored value of " + key + " is not a number")) << kindAndText.second;
  run.Stop();
}
