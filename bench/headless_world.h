#pragma once
// A headless world on the virtual clock for a benchmark: the log stays quiet unless
// VARNOK_BENCH_LOG is set, the store lives in memory, so no run leaves files behind, and no canvas is
// drawn, as in the game's own headless runs.
#include <cstdlib>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui_system.h"

// A headless run of the game draws no canvas; a benchmark of a headless world does as it does.
inline void DrawNothingHeadless(engine::World& world) {
  if (auto* ui = world.GetSystem<engine::ui::UiSystem>()) ui->SetDrawsWhenHeadless(false);
}

inline std::unique_ptr<engine::World> HeadlessBenchWorld() {
  engine::Log::SetStderr(std::getenv("VARNOK_BENCH_LOG") != nullptr);
  engine::Prefs::OpenInMemory();
  engine::WorldConfig config;
  config.headless = true;
  auto world = std::make_unique<engine::World>(config);
  DrawNothingHeadless(*world);
  return world;
}
