// Frame time of a level at 1280 x 720 under Mesa's software rasteriser against the showcase scene,
// in one process so the ratio compares like with like. The level is the one with the most in it
// (the largest scene file), seen from the chase camera at its start; the goal is at most 1.5 times
// the showcase's frame time.
//
// Needs a display (run it under xvfb-run without one); prints a note and exits 0 when none opens.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"

#include "level_scenes.h"
#include "windowed_scene.h"

namespace {

void Run(benchmark::State& state, const std::string& scene) {
  benchsupport::WindowedScene d(scene, [] { engine::Prefs::SetInt("CarNum", 1); });
  // Warm up: shaders, uploads, the shadow map, the truck built at its spawn and settled.
  if (!d.WarmUp(state, 30, "the window for " + scene + " could not be opened")) return;
  d.TimeFrames(state);
  const engine::RenderStats& s = engine::Graphics::lastFrameStats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["tree_meshes"] = s.treeMeshes;
  state.counters["tree_billboards"] = s.treeBillboards;
  state.SetLabel(scene);
}

// The ratio is the median of the rounds' ratios.
constexpr int kRounds = 3;

void RegisterRounds() {
  benchsupport::RegisterRounds(
      kRounds,
      {{"BM_Showcase", [](benchmark::State& s) { Run(s, "Showcase"); }},
       {"BM_Level", [](benchmark::State& s) { Run(s, benchsupport::LargestLevel()); }}},
      [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(1.5); });
}

void Report(const benchsupport::RunTimeReporter& reporter) {
  const auto ratio = benchsupport::MedianRatioOfRounds(reporter, "BM_Level", "BM_Showcase", kRounds);
  if (ratio.rounds > 0)
    std::printf("%s / showcase frame time, median of %zu rounds: %.2f (goal at most 1.50)\n",
                benchsupport::LargestLevel().c_str(), ratio.rounds, ratio.median);
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunWindowedBenchmarks(argc, argv, {"bench_levels_render", {}, RegisterRounds, Report});
}
