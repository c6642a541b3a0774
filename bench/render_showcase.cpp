// Frame time of the showcase scene at 1280 x 720 under Mesa's software rasteriser, and of the
// same scene with ten times the trees. The forest's cost must stay far below its size: trees
// past the mesh count are one instanced billboard call, so ten times the trees should cost at
// most half as much again. Both run in one process so the ratio compares like with like.
//
// Needs a display (run under xvfb-run without one); prints a note and exits 0 when none opens.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/game_window.h"
#include "engine/render/render_system.h"
#include "engine/render/terrain.h"
#include "engine/render/window.h"

#include "windowed_scene.h"

namespace {

void Run(benchmark::State& state, int treeFactor) {
  benchsupport::WindowedScene scene("Showcase", {}, [treeFactor](engine::World& world) {
    if (auto* terrain = world.FindObjectOfType<engine::Terrain>()) {
      terrain->treeCount *= treeFactor;
      terrain->Rebuild();
    }
  });
  if (!scene.ok) {
    state.SkipWithError("the showcase window could not be opened");
    return;
  }
  // Warm up: shaders, uploads, the shadow map.
  scene.Frames(5);
  for (auto _ : state) scene.Frame();
  const engine::RenderStats& s = engine::Graphics::lastFrameStats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["instances"] = s.instances;
  state.counters["tree_meshes"] = s.treeMeshes;
  state.counters["tree_billboards"] = s.treeBillboards;
  state.counters["trees"] =
      static_cast<double>(scene.world->FindObjectOfType<engine::Terrain>()->treeInstances().size());
}

void BM_Showcase(benchmark::State& state) { Run(state, 1); }
void BM_ShowcaseTenTimesTheTrees(benchmark::State& state) { Run(state, 10); }

BENCHMARK(BM_Showcase)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ShowcaseTenTimesTheTrees)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Prints the ratio of the two frame times after the usual table.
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
    std::printf("bench_render_showcase: no display (run it under xvfb-run); nothing measured\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& m = reporter.msPerFrame;
  auto base = m.find("BM_Showcase"), many = m.find("BM_ShowcaseTenTimesTheTrees");
  if (base != m.end() && many != m.end() && base->second > 0)
    std::printf("ten times the trees / showcase frame time: %.2f (limit 1.50)\n", many->second / base->second);
  benchmark::Shutdown();
  return 0;
}
