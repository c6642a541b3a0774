#include "engine/render/frame_pacer.h"

#include <chrono>
#include <thread>

namespace engine::render {

FramePacer::FramePacer(Clock now, Sleep sleep) : now_(std::move(now)), sleep_(std::move(sleep)) {}

FramePacer::FramePacer()
    : FramePacer(
          [] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count();
          },
          [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }) {}

double FramePacer::Pace(int targetFps) {
  double t = now_();
  if (last_ < 0) {
    last_ = deadline_ = t;
    fps_ = targetFps;
    return 0;
  }
  if (targetFps > 0) {
    const double period = 1.0 / targetFps;
    // Deadlines follow each other (not "now + period"), so the sleep's slack does not add up
    // into a lower rate. A new target counts from the previous frame.
    if (targetFps != fps_) deadline_ = last_;
    deadline_ += period;
    if (t >= deadline_) {
      deadline_ = t;  // late: the next period starts now, no burst of frames to catch up
    } else {
      if (deadline_ - t > kSpinSeconds) sleep_(deadline_ - t - kSpinSeconds);
      t = now_();
      while (t < deadline_) t = now_();
    }
  }
  fps_ = targetFps;
  const double delta = t - last_;
  last_ = t;
  if (targetFps <= 0) deadline_ = t;
  return delta;
}

}  // namespace engine::render
