// The box-capsule contact algorithm against Bullet's general convex algorithm: the same single
// point, normal and gap for every pose it answers itself, and manifolds that come out the same over
// a run of poses, either way round and with the box a child of a compound.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/physics_internal.h"

namespace {

using engine::physics_detail::BoxCapsuleAlgorithm;
using engine::physics_detail::Dispatcher;

// A load bed's floor board and a log, with the margins the game gives them.
struct Shapes {
  btBoxShape box{btVector3(1.0f, 0.06f, 2.0f)};
  btCapsuleShapeZ capsule{0.14f, 1.92f};
  Shapes() { box.setMargin(0.04f); }
};

btTransform Pose(float x, float y, float z, float yaw = 0, float pitch = 0, float roll = 0) {
  btQuaternion q;
  q.setEulerZYX(roll, yaw, pitch);
  return btTransform(q, btVector3(x, y, z));
}

// One answer of an algorithm: the deepest point its manifold holds for the pair.
struct Answer {
  bool any = false;
  btVector3 normalOnB, pointOnB;
  float distance = 0;
};

struct Pose2 {
  const char* name;
  btTransform box, capsule;
};

// What Bullet's own convex algorithm puts into a fresh manifold for the pair, a first and b second.
Answer General(btCollisionDispatcher& dispatcher, const btCollisionObjectWrapper& a,
               const btCollisionObjectWrapper& b) {
  btCollisionAlgorithmConstructionInfo ci(&dispatcher, 1);
  ci.m_manifold = nullptr;
  btDefaultCollisionConfiguration& config =
      *static_cast<btDefaultCollisionConfiguration*>(dispatcher.getCollisionConfiguration());
  btCollisionAlgorithm* algo =
      config.getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE)
          ->CreateCollisionAlgorithm(ci, &a, &b);
  btManifoldResult result(&a, &b);
  btDispatcherInfo info;
  algo->processCollision(&a, &b, info, &result);
  btManifoldArray manifolds;
  algo->getAllContactManifolds(manifolds);
  Answer out;
  if (manifolds.size() == 1 && manifolds[0]->getNumContacts() == 1) {
    const btManifoldPoint& p = manifolds[0]->getContactPoint(0);
    out = {true, p.m_normalWorldOnB, p.m_positionWorldOnB, p.getDistance()};
  }
  algo->~btCollisionAlgorithm();
  dispatcher.freeCollisionAlgorithm(algo);
  return out;
}

class BoxCapsuleContact : public ::testing::Test {
 protected:
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher plain{&config};
  Shapes shapes;
  btCollisionObject boxObject, capsuleObject;

  void SetUp() override {
    boxObject.setCollisionShape(&shapes.box);
    capsuleObject.setCollisionShape(&shapes.capsule);
  }
};

// The capsule's pose in the box's frame, and whether the closed form should answer it itself.
struct Case {
  const char* name;
  btTransform capsuleInBox;
  bool ownAnswer;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // One end of a tilted log above the floor: apart, touching, sunk into the margins.
      {"end over the face, apart", Pose(0.3f, 0.40f, 0.4f, 0.3f, 0.2f), true},
      {"end over the face, touching", Pose(0.3f, 0.3909f, 0.4f, 0.3f, 0.2f), true},
      {"end over the face, sunk", Pose(0.3f, 0.375f, 0.4f, 0.3f, 0.2f), true},
      {"end over the face, barely tilted", Pose(-0.2f, 0.205f, -0.5f, 1.0f, 3e-4f), true},
      // A log levered over the tailgate's edge, crossing it.
      {"across the end edge", Pose(0.2f, 0.13f, 2.2f, 0.0f, 0.35f), true},
      {"across the end edge, sunk", Pose(0.2f, 0.115f, 2.2f, 0.0f, 0.35f), true},
      {"across the side edge at a slant", Pose(1.15f, 0.22f, 0.3f, 0.6f, 0.1f, 0.5f), true},
      // Ends against a corner and against a side face.
      {"end at the corner", Pose(1.6f, 0.55f, 2.6f, 0.78f, -0.5f), true},
      {"end against the side", Pose(1.97f, -0.1f, 0.2f, 1.5708f, 0.3f), true},
      {"end against the side, sunk", Pose(1.93f, -0.1f, 0.2f, 1.5708f, 0.3f), true},
      {"under the floor, tilted", Pose(0.1f, -0.25f, 0.3f, -0.4f, 0.05f), true},
      // Flat on the floor and along an edge the stretch of closest points has no single answer,
      // and a core sunk into the box is a depth search: both stay with the general algorithm.
      {"flat on the face", Pose(0.3f, 0.205f, 0.4f, 0.3f), false},
      {"flat on the face, sunk", Pose(0.3f, 0.19f, 0.4f, 0.3f), false},
      {"along the side edge", Pose(1.15f, 0.15f, 0.5f), false},
      {"through the box", Pose(0.0f, 0.0f, 0.0f, 0.5f), false},
  };
  return cases;
}

void ExpectSame(const Answer& mine, const Answer& general, const std::string& what) {
  ASSERT_TRUE(general.any) << what << ": the pose should be a contact";
  EXPECT_NEAR(mine.distance, general.distance, 2e-5f) << what;
  EXPECT_LT((mine.normalOnB - general.normalOnB).length(), 1e-4f) << what;
  EXPECT_LT((mine.pointOnB - general.pointOnB).length(), 1e-4f) << what;
}

TEST_F(BoxCapsuleContact, TheClosedFormGivesTheGeneralAlgorithmsPointNormalAndGap) {
  const btTransform boxPoses[] = {Pose(0, 0, 0), Pose(3.5f, -1.2f, 40.0f, 2.4f, 0.2f, -0.15f)};
  for (const btTransform& boxPose : boxPoses) {
    for (const Case& c : Cases()) {
      const btTransform capsulePose = boxPose * c.capsuleInBox;
      boxObject.setWorldTransform(boxPose);
      capsuleObject.setWorldTransform(capsulePose);
      btCollisionObjectWrapper box(nullptr, &shapes.box, &boxObject, boxPose, -1, -1);
      btCollisionObjectWrapper capsule(nullptr, &shapes.capsule, &capsuleObject, capsulePose, -1, -1);
      for (const bool boxFirst : {true, false}) {
        const btCollisionObjectWrapper* a = boxFirst ? &box : &capsule;
        const btCollisionObjectWrapper* b = boxFirst ? &capsule : &box;
        const std::string what = std::string(c.name) + (boxFirst ? ", box first" : ", capsule first");
        Answer mine;
        mine.any = BoxCapsuleAlgorithm::Closest(a, b, mine.normalOnB, mine.pointOnB, mine.distance);
        EXPECT_EQ(mine.any, c.ownAnswer) << what;
        if (mine.any) ExpectSame(mine, General(plain, *a, *b), what);
      }
    }
  }
}

// A log rolling, sliding and rocking over a bed of three boards (floor and sides, one compound) for
// a few hundred steps: the manifold the dispatcher keeps holds the same points as with Bullet's
// own algorithm, step by step, with the compound first and second, and for the bare board.
TEST_F(BoxCapsuleContact, ManifoldsStepByStepMatchTheGeneralAlgorithms) {
  btBoxShape side(btVector3(0.05f, 0.3f, 2.0f));
  side.setMargin(0.04f);
  btCompoundShape bed;
  bed.addChildShape(btTransform::getIdentity(), &shapes.box);
  bed.addChildShape(Pose(1.05f, 0.25f, 0), &side);
  bed.addChildShape(Pose(-1.05f, 0.25f, 0), &side);
  btDefaultCollisionConfiguration ourConfig;
  Dispatcher ours(&ourConfig);

  struct Run {
    const char* name;
    btCollisionShape* boxShape;
    bool boxFirst;
  };
  for (const Run& run : {Run{"bed first", &bed, true}, Run{"bed second", &bed, false},
                         Run{"board first", &shapes.box, true}, Run{"board second", &shapes.box, false}}) {
    btCollisionObject boxA, capA;
    boxA.setCollisionShape(run.boxShape);
    capA.setCollisionShape(&shapes.capsule);
    btCollisionAlgorithm* algos[2] = {nullptr, nullptr};
    btCollisionDispatcher* dispatchers[2] = {&plain, &ours};
    int closedForm = 0;
    const int steps = 400;
    for (int i = 0; i < steps; ++i) {
      const float t = static_cast<float>(i) / steps;
      const btTransform boxPose = Pose(0.2f, 1.0f, -3.0f, 0.1f + 0.2f * t, 0.05f * std::sin(9 * t), 0.04f);
      // Rolling across the floor towards a side, sliding aft, one end rising and falling.
      const float x = -0.6f + 1.35f * t;
      const btTransform capsuleInBox = Pose(x, 0.2f + 0.004f * std::sin(31 * t), 0.3f - 0.5f * t,
                                            0.02f * std::sin(5 * t), 0.004f * std::sin(23 * t)) *
                                       btTransform(btQuaternion(btVector3(0, 0, 1), x / 0.14f));
      const btTransform capsulePose = boxPose * capsuleInBox;
      boxA.setWorldTransform(boxPose);
      capA.setWorldTransform(capsulePose);
      btCollisionObjectWrapper box(nullptr, run.boxShape, &boxA, boxPose, -1, -1);
      btCollisionObjectWrapper capsule(nullptr, &shapes.capsule, &capA, capsulePose, -1, -1);
      const btCollisionObjectWrapper* a = run.boxFirst ? &box : &capsule;
      const btCollisionObjectWrapper* b = run.boxFirst ? &capsule : &box;
      btCollisionObjectWrapper floor(nullptr, &shapes.box, &boxA, boxPose, -1, 0);
      btVector3 n, p;
      float d;
      if (BoxCapsuleAlgorithm::Closest(&floor, &capsule, n, p, d)) ++closedForm;

      btManifoldArray manifolds[2];
      for (int k = 0; k < 2; ++k) {
        if (!algos[k]) algos[k] = dispatchers[k]->findAlgorithm(a, b, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        btManifoldResult result(a, b);
        btDispatcherInfo info;
        algos[k]->processCollision(a, b, info, &result);
        algos[k]->getAllContactManifolds(manifolds[k]);
      }
      ASSERT_EQ(manifolds[0].size(), manifolds[1].size()) << run.name << " step " << i;
      for (int m = 0; m < manifolds[0].size(); ++m) {
        const btPersistentManifold& g = *manifolds[0][m];
        const btPersistentManifold& o = *manifolds[1][m];
        ASSERT_EQ(g.getNumContacts(), o.getNumContacts()) << run.name << " step " << i;
        for (int c = 0; c < g.getNumContacts(); ++c) {
          const btManifoldPoint& gp = g.getContactPoint(c);
          const btManifoldPoint& op = o.getContactPoint(c);
          EXPECT_LT((gp.m_positionWorldOnB - op.m_positionWorldOnB).length(), 1e-4f) << run.name << " step " << i;
          EXPECT_LT((gp.m_normalWorldOnB - op.m_normalWorldOnB).length(), 1e-4f) << run.name << " step " << i;
          EXPECT_NEAR(gp.getDistance(), op.getDistance(), 2e-5f) << run.name << " step " << i;
          EXPECT_EQ(gp.getLifeTime(), op.getLifeTime()) << run.name << " step " << i;
        }
      }
    }
    EXPECT_GT(closedForm, steps / 2) << run.name << ": the run should mostly be the closed form's to answer";
    for (int k = 0; k < 2; ++k) {
      algos[k]->~btCollisionAlgorithm();
      dispatchers[k]->freeCollisionAlgorithm(algos[k]);
    }
  }
}

}  // namespace
