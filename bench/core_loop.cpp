// Costs of the core loop. Each figure that matters is a ratio measured inside one run, because the
// machines these run on are shared and noisy:
//   - a frame with 10 000 ticking components against a plain loop of virtual calls on them;
//   - 1 000 objects made and destroyed every frame: resident memory before and after 10 000 frames;
//   - loading a 5 000-object scene file against nlohmann-json parsing the same text.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"

namespace {

class Ticker : public engine::Behaviour {
 public:
  float value = 0;
  void OnTick() override { value += engine::Time::deltaTime; }
};
VARNOK_COMPONENT(Ticker, engine::Behaviour) { t.Field("value", &Ticker::value); }

std::unique_ptr<engine::World> MakeWorld() {
  engine::Log::SetStderr(false);
  engine::Prefs::OpenInMemory();
  engine::WorldConfig c;
  c.headless = true;
  return std::make_unique<engine::World>(c);
}

constexpr int kTickers = 10000;

std::vector<Ticker*> Populate(engine::World& w) {
  std::vector<Ticker*> out;
  for (int i = 0; i < kTickers; ++i) out.push_back(w.CreateObject("T" + std::to_string(i))->AddComponent<Ticker>());
  w.Frame();  // starts
  return out;
}

void BM_FrameWith10kTickingComponents(benchmark::State& state) {
  auto w = MakeWorld();
  Populate(*w);
  for (auto _ : state) w->Frame();
  state.counters["components"] = kTickers;
}
BENCHMARK(BM_FrameWith10kTickingComponents)->Unit(benchmark::kMicrosecond);

void BM_PlainVirtualLoopOverTheSame10k(benchmark::State& state) {
  auto w = MakeWorld();
  std::vector<Ticker*> tickers = Populate(*w);
  std::vector<engine::Behaviour*> plain(tickers.begin(), tickers.end());
  for (auto _ : state) {
    for (engine::Behaviour* b : plain) b->OnTick();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainVirtualLoopOverTheSame10k)->Unit(benchmark::kMicrosecond);

long ResidentKiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_Create1000AndDestroyEveryFrame(benchmark::State& state) {
  auto w = MakeWorld();
  auto churn = [&] {
    for (int i = 0; i < 1000; ++i) {
      engine::Object* o = w->CreateObject("churn");
      o->AddComponent<Ticker>();
      w->Destroy(o);
    }
    w->Frame();
  };
  for (int i = 0; i < 1000; ++i) churn();  // warm up: allocator pools settle
  const long before = ResidentKiB();
  long frames = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) churn();
    frames += 10000;
  }
  const long after = ResidentKiB();
  state.counters["rss_before_KiB"] = static_cast<double>(before);
  state.counters["rss_after_KiB"] = static_cast<double>(after);
  state.counters["growth_KiB"] = static_cast<double>(after - before);
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_Create1000AndDestroyEveryFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

std::string BigSceneText() {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < 5000; ++i) {
    if (i) s += ",";
    s += R"({"name": "Object)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 100) + R"(, 0, )" +
         std::to_string(i / 100) + R"(], "rotation": [0, 45, 0], "components": [{"type": "Ticker", "value": 1.5}]})";
  }
  return s + "]}";
}

void BM_ParseBigSceneWithNlohmann(benchmark::State& state) {
  const std::string text = BigSceneText();
  for (auto _ : state) {
    auto doc = engine::Json::parse(text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ParseBigSceneWithNlohmann)->Unit(benchmark::kMillisecond);

void BM_LoadBigScene(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string text = BigSceneText();
  auto w = MakeWorld();
  double load = 0, parse = 0;
  for (auto _ : state) {
    // The load includes the parse, as a file load does, and replacing the previous copy; a bare
    // parse of the same text in the same iteration is the yardstick (load_over_parse, at most 2).
    const auto t0 = Clock::now();
    if (!w->LoadSceneFromJson("Big", engine::Json::parse(text))) state.SkipWithError("load failed");
    const auto t1 = Clock::now();
    {
      auto doc = engine::Json::parse(text);  // and freed again, as the load frees its document
      benchmark::DoNotOptimize(doc);
    }
    const auto t2 = Clock::now();
    load += std::chrono::duration<double>(t1 - t0).count();
    parse += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["objects"] = 5000;
  state.counters["load_over_parse"] = parse > 0 ? load / parse : 0;
}
BENCHMARK(BM_LoadBigScene)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
