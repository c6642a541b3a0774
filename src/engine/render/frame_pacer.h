#pragma once
// Holds the window's frames to the engine's target frame rate. Sleeping alone overshoots by the
// scheduler's slack, so the last stretch is a short spin; a frame that ran late starts the next
// period from now instead of rushing to catch up.
#include <functional>

namespace engine::render {

class FramePacer {
 public:
  using Clock = std::function<double()>;      // seconds, monotonic
  using Sleep = std::function<void(double)>;  // seconds; may overshoot

  FramePacer(Clock now, Sleep sleep);
  // The system's steady clock and thread sleep.
  FramePacer();

  // Waits until the next frame is due at `targetFps` (0 or less: no wait) and returns the real
  // seconds since the previous call (the frame delta to give the world).
  double Pace(int targetFps);

  // The spin covers this much of each wait, in seconds.
  static constexpr double kSpinSeconds = 0.0015;

 private:
  Clock now_;
  Sleep sleep_;
  double last_ = -1;      // when the previous frame began
  double deadline_ = -1;  // when the next frame is due
  int fps_ = 0;
};

}  // namespace engine::render
