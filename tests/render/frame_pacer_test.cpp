/*
 * Drives a frame pacer with a simulated clock, so results depend on arithmetic and not on the
 * machine. FakeTime supplies the pacer's two callbacks, one that reads the time and one that
 * sleeps, and both move the same `now`. Tests add a frame's work to `now`, call Pace with a target
 * rate, and check the seconds it returns and the sleeps it asked for.
 */
#include <gtest/gtest.h>

#include "engine/render/frame_pacer.h"

namespace {

using engine::render::FramePacer;

// A clock that moves only when told: by the frame's work, by sleeps (which overshoot like a real
// scheduler) and by a hair on every reading, so a spin ends.
struct FakeTime {
  double now = 100;
  double sleepOvershoot = 0.0008;
  int sleeps = 0;
  // Both callbacks capture `this`, so the FakeTime must outlive the pacer and stay at the same
  // address; the tests declare it first.
  FramePacer Pacer() {
    return FramePacer([this] { return now += 1e-6; },
                      [this](double s) {
                        ++sleeps;
                        now += s + sleepOvershoot;
                      });
  }
};

// The opening Pace only starts the interval and is not counted. At 60 fps, 300 frames should add
// up to about 5 s, which gives 300 / 5 = 60.
double AverageRate(FakeTime& time, FramePacer& pacer, int fps, int frames, double work) {
  double total = 0;
  pacer.Pace(fps);
  for (int i = 0; i < frames; ++i) {
    time.now += work;
    total += pacer.Pace(fps);
  }
  return frames / total;
}

TEST(FramePacing, TheTargetRateHoldsWhateverTheWorkAndTheSleepSlack) {
  struct Case {
    int fps;
    double work, overshoot;
  } cases[] = {{60, 0.004, 0.0008}, {60, 0.012, 0.0012}, {45, 0.004, 0.0008}, {45, 0.018, 0.0014}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fps) + " fps, work " + std::to_string(c.work));
    FakeTime time;
    time.sleepOvershoot = c.overshoot;
    FramePacer pacer = time.Pacer();
    EXPECT_NEAR(AverageRate(time, pacer, c.fps, 300, c.work), c.fps, 0.05);
    EXPECT_GT(time.sleeps, 0) << "waiting sleeps rather than spinning the whole time";
  }
}

TEST(FramePacing, ALateFrameIsNotMadeUpWithABurst) {
  FakeTime time;
  FramePacer pacer = time.Pacer();
  pacer.Pace(60);
  time.now += 0.2;  // a hitch: twelve frames' worth
  EXPECT_NEAR(pacer.Pace(60), 0.2, 1e-3);
  // A full 1/60 s is expected for each 2 ms frame. A pacer still chasing its old schedule would
  // return about 2 ms here until it had caught up.
  for (int i = 0; i < 5; ++i) {
    time.now += 0.002;
    EXPECT_NEAR(pacer.Pace(60), 1.0 / 60, 1e-3) << "frame " << i << " after the hitch";
  }
}

TEST(FramePacing, SwitchingBetweenTargetsTakesEffectAtOnceAndNoTargetDoesNotWait) {
  FakeTime time;
  FramePacer pacer = time.Pacer();
  EXPECT_NEAR(AverageRate(time, pacer, 60, 60, 0.003), 60, 0.05);
  EXPECT_NEAR(AverageRate(time, pacer, 45, 45, 0.003), 45, 0.05);
  EXPECT_NEAR(AverageRate(time, pacer, 60, 60, 0.003), 60, 0.05);
  const int sleepsBefore = time.sleeps;
  time.now += 0.003;
  EXPECT_NEAR(pacer.Pace(-1), 0.003, 1e-4);
  EXPECT_EQ(time.sleeps, sleepsBefore);
}

}  // namespace
