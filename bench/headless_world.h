#pragma once
// A headless world on the virtual clock for a benchmark: the log stays quiet unless
// VARNOK_BENCH_LOG is set, and the store lives in memory, so no run leaves files behind.
#include <cstdlib>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"

inline std::unique_ptr<engine::World> HeadlessBenchWorld() {
  engine::Log::SetStderr(std::getenv("VARNOK_BENCH_LOG") != nullptr);
  engine::Prefs::OpenInMemory();
  engine::WorldConfig config;
  config.headless = true;
  return std::make_unique<engine::World>(config);
}
