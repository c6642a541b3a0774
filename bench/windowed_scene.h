#pragma once
// The frame-time benchmarks: a scene drawn in a real window (1280 x 720 unless asked) with vsync off, from a fresh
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
                         const std::function<void(engine::World&)>& prepare = {}, int width = 1280, int height = 720) {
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
    options.width = width;
    options.height = height;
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
