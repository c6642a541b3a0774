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
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/render/light.h"
#include "engine/render/render_system.h"

#include "windowed_scene.h"

namespace {

void Run(benchmark::State& state, const char* name, int carNum, int shadows = -1) {
  benchsupport::WindowedScene scene(name, [carNum] {
    engine::Prefs::SetInt("CarNum", carNum);
    for (int n = 1; n <= 7; ++n) engine::Prefs::SetInt("CarUnlocked_" + std::to_string(n), 0);
  });
  if (shadows >= 0)
    if (auto* sun = scene.world->Find("Sun"))
      sun->GetComponent<engine::Light>()->shadows = static_cast<engine::LightShadows>(shadows);
  // Warm up: shaders, uploads, the shadow map, the truck settling on the platform.
  if (!scene.WarmUp(state, 30, "the window could not be opened")) return;
  scene.TimeFrames(state);
  const engine::RenderStats& s = engine::Graphics::lastFrameStats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["instances"] = s.instances;
}

// Each ratio is the median of the rounds' ratios.
constexpr int kRounds = 5;

struct Case {
  const char* name;
  const char* scene;
  int carNum;
  int shadows;
};
constexpr Case kCases[] = {{"BM_Showcase", "Showcase", 1, -1},
                           {"BM_GarageTruck1", "Garage", 1, -1},
                           {"BM_GarageTruck7", "Garage", 7, -1},
                           {"BM_GarageTruck7Soft", "Garage", 7, static_cast<int>(engine::LightShadows::Soft)}};

void RegisterRounds() {
  std::vector<benchsupport::NamedRun> runs;
  for (const Case& c : kCases)
    runs.emplace_back(c.name, [c](benchmark::State& s) { Run(s, c.scene, c.carNum, c.shadows); });
  benchsupport::RegisterRounds(kRounds, runs, [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
  });
}

void Report(const benchsupport::RunTimeReporter& reporter) {
  for (const Case& c : kCases) {
    if (std::string(c.name) == "BM_Showcase") continue;
    const auto ratio = benchsupport::MedianRatioOfRounds(reporter, c.name, "BM_Showcase", kRounds);
    if (ratio.rounds == 0) continue;
    std::printf("%s / showcase frame time, median of %zu rounds: %.2f%s\n", c.name + 3, ratio.rounds, ratio.median,
                std::string(c.name).ends_with("Soft") ? "" : " (limit 1.30)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunWindowedBenchmarks(argc, argv, {"bench_garage_frame", {}, RegisterRounds, Report});
}
