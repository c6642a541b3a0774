// A browser reports how the device is held, not what its accelerometer reads: the conversion must
// give the tilt scheme the same gravity a sensor would, whichever way the screen is turned.
#include <gtest/gtest.h>

#include "engine/input/sdl_input.h"

namespace engine {
namespace {

TEST(GravityFromOrientationTest, MatchesASensorForEveryHoldAndScreenTurn) {
  struct Case {
    float beta, gamma;
    int angle;
    Vec3 expected;
    const char* what;
  };
  const Case cases[] = {
      {0, 0, 0, {0, 0, -1}, "lying face up"},
      {90, 0, 0, {0, -1, 0}, "held upright"},
      {0, 90, 0, {1, 0, 0}, "rolled onto its left edge: down is the device's right"},
      {0, 90, 90, {0, 1, 0}, "the same hold on a landscape screen: down is the screen's top"},
      {90, 0, 90, {1, 0, 0}, "upright device, landscape screen: down is the screen's right"},
      {90, 0, 270, {-1, 0, 0}, "upright device, screen turned the other way"},
      {90, 0, -90, {-1, 0, 0}, "an angle given as -90 is 270"},
      {90, 0, 180, {0, 1, 0}, "upside down"},
      {0, 30, 90, {0, 0.5f, -0.8660254f}, "a landscape screen tipped 30 degrees"},
  };
  for (const Case& c : cases) {
    const Vec3 g = GravityFromOrientation(c.beta, c.gamma, c.angle);
    EXPECT_NEAR(g.x, c.expected.x, 1e-5f) << c.what;
    EXPECT_NEAR(g.y, c.expected.y, 1e-5f) << c.what;
    EXPECT_NEAR(g.z, c.expected.z, 1e-5f) << c.what;
  }
}

}  // namespace
}  // namespace engine
