// The transform's pose, its change count, and the matrices worked out from it.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "support/world_fixture.h"

namespace {

using engine::Mat4;
using engine::Object;
using engine::Quat;
using engine::Transform;
using engine::Vec3;

// Writes poses to small object trees and checks two things: whether the version number moves when
// the pose or parent does, and whether the world matrices equal a product worked out by hand from
// the same numbers. The first test sends one child through a list of writes in order, so each
// write starts from the pose the last one left. The second reuses three nested objects for several
// sets of poses.
class TransformTest : public testsupport::WorldFixture {};

TEST_F(TransformTest, EveryChangeOfThePoseOrParentCountsAndWritingTheSameValueDoesNot) {
  Object* parent = world().CreateObject("Parent");
  Object* other = world().CreateObject("Other");
  Object* child = world().CreateObject("Child", parent);
  // Gives the child the very position that the first case writes again.
  child->transform().SetLocalPosition(Vec3(1, 2, 3));
  Transform& t = child->transform();
  struct Case {
    const char* name;
    std::function<void()> write;
    bool counts;
  };
  // The order matters. The cases that must not count come first, while the position is still (1,
  // 2, 3), the scale still 1 and the parent still the first one; moved further down, the same
  // writes would be real changes.
  const Case cases[] = {
      {"the same local position", [&] { t.SetLocalPosition(Vec3(1, 2, 3)); }, false},
      {"the same local rotation", [&] { t.SetLocalRotation(t.localRotation()); }, false},
      {"the same local scale", [&] { t.SetLocalScale(Vec3(1, 1, 1)); }, false},
      {"the same parent", [&] { t.SetParent(&parent->transform()); }, false},
      {"another local position", [&] { t.SetLocalPosition(Vec3(1, 2, 4)); }, true},
      {"another local rotation", [&] { t.SetLocalEulerAngles(Vec3(0, 30, 0)); }, true},
      {"another local scale", [&] { t.SetLocalScale(Vec3(2, 1, 1)); }, true},
      {"a world position", [&] { t.SetPosition(Vec3(5, 5, 5)); }, true},
      {"a world rotation", [&] { t.SetRotation(glm::angleAxis(1.0f, Vec3(1, 0, 0))); }, true},
      {"a move by Translate", [&] { t.Translate(Vec3(0, 1, 0)); }, true},
      {"a turn by Rotate", [&] { t.Rotate(Vec3(0, 0, 10)); }, true},
      {"a look elsewhere", [&] { t.LookAt(Vec3(100, 0, 0)); }, true},
      {"another parent, local pose kept", [&] { t.SetParent(&other->transform(), false); }, true},
      {"back to the first parent, world pose kept", [&] { t.SetParent(&parent->transform()); }, true},
  };
  for (const Case& c : cases) {
    const uint64_t before = t.version();
    c.write();
    // Only a difference is asked for, not a step of one, so a single call may raise the version by
    // more.
    EXPECT_EQ(t.version() != before, c.counts) << c.name;
  }
  const uint64_t parentBefore = parent->transform().version();
  t.SetLocalPosition(Vec3(9, 9, 9));
  EXPECT_EQ(parent->transform().version(), parentBefore) << "a child's move is its own";
}

TEST_F(TransformTest, MatricesAreTranslationTimesRotationTimesScaleDownTheTree) {
  Object* root = world().CreateObject("Root");
  Object* mid = world().CreateObject("Mid", root);
  Object* leaf = world().CreateObject("Leaf", mid);
  struct Pose {
    Vec3 position;
    Vec3 euler;
    Vec3 scale;
  };
  // Each row is root, middle, leaf. The last row mirrors the root with a scale of -1 and flattens
  // the leaf with a scale of 0, which leaves a matrix that has no inverse.
  const Pose poses[][3] = {
      {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}},
      {{{1, 2, 3}, {10, 20, 30}, {1, 1, 1}},
       {{-4, 0.5f, 2}, {0, 90, 0}, {2, 2, 2}},
       {{0, 1, 0}, {45, 0, 0}, {1, 1, 1}}},
      {{{100, -3, 7}, {0, 0, 180}, {1, -1, 1}},
       {{0, 0, 0}, {33, 44, 55}, {0.5f, 3, 1}},
       {{2, 2, 2}, {0, 0, 0}, {1, 1, 0}}},
  };
  // Read from right to left for a point: scale first, then rotation, then translation.
  auto expected = [](const Pose& p) {
    return glm::translate(Mat4(1.0f), p.position) * glm::mat4_cast(engine::math::FromEuler(p.euler)) *
           glm::scale(Mat4(1.0f), p.scale);
  };
  for (const auto& chain : poses) {
    // The objects still hold the poses of the row before, so a matrix kept from then and not
    // renewed would fail here.
    Object* objects[] = {root, mid, leaf};
    Mat4 world(1.0f);
    for (int i = 0; i < 3; ++i) {
      Transform& t = objects[i]->transform();
      t.SetLocalPosition(chain[i].position);
      t.SetLocalEulerAngles(chain[i].euler);
      t.SetLocalScale(chain[i].scale);
      // The parent's product stands on the left. After the leaf it is root times middle times
      // leaf.
      world = world * expected(chain[i]);
      const Mat4 got = t.localToWorld();
      // Compared exactly, without a tolerance: even a product grouped in another way may differ in
      // the last bits and fail.
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
          EXPECT_EQ(got[c][r], world[c][r]) << objects[i]->name() << " [" << c << "][" << r << "]";
    }
    // glm stores columns, so column 3 of the product is the leaf's place in the world.
    EXPECT_EQ(leaf->transform().position(), Vec3(world[3]));
  }
}

}  // namespace
