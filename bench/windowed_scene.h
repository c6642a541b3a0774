#pragma once
// The frame-time benchmarks: a scene drawn in a real 1280 x 720 window with vsync off, from a fresh
// process state and an in-memory store so every run starts alike, the runs taking turns, and the
// program's main that finds the display and prints the ratios after the table. Needs a display.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/game_window.h"
#include "engine/render/window.h"
#include "run_times.h"

namespace benchsupport {

struct WindowedScene {
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::render::GameWindow> window;
  bool ok = false;

  // `seed` writes stored values before the scene loads; `prepare` changes the loaded scene before
  // its first frame.
  explicit WindowedScene(const std::string& scene, const std::function<void()>& seed = {},
                         const std::function<void(engine::World&)>& prepare = {}) {
    engine::Statics::ResetAll();
    engine::Prefs::OpenInMemory();
    if (seed) seed();
    engine::WorldConfig config;
    config.headless = false;
    if (const char* assets = std::getenv("VARNOK_ASSETS")) config.assetsDir = assets;
    world = std::make_unique<engine::World>(config);
    if (!world->LoadSceneNow(scene)) return;
    if (prepare) prepare(*world);
    window = std::make_unique<engine::render::GameWindow>(*world);
    engine::render::WindowOptions options;
    options.width = 1280;
    options.height = 720;
    ok = window->Open(options);
    if (ok) window->SetVSync(false);
  }
  ~WindowedScene() {
    window.reset();
    world.reset();
    engine::Prefs::Close();
  }

  void Frame() {
    window->Step(-1);
    window->Present();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // Draws `frames` frames untimed (shaders, uploads, the shadow map, what settles in the first
  // frames), so the timed ones are the steady state. Without a window the run is skipped with
  // `failure` and nothing is drawn.
  bool WarmUp(benchmark::State& state, int frames, const std::string& failure) {
    if (!ok) {
      state.SkipWithError(failure.c_str());
      return false;
    }
    Frames(frames);
    return true;
  }
  // One frame for each iteration of the benchmark.
  void TimeFrames(benchmark::State& state) {
    for (auto _ : state) Frame();
  }
};

// A run of the frame-time benchmarks by the name it is registered under.
using NamedRun = std::pair<std::string, std::function<void(benchmark::State&)>>;

// Registers every run as NAME/round:R, the runs taking turns round after round: other work on the
// machine changes a software rasteriser's speed a lot, and turns spread it over all of them alike.
inline void RegisterRounds(int rounds, const std::vector<NamedRun>& runs,
                           const std::function<void(benchmark::internal::Benchmark*)>& configure) {
  for (int r = 1; r <= rounds; ++r)
    for (const auto& [name, run] : runs)
      configure(benchmark::RegisterBenchmark((name + "/round:" + std::to_string(r)).c_str(), run));
}

// The ratio of `name`'s time to `base`'s over the rounds both finished: the middle one of the
// sorted ratios (the upper of the two middle ones for an even count), and how many there were.
struct RoundsRatio {
  double median = 0;
  size_t rounds = 0;
};
inline RoundsRatio MedianRatioOfRounds(const RunTimeReporter& reporter, const std::string& name,
                                       const std::string& base, int rounds) {
  std::vector<double> ratios;
  for (int r = 1; r <= rounds; ++r) {
    const std::string round = "/round:" + std::to_string(r);
    const double b = reporter.Time(base + round), t = reporter.Time(name + round);
    if (b > 0 && t > 0) ratios.push_back(t / b);
  }
  if (ratios.empty()) return {};
  std::sort(ratios.begin(), ratios.end());
  return {ratios[ratios.size() / 2], ratios.size()};
}

// What a frame-time benchmark program does around Google Benchmark's own run.
struct WindowedBenchmarks {
  const char* program;                 // named in the note when nothing is measured
  std::function<bool()> prepare;       // once a display is there; false: nothing is measured (it says why)
  std::function<void()> registerRuns;  // the runs registered at start (none past BENCHMARK's)
  std::function<void(const RunTimeReporter&)> report;  // prints the ratios after the table
};

// The main of a frame-time benchmark program: Mesa's software rasteriser unless the environment
// says otherwise, the log off the console, and a note and exit code 0 when no display opens.
inline int RunWindowedBenchmarks(int argc, char** argv, const WindowedBenchmarks& b) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  engine::Log::SetStderr(false);
  if (!engine::render::DisplayAvailable()) {
    std::printf("%s: no display (run it under xvfb-run); nothing measured\n", b.program);
    return 0;
  }
  if (b.prepare && !b.prepare()) return 0;
  benchmark::Initialize(&argc, argv);
  if (b.registerRuns) b.registerRuns();
  RunTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (b.report) b.report(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchsupport
