// The UI's CPU cost per element: one frame of pointer dispatch (a hovering mouse), widget
// updates, layout, and drawing into ImGui's lists, for canvases of 50 and 500 level buttons
// (an image, a button and a caption each). Compare the per-element times of the two sizes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui_system.h"

namespace {

// Builds the scene as JSON text: one Canvas whose children are n buttons, each with a nested Label
// object. Every button therefore brings two RectTransforms, which is the count BM_UiFrame checks
// after timing.
std::string LevelGrid(int n) {
  std::string children;
  for (int i = 0; i < n; ++i) {
    // Rows hold 25 buttons, 50 units apart across and 34 down: i = 27 gives col 2, row 1 and an
    // anchoredPosition of (130, -54).
    const int col = i % 25, row = i / 25;
    if (i) children += ",";
    children += R"({"name": "L)" + std::to_string(i) + R"(", "components": [
        {"type": "RectTransform", "sizeDelta": [44, 30], "anchorMin": [0, 1], "anchorMax": [0, 1],
         "anchoredPosition": [)" +
                std::to_string(30 + col * 50) + ", " + std::to_string(-20 - row * 34) + R"(]},
        {"type": "Image", "color": [0.2, 0.4, 0.8, 1]}, {"type": "Button"}],
      "children": [{"name": "Label", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Text", "text": ")" +
                std::to_string(i + 1) + R"(", "fontSize": 18, "alignment": 4}]}]})";
  }
  return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}],
             "children": [)" +
         children + "]}]}";
}

void BM_UiFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Log::SetStderr(false);
  // Both sizes run in one process, so state left by the previous run is cleared before the world
  // is built.
  engine::Statics::ResetAll();
  engine::Prefs::OpenInMemory();
  engine::Screen::width = 1280;
  engine::Screen::height = 720;
  engine::WorldConfig config;
  config.headless = true;
  auto world = std::make_unique<engine::World>(config);
  if (!world->LoadSceneFromJson("grid", engine::Json::parse(LevelGrid(n)))) {
    state.SkipWithError("the benchmark scene did not load");
    return;
  }
  world->RunFrames(3);  // starts, first layout, the font atlas
  auto* ui = world->GetSystem<engine::ui::UiSystem>();
  float x = 0;
  for (auto _ : state) {
    // The loop calls input and the UI system directly instead of RunFrames, so it has to advance
    // the frame count itself.
    ++engine::Time::frameCount;
    // The pointer moves every frame, 7 units at a time, and returns to 0 once it has passed 1200.
    x = x > 1200 ? 0 : x + 7;
    engine::Input::QueueMouseMove(engine::Vec2(x, 300));
    engine::Input::BeginFrame(1.0f / 60.0f, engine::Time::realtimeSinceStartup);
    ui->BeginFrame();
    ui->Render();
    ui->Gui();
  }
  // The rate is n times the iterations per second, and inverting it gives seconds per button: 500
  // buttons in a 1 ms frame come out as 2 us.
  state.counters["per_element"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // A button and its Label make two nodes, so 50 buttons must give 100; any other count marks the
  // run as failed, since its per-element time would be for different work.
  if (ui->nodes().size() != static_cast<size_t>(2 * n)) state.SkipWithError("not every element was laid out");
  world.reset();
  engine::Prefs::Close();
}

BENCHMARK(BM_UiFrame)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
