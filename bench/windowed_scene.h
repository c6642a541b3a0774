#pragma once
// A scene drawn in a real 1280 x 720 window with vsync off, for the frame-time benchmarks: a fresh
// process state and an in-memory store, so every run starts alike. Needs a display.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/game_window.h"
#include "engine/render/window.h"

namespace benchsupport {

struct WindowedScene {
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::render::GameWindow> window;
  bool ok = false;

  // `seed` writes stored values before the scene loads; `prepare` changes the loaded scene before
  // its first frame.
  explicit WindowedScene(const std::string& scene, const std::function<void()>& seed = {},
                         const std::function<void(engine::World&)>& prepare = {}) {
    engine::Statics::ResetAll();
    engine::Prefs::OpenInMemory();
    if (seed) seed();
    engine::WorldConfig config;
    config.headless = false;
    if (const char* assets = std::getenv("VARNOK_ASSETS")) config.assetsDir = assets;
    world = std::make_unique<engine::World>(config);
    if (!world->LoadSceneNow(scene)) return;
    if (prepare) prepare(*world);
    window = std::make_unique<engine::render::GameWindow>(*world);
    engine::render::WindowOptions options;
    options.width = 1280;
    options.height = 720;
    ok = window->Open(options);
    if (ok) window->SetVSync(false);
  }
  ~WindowedScene() {
    window.reset();
    world.reset();
    engine::Prefs::Close();
  }

  void Frame() {
    window->Step(-1);
    window->Present();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
};

}  // namespace benchsupport
