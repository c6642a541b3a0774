// What a parked truck costs: the driving range's loaded truck parked on the range's ramp with the
// handbrake on, against the same truck driving on the flat, in wall seconds per game second, both
// measured in this one run. A parked truck and its load should sleep: the figure to watch is
// parked_over_driving (at most 0.2), with the parked truck's creep over a minute (under 1 cm) and
// the crates it lost (none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "game/core/cargo_counter.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

struct Range {
  std::unique_ptr<World> world;
  Object* truck = nullptr;
  std::vector<Rigidbody*> crates;
  TrigerCounter* counter = nullptr;
};

std::unique_ptr<Range> Load(bool parked) {
  Log::SetStderr(std::getenv("VARNOK_BENCH_LOG") != nullptr);
  Prefs::OpenInMemory();
  Prefs::SetInt("AutoTransmission", 1);
  auto r = std::make_unique<Range>();
  WorldConfig config;
  config.headless = true;
  r->world = std::make_unique<World>(config);
  if (!r->world->LoadSceneNow("DrivingRange")) return nullptr;
  r->truck = r->world->Find("Truck");
  Object* cargo = r->world->Find("Cargo");
  Object* bed = r->world->Find("Truck/BedTrigger");
  if (!r->truck || !cargo || !bed) return nullptr;
  for (const auto& c : cargo->children()) r->crates.push_back(c->GetComponent<Rigidbody>());
  r->counter = bed->GetComponent<TrigerCounter>();
  if (parked) {
    // Turned with its load onto the ramp's top, facing up the slope.
    const Transform& ramp = r->world->Find("Ramp")->transform();
    const Quat tilt = ramp.rotation();
    const Vec3 top = ramp.position() + tilt * Vec3(0, 0.3f, 0);
    auto place = [&](Object& o) {
      o.transform().SetPosition(top + tilt * o.transform().position());
      o.transform().SetRotation(tilt * o.transform().rotation());
    };
    place(*r->truck);
    for (Rigidbody* c : r->crates) place(c->object());
    Input::QueueNamedAxis("Handbrake", 1.0f);
  } else {
    Input::QueueNamedAxis("Throttle", 0.5f);
  }
  return r;
}

double WallSeconds(World& w, double gameSeconds) {
  const auto t0 = Clock::now();
  w.RunSeconds(gameSeconds);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ParkedAgainstDriving(benchmark::State& state) {
  constexpr double kSpan = 60;
  for (auto _ : state) {
    // One world at a time: input is the process's, and each truck must get only its own.
    double parkedWall = 0, drivingWall = 0;
    {
      auto parked = Load(true);
      if (!parked) {
        state.SkipWithError("the driving range did not load");
        return;
      }
      parked->world->RunSeconds(8);  // it comes to rest and falls asleep
      const Vec3 from = parked->truck->transform().position();
      const float loaded = parked->counter ? parked->counter->TrigerCount : 0;
      parkedWall = WallSeconds(*parked->world, kSpan);
      int asleep = 0;
      for (const Rigidbody* c : parked->crates) asleep += c->IsSleeping() ? 1 : 0;
      state.counters["creep_cm_in_60s"] = glm::length(parked->truck->transform().position() - from) * 100;
      state.counters["pieces_lost"] = parked->counter ? loaded - parked->counter->TrigerCount : -1;
      state.counters["crates_asleep"] = asleep;
      const Rigidbody* body = parked->truck->GetComponent<Rigidbody>();
      state.counters["truck_asleep"] = body && body->IsSleeping() ? 1 : 0;
      state.counters["crates"] = static_cast<double>(parked->crates.size());
      Input::QueueNamedAxis("Handbrake", std::nullopt);
    }
    {
      auto driving = Load(false);
      if (!driving) {
        state.SkipWithError("the driving range did not load");
        return;
      }
      driving->world->RunSeconds(8);  // it pulls away
      drivingWall = WallSeconds(*driving->world, kSpan);
      Input::QueueNamedAxis("Throttle", std::nullopt);
    }
    state.SetIterationTime(parkedWall);
    state.counters["parked_ms_per_game_s"] = parkedWall / kSpan * 1e3;
    state.counters["driving_ms_per_game_s"] = drivingWall / kSpan * 1e3;
    state.counters["parked_over_driving"] = parkedWall / drivingWall;
  }
}
BENCHMARK(BM_ParkedAgainstDriving)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
