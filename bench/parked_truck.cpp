// What a parked truck costs: the driving range's loaded truck parked on the range's ramp with the
// handbrake on, against the same truck driving on the flat, in wall seconds per game second, both
// measured in this one run. A parked truck and its load should sleep: the figure to watch is
// parked_over_driving (at most 0.2), with the parked truck's creep over a minute (under 1 cm) and
// the crates it lost (none), each the worst of a few rounds.
#include <benchmark/benchmark.h>

#include <algorithm>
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

#include "headless_world.h"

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
  auto r = std::make_unique<Range>();
  r->world = HeadlessBenchWorld();
  Prefs::SetInt("AutoTransmission", 1);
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

struct Round {
  double parkedWall = 0, drivingWall = 0;
  float creepCm = 0, piecesLost = 0;
  int cratesAsleep = 0, crates = 0;
  bool truckAsleep = false;
};

// One parked minute and one driving minute, each in a world of its own (input is the process's,
// and each truck must get only its own). False when the range did not load.
bool RunRound(double span, Round& r) {
  {
    auto parked = Load(true);
    if (!parked) return false;
    parked->world->RunSeconds(8);  // it comes to rest and falls asleep
    const Vec3 from = parked->truck->transform().position();
    const float loaded = parked->counter ? parked->counter->TrigerCount : 0;
    r.parkedWall = WallSeconds(*parked->world, span);
    for (const Rigidbody* c : parked->crates) r.cratesAsleep += c->IsSleeping() ? 1 : 0;
    r.crates = static_cast<int>(parked->crates.size());
    r.creepCm = glm::length(parked->truck->transform().position() - from) * 100;
    r.piecesLost = parked->counter ? loaded - parked->counter->TrigerCount : -1;
    const Rigidbody* body = parked->truck->GetComponent<Rigidbody>();
    r.truckAsleep = body && body->IsSleeping();
    Input::QueueNamedAxis("Handbrake", std::nullopt);
  }
  {
    auto driving = Load(false);
    if (!driving) return false;
    driving->world->RunSeconds(8);  // it pulls away
    r.drivingWall = WallSeconds(*driving->world, span);
    Input::QueueNamedAxis("Throttle", std::nullopt);
  }
  return true;
}

template <class T, class F> double Median(const std::vector<T>& v, F of) {
  std::vector<double> x;
  for (const T& e : v) x.push_back(of(e));
  std::sort(x.begin(), x.end());
  return x.size() % 2 ? x[x.size() / 2] : 0.5 * (x[x.size() / 2 - 1] + x[x.size() / 2]);
}

void BM_ParkedAgainstDriving(benchmark::State& state) {
  constexpr double kSpan = 60;
  // A minute of either costs only milliseconds, so one other program waking up on a shared
  // machine can double a figure: the cost is the median of a few rounds, and what the parked
  // truck must keep (no creep, no lost piece, asleep) must hold in every round.
  constexpr int kRounds = 5;
  for (auto _ : state) {
    std::vector<Round> rounds(kRounds);
    for (Round& r : rounds)
      if (!RunRound(kSpan, r)) {
        state.SkipWithError("the driving range did not load");
        return;
      }
    float creep = 0, lost = 0;
    int asleep = rounds[0].crates, trucksAsleep = 0;
    for (const Round& r : rounds) {
      creep = std::max(creep, r.creepCm);
      lost = std::max(lost, r.piecesLost);
      asleep = std::min(asleep, r.cratesAsleep);
      trucksAsleep += r.truckAsleep ? 1 : 0;
    }
    const double parked = Median(rounds, [](const Round& r) { return r.parkedWall; });
    const double driving = Median(rounds, [](const Round& r) { return r.drivingWall; });
    state.SetIterationTime(parked);
    state.counters["creep_cm_in_60s"] = creep;
    state.counters["pieces_lost"] = lost;
    state.counters["crates_asleep"] = asleep;
    state.counters["crates"] = rounds[0].crates;
    state.counters["truck_asleep_rounds"] = trucksAsleep;
    state.counters["parked_ms_per_game_s"] = parked / kSpan * 1e3;
    state.counters["driving_ms_per_game_s"] = driving / kSpan * 1e3;
    state.counters["parked_over_driving"] = Median(rounds, [](const Round& r) { return r.parkedWall / r.drivingWall; });
  }
}
BENCHMARK(BM_ParkedAgainstDriving)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
