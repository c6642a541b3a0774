// The rounding and angle helpers the rules lean on.
#include <gtest/gtest.h>

#include "engine/core/math.h"

namespace {

using namespace engine::math;

// Holds the rounding and angle helpers to known numbers: ties go to the even neighbour, angles in
// degrees take the short way across 360, and rotations are compared by what they do to a vector or
// to each other.
TEST(MathTest, RoundingGoesHalfToEven) {
  const std::pair<double, double> whole[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},    {3.5, 4},
                                             {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}};
  for (auto [in, out] : whole) EXPECT_EQ(RoundHalfEven(in), out) << in;
  EXPECT_EQ(RoundToInt(99.5), 100);
  EXPECT_EQ(RoundToInt(98.5), 98);
  // 0.125 and 0.375 are exact in binary, so they are true ties: 12.5 goes to 12 and 37.5 to 38.
  // 0.994 is no tie.
  const std::pair<double, double> hundredths[] = {
      {0.125, 0.12}, {0.375, 0.38}, {-0.125, -0.12}, {0.5, 0.5}, {0.994, 0.99}};
  for (auto [in, out] : hundredths) EXPECT_DOUBLE_EQ(RoundHalfEven(in, 2), out) << in;
}

TEST(MathTest, AnglesWrapTheShortWay) {
  EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
  // Half of the 20 degree way is added to 350, and the result is not wrapped back to 0.
  EXPECT_FLOAT_EQ(LerpAngle(350, 10, 0.5f), 360);
  EXPECT_FLOAT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3);
  EXPECT_FLOAT_EQ(MoveTowards(9.0f, 10.0f, 3.0f), 10);
  EXPECT_FLOAT_EQ(MoveTowardsAngle(350, 10, 5), 355);
  EXPECT_FLOAT_EQ(Clamp01(1.5f), 1);
  EXPECT_FLOAT_EQ(InverseLerp(2, 4, 3), 0.5f);
}

TEST(MathTest, EulerAnglesRoundTripInYawPitchRollOrder) {
  const engine::Vec3 cases[] = {{0, 90, 0}, {30, 45, 10}, {10, 200, 350}, {-20, 0, 0}};
  for (const auto& e : cases) {
    const engine::Quat q = FromEuler(e);
    const engine::Quat back = FromEuler(ToEuler(q));
    // One rotation can have several Euler triples, so the quaternions are compared. q and -q turn
    // the same way, hence the absolute value.
    EXPECT_NEAR(std::fabs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << " " << e.y << " " << e.z;
  }
  // Yaw 90 turns forward (+z) to the right (+x).
  const engine::Vec3 f = FromEuler({0, 90, 0}) * engine::Vec3(0, 0, 1);
  EXPECT_NEAR(f.x, 1, 1e-5);
  EXPECT_NEAR(f.z, 0, 1e-5);
  const engine::Quat look = LookRotation({1, 0, 0});
  EXPECT_NEAR((look * engine::Vec3(0, 0, 1)).x, 1, 1e-5);
}

}  // namespace
