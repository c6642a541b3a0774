#pragma once
// Value noise from a seed: the same seed gives the same country on every machine.
#include <cmath>
#include <cstdint>

namespace levelgen {

class Noise {
 public:
  explicit Noise(uint32_t seed) : seed_(seed * 2654435761u + 0x9e3779b9u) {}

  // -1..1, smooth between whole coordinates.
  double Value(double x, double z) const {
    const double fx = std::floor(x), fz = std::floor(z);
    const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    double tx = x - fx, tz = z - fz;
    tx = tx * tx * (3 - 2 * tx);
    tz = tz * tz * (3 - 2 * tz);
    const double a = Corner(ix, iz), b = Corner(ix + 1, iz), c = Corner(ix, iz + 1), d = Corner(ix + 1, iz + 1);
    return (a + (b - a) * tx) * (1 - tz) + (c + (d - c) * tx) * tz;
  }

  // Like Value, but repeating every `period` whole coordinates on both axes: a texture made from it
  // tiles without a seam.
  double Tiled(double x, double z, int period) const {
    const double fx = std::floor(x), fz = std::floor(z);
    auto wrap = [period](int i) { return ((i % period) + period) % period; };
    const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    double tx = x - fx, tz = z - fz;
    tx = tx * tx * (3 - 2 * tx);
    tz = tz * tz * (3 - 2 * tz);
    const double a = Corner(wrap(ix), wrap(iz)), b = Corner(wrap(ix + 1), wrap(iz));
    const double c = Corner(wrap(ix), wrap(iz + 1)), d = Corner(wrap(ix + 1), wrap(iz + 1));
    return (a + (b - a) * tx) * (1 - tz) + (c + (d - c) * tx) * tz;
  }

  // Octaves of halving size and strength, roughly -1..1.
  double Fbm(double x, double z, int octaves) const {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
      sum += amp * Value(x, z);
      norm += amp;
      amp *= 0.5;
      x = x * 2.03 + 11.7;
      z = z * 2.03 - 5.3;
    }
    return sum / norm;
  }

 private:
  double Corner(int x, int z) const {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u + seed_;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / static_cast<double>(0x7fffff) - 1.0;
  }
  uint32_t seed_;
};

}  // namespace levelgen
