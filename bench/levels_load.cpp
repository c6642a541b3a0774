// Loading the largest level scene (objects, components, the terrain and its collider, the truck
// built at its spawn) against only reading and parsing the files it is made of: the scene file,
// the prefabs it names and the height map. The goal: loading costs at most three times the parse.
// The two take turns over five rounds and the ratio is the middle one of the rounds' ratios, so a
// burst of other work on the machine tips neither side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"

#include "level_scenes.h"
#include "run_times.h"

using benchsupport::LargestLevel;
using engine::Json;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void CollectPrefabs(const Json& j, std::set<std::string>& out) {
  if (j.is_object()) {
    if (auto it = j.find("prefab"); it != j.end() && it->is_string()) out.insert(it->get<std::string>());
    for (const auto& [k, v] : j.items()) CollectPrefabs(v, out);
  } else if (j.is_array()) {
    for (const auto& v : j) CollectPrefabs(v, out);
  }
}

void BM_ParseLevelFiles(benchmark::State& state) {
  const std::string scene = LargestLevel();
  for (auto _ : state) {
    const Json doc = Json::parse(ReadAll(engine::Assets::Path("scenes/" + scene + ".json")));
    std::set<std::string> prefabs;
    CollectPrefabs(doc, prefabs);
    // The prefabs a prefab names (the shared level prefab holds the canvas) are files too.
    std::set<std::string> seen;
    while (!prefabs.empty()) {
      const std::string p = *prefabs.begin();
      prefabs.erase(prefabs.begin());
      if (!seen.insert(p).second) continue;
      CollectPrefabs(Json::parse(ReadAll(engine::Assets::Path("prefabs/" + p + ".json"))), prefabs);
    }
    const std::string raw = ReadAll(engine::Assets::Path("terrain/" + scene + ".raw"));
    std::vector<float> heights(raw.size() / 2);
    for (size_t i = 0; i < heights.size(); ++i)
      heights[i] =
          static_cast<float>(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8)) / 65535.0f;
    benchmark::DoNotOptimize(heights.data());
  }
  state.SetLabel(scene);
}

void BM_LoadLevelScene(benchmark::State& state) {
  const std::string scene = LargestLevel();
  engine::Statics::ResetAll();
  engine::Prefs::OpenInMemory();
  engine::Prefs::SetInt("CarNum", 1);
  engine::WorldConfig config;
  if (const char* assets = std::getenv("VARNOK_ASSETS")) config.assetsDir = assets;
  engine::World world(config);
  for (auto _ : state) {
    if (!world.LoadSceneNow(scene)) {
      state.SkipWithError(("cannot load " + scene).c_str());
      break;
    }
    // The first frame starts every component: the spawn builds the truck and loads its bed.
    world.Frame();
  }
  state.SetLabel(scene);
  engine::Prefs::Close();
}

constexpr int kRounds = 5;

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetStderr(false);
  benchsupport::RegisterRounds(
      kRounds, {{"BM_ParseLevelFiles", BM_ParseLevelFiles}, {"BM_LoadLevelScene", BM_LoadLevelScene}},
      [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.5); });
  benchmark::Initialize(&argc, argv);
  benchsupport::RunTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = benchsupport::MedianRatioOfRounds(reporter, "BM_LoadLevelScene", "BM_ParseLevelFiles", kRounds);
  if (ratio.rounds > 0)
    std::printf("%s load / parse of its files, median of %zu rounds: %.2f (goal at most 3.00)\n",
                LargestLevel().c_str(), ratio.rounds, ratio.median);
  benchmark::Shutdown();
  return 0;
}
