// What the promotion video costs a level: the frame time of a level scene at 1280 x 720 under
// Mesa's software rasteriser, with and without a 256 x 256 video decoded and drawn into the
// promotion window's render texture. Both run in one process so the ratio compares like with
// like; the video should cost at most a tenth of the frame. The decoder's own time per picture is
// measured alone as well, since a busy machine blurs the frame-time ratio.
//
// Needs a display (run it under xvfb-run without one) and the ffmpeg command, which makes the
// video; prints a note and exits 0 when either is missing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/video/video_decoder.h"
#include "engine/video/video_player.h"
#include "video/test_videos.h"

#include "windowed_scene.h"

namespace {

constexpr const char* kLevel = "DrivingRange";
std::string g_video;
std::map<bool, std::vector<double>> g_cpuMs;  // process CPU per frame of each run, by "with video"

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The same interface in both runs, so only the video differs; the player, when there is one.
engine::VideoPlayer* AddPromotion(engine::World& world, bool withVideo) {
  engine::Object* canvas = world.CreateObject("PromoCanvas");
  canvas->AddComponent<engine::ui::Canvas>();
  engine::Object* image = world.CreateObject("Video", canvas);
  auto* rect = image->AddComponent<engine::ui::RectTransform>();
  rect->sizeDelta = {256, 256};
  auto* raw = image->AddComponent<engine::ui::RawImage>();
  auto target = std::make_shared<engine::RenderTexture>(256, 256, 16);
  raw->SetTexture(target);
  if (!withVideo) return nullptr;
  auto* player = image->AddComponent<engine::VideoPlayer>();
  player->targetTexture = target;
  player->url = g_video;
  player->Play();
  return player;
}

void Run(benchmark::State& state, bool withVideo) {
  engine::VideoPlayer* player = nullptr;
  benchsupport::WindowedScene level(kLevel, {}, [&](engine::World& world) { player = AddPromotion(world, withVideo); });
  // Warm up: shaders, uploads, the shadow map, the first pictures.
  if (!level.WarmUp(state, 10, "the level window could not be opened")) return;
  // Every thread of the process: the rasteriser's and the decoder's work as well as the main
  // thread's, so a busy machine that slows the wall clock changes this figure far less.
  const double cpuBefore = ProcessCpuSeconds();
  level.TimeFrames(state);
  const double frames = static_cast<double>(state.iterations());
  if (frames > 0) {
    const double cpuMs = (ProcessCpuSeconds() - cpuBefore) * 1000.0 / frames;
    state.counters["process_cpu_ms"] = cpuMs;
    g_cpuMs[withVideo].push_back(cpuMs);
  }
  if (player) {
    state.counters["pictures"] = static_cast<double>(player->framesShown());
    if (player->framesShown() == 0) state.SkipWithError("the video showed no picture");
  }
}

// The decoder's own work for one picture of the promotion video (read, decode, convert to the
// target's RGBA), on its worker thread, with the main thread only taking the pictures.
void BM_DecodeOnePicture(benchmark::State& state) {
  engine::video::VideoDecoder decoder(g_video, 256, 256, true);
  engine::video::DecodedFrame frame;
  for (auto _ : state) {
    while (!decoder.TakeFrameAt(1e300, frame)) {
      if (decoder.state() == engine::video::VideoDecoder::State::Failed) {
        state.SkipWithError("the video cannot be decoded");
        return;
      }
      std::this_thread::yield();
    }
  }
}

void BM_LevelFrame(benchmark::State& state) { Run(state, false); }
void BM_LevelFrameWithPromoVideo(benchmark::State& state) { Run(state, true); }

// Software rendering on a shared machine is noisy: the two take turns, several times, and are
// compared by their medians.
void RegisterRuns() {
  benchmark::RegisterBenchmark("BM_DecodeOnePicture", BM_DecodeOnePicture)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  for (int i = 0; i < 5; ++i) {
    benchmark::RegisterBenchmark("BM_LevelFrame", BM_LevelFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::RegisterBenchmark("BM_LevelFrameWithPromoVideo", BM_LevelFrameWithPromoVideo)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
}

void Report(const benchsupport::RunTimeReporter& reporter) {
  const auto& m = reporter.runs;
  auto without = m.find("BM_LevelFrame"), with = m.find("BM_LevelFrameWithPromoVideo");
  if (without != m.end() && with != m.end() && Median(without->second) > 0) {
    std::printf("level frame time with the promotion video / without (medians of %zu turns): %.3f (limit 1.10)\n",
                with->second.size(), Median(with->second) / Median(without->second));
    if (const double decode = reporter.Time("BM_DecodeOnePicture"); decode > 0)
      std::printf(
          "decoding one picture: %.2f ms; at 30 pictures a second in a 60 fps level that is %.1f %% of the "
          "level's median frame time without the video\n",
          decode, 100.0 * decode * 0.5 / Median(without->second));
    if (Median(g_cpuMs[false]) > 0)
      std::printf("process CPU per frame with the promotion video / without (medians): %.3f (%.2f ms / %.2f ms)\n",
                  Median(g_cpuMs[true]) / Median(g_cpuMs[false]), Median(g_cpuMs[true]), Median(g_cpuMs[false]));
  }
}

// The video is made once a display is there.
bool MakeVideo(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  g_video = (folder / "promo256.mp4").string();
  if (testvideos::MovingVideo(g_video, 256, 20.0, 30)) return true;
  std::printf("bench_video_promo: the ffmpeg command could not make the video; nothing measured\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "varnok-bench-video";
  const int code = benchsupport::RunWindowedBenchmarks(
      argc, argv, {"bench_video_promo", [&folder] { return MakeVideo(folder); }, RegisterRuns, Report});
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return code;
}
