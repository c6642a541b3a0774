// Frame time of a level at 1280 x 720 under Mesa's software rasteriser against the showcase scene,
// in one process so the ratio compares like with like, and the same level at 1920 x 1080. The level
// is the one with the most in it (the largest scene file), seen from the chase camera at its start,
// with the first-start settings; the goal at 1280 x 720 is at most 0.87 times the showcase's frame
// time. The 1920 x 1080 window needs a screen at least that large (scripts/bench makes one).
//
// Needs a display (run it under xvfb-run without one); prints a note and exits 0 when none opens.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"

#include "level_scenes.h"
#include "windowed_scene.h"

namespace {

void Run(benchmark::State& state, const std::string& scene, int width = 1280, int height = 720) {
  benchsupport::WindowedScene d(
      scene, [] { engine::Prefs::SetInt("CarNum", 1); }, {}, width, height);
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
       {"BM_Level", [](benchmark::State& s) { Run(s, benchsupport::LargestLevel()); }},
       {"BM_Level1920x1080", [](benchmark::State& s) { Run(s, benchsupport::LargestLevel(), 1920, 1080); }}},
      [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(1.5); });
}

void Report(const benchsupport::RunTimeReporter& reporter) {
  const auto ratio = benchsupport::MedianRatioOfRounds(reporter, "BM_Level", "BM_Showcase", kRounds);
  if (ratio.rounds > 0)
    std::printf("%s / showcase frame time at 1280 x 720, median of %zu rounds: %.2f (goal at most 0.87)\n",
                benchsupport::LargestLevel().c_str(), ratio.rounds, ratio.median);
  const auto median = [&reporter](const std::string& name) {
    std::vector<double> times;
    for (int r = 1; r <= kRounds; ++r)
      if (const double t = reporter.Time(name + "/round:" + std::to_string(r)); t > 0) times.push_back(t);
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
  };
  const double small = median("BM_Level"), large = median("BM_Level1920x1080");
  if (small > 0 && large > 0)
    std::printf("%s frame time, median of the rounds: %.1f ms at 1280 x 720, %.1f ms at 1920 x 1080 (%.2f times)\n",
                benchsupport::LargestLevel().c_str(), small, large, large / small);
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunWindowedBenchmarks(argc, argv, {"bench_levels_render", {}, RegisterRounds, Report});
}
