// What the limit of this design is: Level20's loop against a plain Bullet world holding the same
// bodies and shapes, saved from the level at a driven moment, both stepping on from that moment.
//
// Our side is the whole loop of the game as the route driver plays it (input, ticks, the vehicle,
// the cargo counters, physics with its events), from the moment 60 s into the drive, for 20 s of
// game time. The plain side is a stock btDiscreteDynamicsWorld built from the saved world (same
// solver settings, fixed step and substeps) stepped for as many steps. The truck's wheels are our
// own ray casts, which a plain world does not have: there the truck's body is moved, step by step,
// along the path our truck took (a kinematic body, so the cargo rides and slides on a bed that
// moves as ours did), and no ray is cast. The figure is wall time per game second of each side,
// the sides taking turns over five rounds; the ratio is the median of the rounds' ratios (goal:
// our loop at most 1.10 times the plain world). A second plain figure leaves out the trigger
// volumes (the counting volumes on the bed, the finish, the water): what they cost in plain Bullet.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_dump.h"
#include "engine/prefs/prefs.h"

#include "game/vehicle/axis_car_controller.h"
#include "game/vehicle/route_driver.h"
#include "headless_world.h"
#include "run_times.h"

namespace fs = std::filesystem;
namespace dump = engine::physics_dump;

namespace {

constexpr const char* kLevel = "Level20";
constexpr double kAtDrivenSeconds = 60;
constexpr double kWindowSeconds = 20;
constexpr int kRounds = 5;
// Loose pieces this close to the truck's centre of mass still ride on it.
constexpr float kOnBoardMetres = 6;

std::string DataDir() {
  static const std::string dir = [] {
    const fs::path p = fs::temp_directory_path() / "varnok-bench-plain-level";
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
  }();
  return dir;
}

// The level as `varnok --headless --autopilot` plays it: a fresh process state, no drawing.
struct Drive {
  std::unique_ptr<engine::World> world;
  LevelAutopilot pilot;
  engine::Rigidbody* truck = nullptr;

  // Plays up to the saved moment; false (and `error`) when the run never got there.
  bool ToMoment(std::string& error) {
    engine::Log::SetStderr(std::getenv("VARNOK_BENCH_LOG") != nullptr);
    engine::Statics::ResetAll();
    engine::Application::SetPersistentDataPath(DataDir());
    engine::Prefs::OpenInMemory();
    engine::Prefs::SetInt("CarNum", 1);
    engine::WorldConfig config;
    config.headless = true;
    config.dataDir = DataDir();
    world = std::make_unique<engine::World>(config);
    DrawNothingHeadless(*world);
    if (!pilot.Start(kLevel, error)) return false;
    double drivenFrom = -1;
    world->Frame();
    while (!pilot.Update()) {
      world->Frame();
      if (drivenFrom < 0 && pilot.driver()) drivenFrom = engine::Time::time;
      if (drivenFrom >= 0 && engine::Time::time - drivenFrom >= kAtDrivenSeconds) break;
    }
    if (drivenFrom < 0 || engine::Time::time - drivenFrom < kAtDrivenSeconds) {
      error = "the run ended before the moment: " + pilot.Line();
      return false;
    }
    if (auto* car = world->FindObjectOfType<AxisCarController>())
      truck = car->object().GetComponent<engine::Rigidbody>();
    if (!truck) error = "no truck in the level";
    return truck != nullptr;
  }

  // Our loop on from the moment: frames until the window has passed. Returns the game seconds run;
  // `steps` gets the truck's pose after each physics step when asked.
  double Run(std::vector<dump::Pose>* steps) {
    const double from = engine::Time::time;
    const engine::PhysicsWorld* physics = engine::PhysicsWorld::Current();
    int64_t stepped = physics->stepCount();
    dump::Pose pose{};
    while (engine::Time::time - from < kWindowSeconds && !pilot.Update()) {
      world->Frame();
      if (!steps) continue;
      // A frame runs at most a step or two; both get the pose the last one left.
      for (; stepped < physics->stepCount(); ++stepped)
        if (dump::BulletPose(*truck, pose)) steps->push_back(pose);
    }
    return engine::Time::time - from;
  }

  // Dynamic bodies other than the truck within kOnBoardMetres of it.
  int PiecesOnBoard() const {
    int n = 0;
    for (engine::Rigidbody* rb : world->FindObjectsOfType<engine::Rigidbody>())
      if (rb != truck && !rb->isKinematic() &&
          glm::length(rb->worldCenterOfMass() - truck->worldCenterOfMass()) < kOnBoardMetres)
        ++n;
    return n;
  }

  ~Drive() {
    world.reset();
    engine::Prefs::Close();
  }
};

// Saved once: the world at the moment, where the truck sits in it, and the truck's path after it.
struct Saved {
  std::string bytes;
  int truckIndex = -1;
  std::vector<dump::Pose> path;
  std::string error;
};

const Saved& TheMoment() {
  static const Saved saved = [] {
    Saved s;
    Drive d;
    if (!d.ToMoment(s.error)) return s;
    const engine::PhysicsWorld* physics = engine::PhysicsWorld::Current();
    if (!dump::Save(*physics, s.bytes, s.error)) return s;
    s.truckIndex = dump::SavedIndex(*physics, *d.truck);
    d.Run(&s.path);
    if (s.truckIndex < 0) s.error = "the truck's body is not in the saved world";
    return s;
  }();
  return saved;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Wall seconds per game second, each iteration one window.
void BM_OurLoop(benchmark::State& state) {
  const Saved& saved = TheMoment();
  if (!saved.error.empty()) {
    state.SkipWithError(saved.error.c_str());
    return;
  }
  double game = 0, wall = 0;
  int onBoard = 0;
  for (auto _ : state) {
    Drive d;
    std::string error;
    if (!d.ToMoment(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const double g = d.Run(nullptr);
    const double w = Seconds(std::chrono::steady_clock::now() - t0);
    state.SetIterationTime(w / g);
    game += g;
    wall += w;
    onBoard = d.PiecesOnBoard();
  }
  state.counters["game_s_per_wall_s"] = game / wall;
  state.counters["pieces_on_board_at_end"] = onBoard;
}

// The plain world's counterpart of Drive::PiecesOnBoard.
int PiecesOnBoard(const dump::PlainWorld& plain, int truckIndex) {
  const btVector3 at = plain.object(truckIndex)->getWorldTransform().getOrigin();
  int n = 0;
  for (int i = 0; i < plain.objectCount(); ++i)
    if (const btRigidBody* b = plain.object(i) ? btRigidBody::upcast(plain.object(i)) : nullptr;
        b && i != truckIndex && b->getInvMass() > 0)
      if ((b->getWorldTransform().getOrigin() - at).length() < kOnBoardMetres) ++n;
  return n;
}

void PlainRun(benchmark::State& state, bool withoutTriggers) {
  const Saved& saved = TheMoment();
  if (!saved.error.empty()) {
    state.SkipWithError(saved.error.c_str());
    return;
  }
  double game = 0, wall = 0;
  int awake = 0, objects = 0, onBoard = 0;
  for (auto _ : state) {
    std::string error;
    dump::PlainWorldOptions options;
    options.withoutTriggers = withoutTriggers;
    auto plain = dump::PlainWorld::Parse(saved.bytes, error, options);
    if (!plain || !plain->MakeKinematic(saved.truckIndex)) {
      state.SkipWithError(plain ? "the truck is no body in the plain world" : error.c_str());
      return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (const dump::Pose& pose : saved.path) {
      plain->SetPose(saved.truckIndex, pose);
      plain->Step();
    }
    const double w = Seconds(std::chrono::steady_clock::now() - t0);
    const double g = static_cast<double>(saved.path.size()) * plain->fixedStep();
    state.SetIterationTime(w / g);
    game += g;
    wall += w;
    awake = plain->awakeBodies();
    objects = plain->bullet().getNumCollisionObjects();
    onBoard = PiecesOnBoard(*plain, saved.truckIndex);
  }
  state.counters["game_s_per_wall_s"] = game / wall;
  state.counters["objects"] = objects;
  state.counters["awake_bodies_at_end"] = awake;
  state.counters["pieces_on_board_at_end"] = onBoard;
}

void RegisterRuns() {
  benchsupport::RegisterRounds(
      kRounds,
      {{"BM_OurLoop", BM_OurLoop},
       {"BM_PlainWorld", [](benchmark::State& s) { PlainRun(s, false); }},
       {"BM_PlainWorldWithoutTriggers", [](benchmark::State& s) { PlainRun(s, true); }}},
      [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime(); });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterRuns();
  benchsupport::RunTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const Saved& saved = TheMoment();
  if (saved.error.empty()) {
    std::printf("%s saved %.0f s into the drive: %zu bytes, %zu steps of the truck's path after it\n", kLevel,
                kAtDrivenSeconds, saved.bytes.size(), saved.path.size());
    const auto all = benchsupport::MedianRatioOfRounds(reporter, "BM_OurLoop", "BM_PlainWorld", kRounds);
    const auto bare =
        benchsupport::MedianRatioOfRounds(reporter, "BM_OurLoop", "BM_PlainWorldWithoutTriggers", kRounds);
    if (all.rounds > 0)
      std::printf(
          "our %s loop / plain Bullet world of the same bodies, wall time per game second, median of %zu "
          "rounds: %.2f (goal at most 1.10)\n",
          kLevel, all.rounds, all.median);
    if (bare.rounds > 0)
      std::printf("our %s loop / the same plain world without its trigger volumes: %.2f\n", kLevel, bare.median);
  } else {
    std::printf("bench_plain_level: %s\n", saved.error.c_str());
  }
  benchmark::Shutdown();
  return 0;
}
