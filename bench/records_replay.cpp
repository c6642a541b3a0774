// What recording runs costs: the route driver's run of the longest level headless, recorded as the
// game records every run, against the same run with recording stopped (goal: at most 2 % more);
// playing its replay back headless against the live run (goal: no slower); and the replay's size
// scaled to a five-minute run (goal: under 100 KiB), reported as counters.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input_record.h"
#include "engine/prefs/prefs.h"

#include "headless_world.h"
#include "game/records/replay_run.h"
#include "game/records/run_recorder.h"
#include "game/vehicle/route_driver.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLevel = "Level20";  // the longest drive of the catalogue

std::string DataDir() {
  static const std::string dir = [] {
    const fs::path p = fs::temp_directory_path() / "varnok-bench-records";
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
  }();
  return dir;
}

std::unique_ptr<engine::World> FreshWorld() {
  engine::Log::SetStderr(false);
  engine::Statics::ResetAll();
  engine::Application::SetPersistentDataPath(DataDir());
  engine::Prefs::OpenInMemory();
  engine::Prefs::SetInt("CarNum", 1);
  engine::Prefs::SetInt("AutoTransmission", 1);
  engine::Prefs::SetInt("AutoRevers", 1);
  engine::WorldConfig config;
  config.headless = true;
  config.dataDir = DataDir();
  auto world = std::make_unique<engine::World>(config);
  DrawNothingHeadless(*world);
  return world;
}

// One live run; returns the replay written at its finish (empty when not recorded).
std::string LiveRun(bool record, float& gameSeconds) {
  auto world = FreshWorld();
  LevelAutopilot pilot;
  std::string error;
  pilot.Start(kLevel, error);
  world->Frame();
  if (!record) engine::InputRecorder::Abort();
  while (!pilot.Update()) world->Frame();
  gameSeconds = pilot.result().time;
  const auto& last = RunRecorder::lastFinish();
  return record && last ? (fs::path(RunRecorder::ReplayFolder()) / last->record.replay).string() : std::string();
}

// The first run in a process fills the asset and mesh caches; it is no part of any comparison.
void BM_WarmUp(benchmark::State& state) {
  float seconds = 0;
  for (auto _ : state) LiveRun(true, seconds);
}

void BM_LiveRunNotRecorded(benchmark::State& state) {
  float seconds = 0;
  for (auto _ : state) LiveRun(false, seconds);
  state.counters["game_s"] = seconds;
}

void BM_LiveRunRecorded(benchmark::State& state) {
  float seconds = 0;
  std::string replay;
  for (auto _ : state) replay = LiveRun(true, seconds);
  const double bytes = static_cast<double>(fs::file_size(replay));
  state.counters["game_s"] = seconds;
  state.counters["replay_bytes"] = bytes;
  state.counters["KiB_per_5min"] = bytes / 1024.0 * 300.0 / seconds;
}

void BM_ReplayPlayback(benchmark::State& state) {
  float seconds = 0;
  const std::string path = LiveRun(true, seconds);
  ReplayFile file;
  std::string error;
  ReplayFile::Read(path, file, error);
  float offset = -1;
  for (auto _ : state) {
    auto world = FreshWorld();
    ReplayRun run;
    run.Start(file, error);
    world->Frame();
    while (!run.Update()) {
      double delta = -1;
      if (!ReplayRun::NextDelta(delta)) delta = -1;
      world->Frame(delta);
    }
    offset = run.truckOffset();
    run.Stop();
  }
  state.counters["truck_offset_m"] = offset;
}

}  // namespace

BENCHMARK(BM_WarmUp)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LiveRunNotRecorded)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LiveRunRecorded)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReplayPlayback)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
