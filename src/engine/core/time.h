#pragma once
// Game time, real time and the wall clock. The world advances these once per frame; in headless
// runs the frame delta comes from a virtual clock so that runs repeat exactly.
#include <chrono>
#include <cstdint>
#include <functional>

namespace engine {

class Time {
 public:
  static inline float deltaTime = 0;  // scaled, clamped to maximumDeltaTime
  static inline float time = 0;       // scaled game seconds since start
  static inline float timeScale = 1;
  static inline float fixedDeltaTime = 0.02f;
  static inline float fixedTime = 0;  // game time of the current fixed step
  static inline float unscaledDeltaTime = 0;
  static inline double frameRealDelta = 0;  // this frame's real delta as the world got it (recorded runs)
  static inline float unscaledTime = 0;
  static inline float maximumDeltaTime = 1.0f / 3.0f;
  static inline double realtimeSinceStartup = 0;
  static inline int64_t frameCount = 0;
  static inline bool inFixedStep = false;
  // Interpolation factor between the last two physics steps, for drawing moving bodies.
  static inline float fixedInterpolation = 1;

  static void Reset();
};

// Wall-clock moments (dates, cooldowns). Injected in tests; system clock otherwise.
class WallClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  static TimePoint Now();
  // Local time offset from UTC in seconds at `when` (the system's zone unless injected).
  static int64_t UtcOffsetSeconds(TimePoint when);
  static void Inject(std::function<TimePoint()> now, std::function<int64_t(TimePoint)> utcOffset = {});
  static void Reset();
};

}  // namespace engine
