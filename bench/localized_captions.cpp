// What a caption that follows the language costs each frame: headless world frames over a canvas
// of 200 labels, once as plain text and once with a frame-tick caption component on each (long
// Russian entries, so the texts are past the small-string size). Compare the two per-frame times.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"

#include "headless_world.h"

namespace {

std::string Labels(int n, bool captions) {
  const char* kinds[] = {"ShadowQuality_Text", "TextureQuality_Text", "FrameRateLimit_Text", "SoundEffects_Text"};
  std::string children;
  for (int i = 0; i < n; ++i) {
    if (i) children += ",";
    children += R"({"name": "L)" + std::to_string(i) + R"(", "components": [
        {"type": "RectTransform", "sizeDelta": [240, 30], "anchorMin": [0, 1], "anchorMax": [0, 1],
         "anchoredPosition": [)" +
                std::to_string(20 + (i % 5) * 250) + ", " + std::to_string(-20 - (i / 5) * 16) + R"(]},
        {"type": "Text", "text": "КАЧЕСТВО ТЕКСТУР", "fontSize": 14, "bestFit": true})" +
                (captions ? std::string(R"(, {"type": ")") + kinds[i % 4] + R"("})" : std::string()) + "]}";
  }
  return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}],
             "children": [)" +
         children + "]}]}";
}

void BM_LabelsFrame(benchmark::State& state) {
  const bool captions = state.range(0) != 0;
  engine::Log::SetStderr(false);
  engine::Statics::ResetAll();
  engine::Prefs::OpenInMemory();
  engine::Prefs::SetString("LanguageName", "ru");
  engine::Screen::width = 1280;
  engine::Screen::height = 720;
  engine::WorldConfig config;
  config.headless = true;
  auto world = std::make_unique<engine::World>(config);
  DrawNothingHeadless(*world);
  if (!world->LoadSceneFromJson("labels", engine::Json::parse(Labels(200, captions)))) {
    state.SkipWithError("the benchmark scene did not load");
    return;
  }
  world->RunFrames(3);
  for (auto _ : state) world->Frame();
  state.SetLabel(captions ? "200 labels with captions" : "200 plain labels");
}

BENCHMARK(BM_LabelsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
