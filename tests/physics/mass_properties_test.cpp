// A body's mass properties from its parts, against bodies worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/mass_properties.h"

using namespace engine;

namespace {

// Works out the mass properties of bodies built from boxes and compares them with values
// calculated by hand. Compute turns the boxes into parts, supplies the inertia of a box and calls
// ComputeMassProperties. The first test checks centres and sorted moments over a table of cases;
// the second checks that a moment stays paired with its axis.
struct BoxPart {
  Vec3 position;
  Vec3 size;             // full extents
  float turnAboutZ = 0;  // degrees
  float volume = -1;     // the box's own when negative
};

struct MassCase {
  const char* name;
  float mass;
  std::vector<BoxPart> boxes;
  // Left empty, the centre is worked out from the parts; when given it replaces the computed one.
  // The inertia below works the same way.
  std::optional<Vec3> centerOfMass;
  std::optional<Vec3> inertia;
  Vec3 expectedCenter;
  std::array<float, 3> expectedMoments;  // ascending
};

// Puts the moments in ascending order, so the table need not depend on the order in which the
// principal axes come out.
std::array<float, 3> Sorted(const Vec3& v) {
  std::array<float, 3> a{v.x, v.y, v.z};
  std::sort(a.begin(), a.end());
  return a;
}

MassProperties Compute(const MassCase& c) {
  std::vector<MassPart> parts;
  for (const BoxPart& b : c.boxes) {
    const glm::mat3 r(glm::rotate(Mat4(1), b.turnAboutZ * math::kDeg2Rad, Vec3(0, 0, 1)));
    // A volume of 0 counts as given and is passed on, which is how the case of parts without
    // volume is built.
    parts.push_back({b.position, r, b.volume >= 0 ? b.volume : b.size.x * b.size.y * b.size.z});
  }
  // Moments of a solid box about its own centre and axes, before any turn. With mass 12 and size
  // 2, 1, 1 they are 2, 5 and 5. The index is that of the part, so parts and boxes must keep the
  // same order.
  auto boxInertia = [&](size_t i, float m) {
    const Vec3 s = c.boxes[i].size;
    return Vec3(m / 12 * (s.y * s.y + s.z * s.z), m / 12 * (s.x * s.x + s.z * s.z), m / 12 * (s.x * s.x + s.y * s.y));
  };
  return ComputeMassProperties(c.mass, parts, boxInertia, c.centerOfMass, c.inertia);
}

TEST(MassProperties, MatchBodiesWorkedOutByHand) {
  // In the volume case the masses are 1 and 3, so the centre lies at 4 * 3 / 4 = 3. The parts are
  // then 3 and 1 away from it, which adds 1 * 9 and 3 * 1 to the two moments across the line and
  // nothing along it.
  const std::vector<MassCase> cases = {
      {"one box", 12, {{{0, 0, 0}, {2, 1, 1}}}, {}, {}, {0, 0, 0}, {2, 5, 5}},
      {"one box off centre keeps its own moments", 12, {{{1, 2, 3}, {2, 1, 1}}}, {}, {}, {1, 2, 3}, {2, 5, 5}},
      {"two cubes apart add the parallel axes",
       2,
       {{{-1, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {1, 1, 1}}},
       {},
       {},
       {0, 0, 0},
       {1.0f / 3, 7.0f / 3, 7.0f / 3}},
      // Volumes 1 and 3: the mass splits a quarter to three quarters.
      {"mass shared by volume",
       4,
       {{{0, 0, 0}, {1, 1, 1}}, {{4, 0, 0}, {3, 1, 1}}},
       {},
       {},
       {3, 0, 0},
       {1.0f / 6 + 3.0f / 6, 1.0f / 6 + 3 * 10.0f / 12 + 9 + 3 * 1, 1.0f / 6 + 3 * 10.0f / 12 + 9 + 3 * 1}},
      {"parts without volume share equally",
       2,
       {{{0, 0, 0}, {1, 1, 1}, 0, 0}, {{2, 0, 0}, {1, 1, 1}, 0, 0}},
       {},
       {},
       {1, 0, 0},
       {1.0f / 3, 1.0f / 3 + 2, 1.0f / 3 + 2}},
      {"a given centre moves the moments with it",
       1,
       {{{0, 0, 0}, {1, 1, 1}}},
       Vec3(0, 1, 0),
       {},
       {0, 1, 0},
       {1.0f / 6, 1.0f / 6 + 1, 1.0f / 6 + 1}},
      {"a given inertia is taken as it is", 3, {{{0, 0, 0}, {1, 1, 1}}}, {}, Vec3(1, 2, 3), {0, 0, 0}, {1, 2, 3}},
      {"no parts is a small ball", 5, {}, {}, {}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}},
      {"a turned box keeps its moments", 12, {{{0, 0, 0}, {2, 1, 1}, 90}}, {}, {}, {0, 0, 0}, {2, 5, 5}},
      {"a box turned 30 degrees keeps its moments", 12, {{{0, 0, 0}, {2, 1, 1}, 30}}, {}, {}, {0, 0, 0}, {2, 5, 5}},
  };
  for (const MassCase& c : cases) {
    // All cases share one loop, so the name is needed to tell which one failed.
    SCOPED_TRACE(c.name);
    const MassProperties p = Compute(c);
    EXPECT_NEAR(glm::distance(p.centerOfMass, c.expectedCenter), 0, 1e-5f);
    const auto moments = Sorted(p.principalInertia);
    // The tolerance grows with moments above 1: about 0.0015 for the 14.67 of the volume case.
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(moments[i], c.expectedMoments[i], 1e-4f * std::max(1.0f, c.expectedMoments[i]));
  }
}

// The axes say which moment belongs to which direction: a long box turned to lie along y spins
// most easily about y.
TEST(MassProperties, PrincipalAxesFollowATurnedPart) {
  const MassCase c{"turned", 12, {{{0, 0, 0}, {2, 1, 1}, 90}}, {}, {}, {0, 0, 0}, {2, 5, 5}};
  const MassProperties p = Compute(c);
  // Searches for the smallest moment, since its position among the three is not fixed.
  int easiest = 0;
  for (int i = 1; i < 3; ++i)
    if (p.principalInertia[i] < p.principalInertia[easiest]) easiest = i;
  const Vec3 axis = p.principalAxes[easiest];
  // An axis may point either way along its line, so the sign is ignored.
  EXPECT_NEAR(std::fabs(axis.y), 1, 1e-4f);
  EXPECT_NEAR(p.principalInertia[easiest], 2, 1e-4f);
}

}  // namespace
