// What the solver's iteration count costs on the loaded truck: the driving range (the truck with
// its ten crates) run headless on the virtual clock, parked and then driven gently, with the
// physics settings at 6, 8 and 10 iterations. All three run in one process, in turns, and each is
// given as a share of the 10-iteration time, because the machines these run on are shared and
// noisy. Whether the cargo holds at each count is what the cargo and driving suites say (run them
// with VARNOK_ASSETS pointing at a copy of assets/ with the count changed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"

#include "headless_world.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using Clock = std::chrono::steady_clock;

// A copy of the assets with the physics settings' iteration count replaced.
std::string AssetsWithIterations(int iterations) {
  const fs::path root = fs::temp_directory_path() / ("varnok-bench-iterations-" + std::to_string(iterations));
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::copy(Assets::DefaultRoot(), root, fs::copy_options::recursive, ec);
  std::ifstream in(root / "physics.json");
  Json doc = Json::parse(in, nullptr, false);
  doc["solverIterations"] = iterations;
  std::ofstream(root / "physics.json") << doc.dump(2);
  return root.string();
}

struct Run {
  double seconds = -1;
  float driven = 0;  // metres the truck covered while driven
};

Run RunDrivingRange(const std::string& assets) {
  Log::SetStderr(std::getenv("VARNOK_BENCH_LOG") != nullptr);
  Prefs::OpenInMemory();
  WorldConfig config;
  config.headless = true;
  config.assetsDir = assets;
  World world(config);
  DrawNothingHeadless(world);
  Run run;
  if (!world.LoadSceneNow("DrivingRange")) return run;
  Object* truck = world.Find("Truck");
  const auto t0 = Clock::now();
  world.RunSeconds(20);  // parked, the load settling
  const Vec3 from = truck ? truck->transform().position() : Vec3(0);
  Input::QueueNamedAxis("Throttle", 0.4f);
  world.RunSeconds(20);  // a gentle drive
  Input::QueueNamedAxis("Throttle", std::nullopt);
  run.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  run.driven = truck ? glm::distance(truck->transform().position(), from) : 0;
  return run;
}

void BM_SolverIterations(benchmark::State& state) {
  const int counts[] = {10, 8, 6};
  std::map<int, std::string> roots;
  for (int c : counts) roots[c] = AssetsWithIterations(c);
  std::map<int, double> seconds;
  float driven = 0;
  for (auto _ : state) {
    for (int c : counts) {
      const Run r = RunDrivingRange(roots[c]);
      if (r.seconds < 0) {
        state.SkipWithError("the driving range did not load");
        return;
      }
      seconds[c] += r.seconds;
      if (c == 10) driven = r.driven;
    }
  }
  for (int c : counts) state.counters["iter" + std::to_string(c) + "_over_iter10"] = seconds[c] / seconds[10];
  state.counters["iter10_wall_s_per_40_game_s"] = seconds[10] / static_cast<double>(state.iterations());
  state.counters["metres_driven"] = driven;
  std::error_code ec;
  for (auto& [c, root] : roots) fs::remove_all(root, ec);
}
BENCHMARK(BM_SolverIterations)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
