// What the entry scene costs to start: its first frame (the scene loaded and run once, music
// player included) against a plain scene's, in wall seconds within this one run, and the peak
// memory of a whole headless run of each (the real executable, one frame). The music must stream
// from disk: entry_first_frame_s at most 0.05 and entry_extra_peak_mb at most 5.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"

#include "headless_world.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr const char* kEntry = "Entry";
constexpr const char* kPlain = "Difficult";  // a titled placeholder menu: a plain scene

double FirstFrameSeconds(const char* scene) {
  Prefs::OpenInMemory();
  AudioClip::ResetStatics();  // every clip read from disk again, as at start-up
  WorldConfig config;
  config.headless = true;
  World world(config);
  DrawNothingHeadless(world);
  const auto t0 = Clock::now();
  if (!world.LoadSceneNow(scene)) return -1;
  world.Frame();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Peak resident memory in MB of `varnok --headless --scene NAME --frames 1`, -1 when it failed.
double PeakMegabytes(const std::string& varnok, const char* scene, const std::string& dataDir) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const std::string dir = dataDir + "/" + scene;
    execl(varnok.c_str(), varnok.c_str(), "--headless", "--quiet-log", "--data-dir", dir.c_str(), "--scene", scene,
          "--frames", "1", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_EntrySceneStart(benchmark::State& state) {
  Log::SetStderr(std::getenv("VARNOK_BENCH_LOG") != nullptr);
  const std::string varnok =
      (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "varnok").string();
  const std::string dataDir =
      (std::filesystem::temp_directory_path() / ("varnok-bench-entry-" + std::to_string(getpid()))).string();
  double entry = 0, plain = 0;
  for (auto _ : state) {
    plain = FirstFrameSeconds(kPlain);
    entry = FirstFrameSeconds(kEntry);
    if (entry < 0 || plain < 0) {
      state.SkipWithError("a scene did not load");
      return;
    }
    state.SetIterationTime(entry);
  }
  state.counters["entry_first_frame_s"] = entry;
  state.counters["plain_first_frame_s"] = plain;
  const double entryPeak = PeakMegabytes(varnok, kEntry, dataDir);
  const double plainPeak = PeakMegabytes(varnok, kPlain, dataDir);
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
  if (entryPeak < 0 || plainPeak < 0) {
    state.SkipWithError(("the executable " + varnok + " did not run both scenes").c_str());
    return;
  }
  state.counters["entry_peak_mb"] = entryPeak;
  state.counters["plain_peak_mb"] = plainPeak;
  state.counters["entry_extra_peak_mb"] = entryPeak - plainPeak;
}
BENCHMARK(BM_EntrySceneStart)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
