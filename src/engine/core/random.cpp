/*
 * All draws share one generator, so seeding it or loading a saved state fixes the sequence of
 * every later draw.
 */
#include "engine/core/random.h"

#include <sstream>

namespace engine {

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 rng(0x5eed);
  return rng;
}

void Random::Seed(uint64_t seed) { Engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The distribution includes both ends, hence the minus one: Range(0, 3) gives 0, 1 or 2.
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(Engine());
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  std::uniform_real_distribution<float> d(min, max);
  return d(Engine());
}

float Random::Value() { return Range(0.0f, 1.0f); }

std::string Random::SaveState() {
  std::ostringstream out;
  out << Engine();
  return out.str();
}

bool Random::LoadState(const std::string& state) {
  std::istringstream in(state);
  // Parsed into a spare generator, so a failed read never touches the shared one.
  std::mt19937_64 next;
  in >> next;
  if (in.fail()) return false;
  Engine() = next;
  return true;
}

}  // namespace engine
