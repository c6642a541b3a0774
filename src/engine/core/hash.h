#pragma once
// A small, stable hash of bytes (64-bit FNV-1a): the same on every machine and build, so what it
// names or checks in files stays valid from one run, and one version, to the next.
#include <cstdint>
#include <string_view>

namespace engine {

inline uint64_t Fnv1a(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace engine
