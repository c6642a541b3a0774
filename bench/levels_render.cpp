// Frame time of a level at 1280 x 720 under Mesa's software rasteriser against the showcase scene,
// in one process so the ratio compares like with like. The level is the one with the most in it
// (the largest scene file), seen from the chase camera at its start; the goal is at most 1.5 times
// the showcase's frame time.
//
// Needs a display (run it under xvfb-run without one); prints a note and exits 0 when none opens.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/game_window.h"
#include "engine/render/render_system.h"
#include "engine/render/window.h"

namespace fs = std::filesystem;

namespace {

// The level scene with the largest file among the generated ones.
std::string LargestLevel() {
  std::string best = "Level_10";
  uintmax_t size = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(VARNOK_GENERATED_ASSETS) / "scenes", ec)) {
    const std::string name = e.path().stem().string();
    if (name.rfind("Level_", 0) == 0 && e.file_size() > size) {
      size = e.file_size();
      best = name;
    }
  }
  return best;
}

struct Drawn {
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::render::GameWindow> window;
  bool ok = false;

  explicit Drawn(const std::string& scene) {
    engine::Statics::ResetAll();
    engine::Prefs::OpenInMemory();
    engine::Prefs::SetInt("CarNum", 1);
    engine::WorldConfig config;
    config.headless = false;
    if (const char* assets = std::getenv("VARNOK_ASSETS")) config.assetsDir = assets;
    world = std::make_unique<engine::World>(config);
    if (!world->LoadSceneNow(scene)) return;
    window = std::make_unique<engine::render::GameWindow>(*world);
    engine::render::WindowOptions options;
    options.width = 1280;
    options.height = 720;
    ok = window->Open(options);
    if (ok) window->SetVSync(false);
  }
  ~Drawn() {
    window.reset();
    world.reset();
    engine::Prefs::Close();
  }
};

void Run(benchmark::State& state, const std::string& scene) {
  Drawn d(scene);
  if (!d.ok) {
    state.SkipWithError(("the window for " + scene + " could not be opened").c_str());
    return;
  }
  // Warm up: shaders, uploads, the shadow map, the truck built at its spawn and settled.
  for (int i = 0; i < 30; ++i) {
    d.window->Step(-1);
    d.window->Present();
  }
  for (auto _ : state) {
    d.window->Step(-1);
    d.window->Present();
  }
  const engine::RenderStats& s = engine::Graphics::lastFrameStats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["tree_meshes"] = s.treeMeshes;
  state.counters["tree_billboards"] = s.treeBillboards;
  state.SetLabel(scene);
}

void BM_Showcase(benchmark::State& state) { Run(state, "Showcase"); }
void BM_Level(benchmark::State& state) { Run(state, LargestLevel()); }

BENCHMARK(BM_Showcase)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Level)->Unit(benchmark::kMillisecond)->MinTime(3.0);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> msPerFrame;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) msPerFrame[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  engine::Log::SetStderr(false);
  if (!engine::render::DisplayAvailable()) {
    std::printf("bench_levels_render: no display (run it under xvfb-run); nothing measured\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& m = reporter.msPerFrame;
  auto base = m.find("BM_Showcase"), level = m.find("BM_Level");
  if (base != m.end() && level != m.end() && base->second > 0)
    std::printf("%s / showcase frame time: %.2f (goal at most 1.50)\n", LargestLevel().c_str(), level->second / base->second);
  benchmark::Shutdown();
  return 0;
}
