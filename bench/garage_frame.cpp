// Frame time of the garage (the shown truck on its platform, the whole garage screen) at
// 1280 x 720 under Mesa's software rasteriser, against the showcase scene's frame in the same
// process: the garage may cost at most 1.3 times the showcase. Run for the first and for the
// biggest truck, since the model grows with the truck, and once with the soft sun shadows the
// garage does without (a close truck under soft shadows is what costs most on a software
// rasteriser).
//
// Needs a display (run under xvfb-run without one); prints a note and exits 0 when none opens.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/game_window.h"
#include "engine/render/light.h"
#include "engine/render/render_system.h"
#include "engine/render/window.h"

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
  if (!scene.ok) {
    state.SkipWithError("the window could not be opened");
    return;
  }
  // Warm up: shaders, uploads, the shadow map, the truck settling on the platform.
  scene.Frames(30);
  for (auto _ : state) scene.Frame();
  const engine::RenderStats& s = engine::Graphics::lastFrameStats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["instances"] = s.instances;
}

// Other work on the machine changes a software rasteriser's speed a lot: the scenes take turns
// over several rounds, and each ratio is the median of the rounds' ratios.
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
  for (int r = 1; r <= kRounds; ++r)
    for (const Case& c : kCases)
      benchmark::RegisterBenchmark((std::string(c.name) + "/round:" + std::to_string(r)).c_str(),
                                   [c](benchmark::State& s) { Run(s, c.scene, c.carNum, c.shadows); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0)
          ->UseRealTime();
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
  double At(const std::string& name, int round) const {
    const std::string prefix = name + "/round:" + std::to_string(round);
    for (const auto& [k, v] : msPerFrame)
      if (k.rfind(prefix, 0) == 0) return v;
    return 0;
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
  RegisterRounds();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const Case& c : kCases) {
    if (std::string(c.name) == "BM_Showcase") continue;
    std::vector<double> ratios;
    for (int r = 1; r <= kRounds; ++r) {
      const double base = reporter.At("BM_Showcase", r), garage = reporter.At(c.name, r);
      if (base > 0 && garage > 0) ratios.push_back(garage / base);
    }
    if (ratios.empty()) continue;
    std::sort(ratios.begin(), ratios.end());
    std::printf("%s / showcase frame time, median of %zu rounds: %.2f%s\n", c.name + 3, ratios.size(),
                ratios[ratios.size() / 2], std::string(c.name).ends_with("Soft") ? "" : " (limit 1.30)");
  }
  benchmark::Shutdown();
  return 0;
}
