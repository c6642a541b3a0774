#pragma once
// The one random source of the game. Seeded from --seed (or the clock), so headless runs repeat.
#include <cstdint>
#include <random>
#include <string>

namespace engine {

class Random {
 public:
  static void Seed(uint64_t seed);
  // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Float in [min, max].
  static float Range(float min, float max);
  static float Value();  // [0, 1]
  // The whole generator state as text, and back: a recorded run restarts the stream where it was.
  // LoadState leaves the generator as it was and returns false when the text is not a state.
  static std::string SaveState();
  static bool LoadState(const std::string& state);

 private:
  static std::mt19937_64& Engine();
};

}  // namespace engine
