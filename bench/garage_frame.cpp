// Frame time of the garage (the shown truck on its platform, the whole garage screen) at
// 1280 x 720 under Mesa's software rasteriser, against the showcase scene's frame in the same
// process: the garage may cost at most 1.3 times the showcase. Run for the first and for the
// biggest truck, since the model grows with the truck, and once with the soft sun shadows the
// garage does without (a close truck under soft shadows is what costs most on a software
// rasteriser).
//
// Needs a display (run under xvfb-run without one); prints a note and exits 0 when none opens.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/game_window.h"
#include "engine/render/light.h"
#include "engine/render/render_system.h"
#include "engine/render/window.h"

namespace {

struct Scene {
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::render::GameWindow> window;
  bool ok = false;

  Scene(const char* name, int carNum) {
    engine::Statics::ResetAll();
    engine::Prefs::OpenInMemory();
    engine::Prefs::SetInt("CarNum", carNum);
    for (int n = 1; n <= 7; ++n) engine::Prefs::SetInt("CarUnlocked_" + std::to_string(n), 0);
    engine::WorldConfig config;
    config.headless = false;
    if (const char* assets = std::getenv("VARNOK_ASSETS")) config.assetsDir = assets;
    world = std::make_unique<engine::World>(config);
    if (!world->LoadSceneNow(name)) return;
    window = std::make_unique<engine::render::GameWindow>(*world);
    engine::render::WindowOptions options;
    options.width = 1280;
    options.height = 720;
    ok = window->Open(options);
    if (ok) window->SetVSync(false);
  }
  ~Scene() {
    window.reset();
    world.reset();
    engine::Prefs::Close();
  }
};

void Run(benchmark::State& state, const char* name, int carNum, int shadows = -1) {
  Scene scene(name, carNum);
  if (shadows >= 0)
    if (auto* sun = scene.world->Find("Sun")) sun->GetComponent<engine::Light>()->shadows = static_cast<engine::LightShadows>(shadows);
  if (!scene.ok) {
    state.SkipWithError("the window could not be opened");
    return;
  }
  // Warm up: shaders, uploads, the shadow map, the truck settling on the platform.
  for (int i = 0; i < 30; ++i) {
    scene.window->Step(-1);
    scene.window->Present();
  }
  for (auto _ : state) {
    scene.window->Step(-1);
    scene.window->Present();
  }
  const engine::RenderStats& s = engine::Graphics::lastFrameStats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["instances"] = s.instances;
}

void BM_Showcase(benchmark::State& state) { Run(state, "Showcase", 1); }
void BM_GarageTruck1(benchmark::State& state) { Run(state, "Garage", 1); }
void BM_GarageTruck7(benchmark::State& state) { Run(state, "Garage", 7); }
void BM_GarageTruck7Soft(benchmark::State& state) { Run(state, "Garage", 7, static_cast<int>(engine::LightShadows::Soft)); }

BENCHMARK(BM_Showcase)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_GarageTruck1)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_GarageTruck7)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_GarageTruck7Soft)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> msPerFrame;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        msPerFrame[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  engine::Log::SetStderr(false);
  if (!engine::render::DisplayAvailable()) {
    std::printf("bench_garage_frame: no display (run it under xvfb-run); nothing measured\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& m = reporter.msPerFrame;
  auto base = m.find("BM_Showcase");
  for (const char* garage : {"BM_GarageTruck1", "BM_GarageTruck7", "BM_GarageTruck7Soft"}) {
    auto g = m.find(garage);
    if (base != m.end() && g != m.end() && base->second > 0)
      std::printf("%s / showcase frame time: %.2f%s\n", garage + 3, g->second / base->second,
                  std::string(garage).ends_with("Soft") ? "" : " (limit 1.30)");
  }
  benchmark::Shutdown();
  return 0;
}
