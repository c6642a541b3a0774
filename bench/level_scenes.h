#pragma once
// Which level scene the level benchmarks measure.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport {

// The level scene with the largest file among the generated ones, the one with the most in it, or
// the one VARNOK_BENCH_SCENE names (a file's size also counts the trunk colliders it carries, which
// cost nothing to draw, so the largest is not always the heaviest to draw).
inline std::string LargestLevel() {
  if (const char* named = std::getenv("VARNOK_BENCH_SCENE"); named && *named) return named;
  std::string best = "Level_10";
  uintmax_t size = 0;
  std::error_code ec;
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(VARNOK_GENERATED_ASSETS) / "scenes", ec)) {
    const std::string name = e.path().stem().string();
    if (name.rfind("Level_", 0) == 0 && e.file_size() > size) {
      size = e.file_size();
      best = name;
    }
  }
  return best;
}

}  // namespace benchsupport
