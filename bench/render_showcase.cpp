// Frame time of the showcase scene at 1280 x 720 under Mesa's software rasteriser, and of the
// same scene with ten times the trees. The forest's cost must stay far below its size: trees
// past the mesh count are one instanced billboard call, so ten times the trees should cost at
// most half as much again. Both run in one process so the ratio compares like with like.
//
// Needs a display (run under xvfb-run without one); prints a note and exits 0 when none opens.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "engine/render/terrain.h"

#include "windowed_scene.h"

namespace {

void Run(benchmark::State& state, int treeFactor) {
  benchsupport::WindowedScene scene("Showcase", {}, [treeFactor](engine::World& world) {
    if (auto* terrain = world.FindObjectOfType<engine::Terrain>()) {
      terrain->treeCount *= treeFactor;
      terrain->Rebuild();
    }
  });
  // Warm up: shaders, uploads, the shadow map.
  if (!scene.WarmUp(state, 5, "the showcase window could not be opened")) return;
  scene.TimeFrames(state);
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

// The ratio of the two frame times, after the usual table.
void Report(const benchsupport::RunTimeReporter& reporter) {
  const double base = reporter.Time("BM_Showcase"), many = reporter.Time("BM_ShowcaseTenTimesTheTrees");
  if (base > 0 && many > 0) std::printf("ten times the trees / showcase frame time: %.2f (limit 1.50)\n", many / base);
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunWindowedBenchmarks(argc, argv, {"bench_render_showcase", {}, {}, Report});
}
