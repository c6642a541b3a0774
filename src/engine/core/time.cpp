/*
 * Resets the static game clock and answers wall-clock queries through two replaceable functions,
 * falling back to the system clock or zone while the matching one is empty.
 */
#include "engine/core/time.h"

#include <ctime>

namespace engine {
namespace {
std::function<WallClock::TimePoint()>& InjectedNow() {
  static std::function<WallClock::TimePoint()> f;
  return f;
}
std::function<int64_t(WallClock::TimePoint)>& InjectedOffset() {
  static std::function<int64_t(WallClock::TimePoint)> f;
  return f;
}
}  // namespace

// These statics outlive a world, so without this a changed timeScale would carry into the next
// one.
void Time::Reset() {
  deltaTime = 0;
  time = 0;
  timeScale = 1;
  fixedDeltaTime = 0.02f;
  fixedTime = 0;
  unscaledDeltaTime = 0;
  frameRealDelta = 0;
  unscaledTime = 0;
  maximumDeltaTime = 1.0f / 3.0f;
  realtimeSinceStartup = 0;
  frameCount = 0;
  inFixedStep = false;
  fixedInterpolation = 1;
}

WallClock::TimePoint WallClock::Now() {
  if (InjectedNow()) return InjectedNow()();
  return std::chrono::system_clock::now();
}

int64_t WallClock::UtcOffsetSeconds(TimePoint when) {
  if (InjectedOffset()) return InjectedOffset()(when);
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  // Seconds east of UTC at that moment, daylight saving included: UTC+1 gives 3600.
  return local.tm_gmtoff;
}

void WallClock::Inject(std::function<TimePoint()> now, std::function<int64_t(TimePoint)> utcOffset) {
  InjectedNow() = std::move(now);
  // Overwritten even when omitted, so injecting only a time brings back the system zone.
  InjectedOffset() = std::move(utcOffset);
}

void WallClock::Reset() { Inject({}, {}); }

}  // namespace engine
