// Frame time of a level at 1280 x 720 under Mesa's software rasteriser against the showcase scene,
// in one process so the ratio compares like with like. The level is the one with the most in it
// (the largest scene file), seen from the chase camera at its start; the goal is at most 1.5 times
// the showcase's frame time.
//
// Needs a display (run it under xvfb-run without one); prints a note and exits 0 when none opens.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/game_window.h"
#include "engine/render/render_system.h"
#include "engine/render/window.h"

#include "windowed_scene.h"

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

void Run(benchmark::State& state, const std::string& scene) {
  benchsupport::WindowedScene d(scene, [] { engine::Prefs::SetInt("CarNum", 1); });
  if (!d.ok) {
    state.SkipWithError(("the window for " + scene + " could not be opened").c_str());
    return;
  }
  // Warm up: shaders, uploads, the shadow map, the truck built at its spawn and settled.
  d.Frames(30);
  for (auto _ : state) d.Frame();
  const engine::RenderStats& s = engine::Graphics::lastFrameStats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["tree_meshes"] = s.treeMeshes;
  state.counters["tree_billboards"] = s.treeBillboards;
  state.SetLabel(scene);
}

// Other work on the machine changes a software rasteriser's speed a lot: the two scenes take turns
// over several rounds, and the ratio is the median of the rounds' ratios.
constexpr int kRounds = 3;

void RegisterRounds() {
  for (int r = 1; r <= kRounds; ++r) {
    benchmark::RegisterBenchmark(("BM_Showcase/round:" + std::to_string(r)).c_str(),
                                 [](benchmark::State& s) { Run(s, "Showcase"); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.5);
    benchmark::RegisterBenchmark(("BM_Level/round:" + std::to_string(r)).c_str(),
                                 [](benchmark::State& s) { Run(s, LargestLevel()); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.5);
  }
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> msPerFrame;  // by full name
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        msPerFrame[r.benchmark_name()] = r.GetAdjustedRealTime();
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
  RegisterRounds();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<double> ratios;
  for (int r = 1; r <= kRounds; ++r) {
    const std::string round = "/round:" + std::to_string(r);
    auto base = reporter.msPerFrame.end(), level = reporter.msPerFrame.end();
    for (auto it = reporter.msPerFrame.begin(); it != reporter.msPerFrame.end(); ++it) {
      if (it->first.rfind("BM_Showcase" + round, 0) == 0) base = it;
      if (it->first.rfind("BM_Level" + round, 0) == 0) level = it;
    }
    if (base != reporter.msPerFrame.end() && level != reporter.msPerFrame.end() && base->second > 0)
      ratios.push_back(level->second / base->second);
  }
  if (!ratios.empty()) {
    std::sort(ratios.begin(), ratios.end());
    std::printf("%s / showcase frame time, median of %zu rounds: %.2f (goal at most 1.50)\n", LargestLevel().c_str(),
                ratios.size(), ratios[ratios.size() / 2]);
  }
  benchmark::Shutdown();
  return 0;
}
