// Trigger pairs of a box against a box, a sphere or a capsule, answered by closed forms. A trigger
// only asks whether a piece is inside, never how deep or along which normal, and cargo lying in a
// counting volume is asked every step; the general convex algorithm spends an iterative support-point
// search on that answer, and one more for the overlap. Here one exact test gives it.
//
// What counts as inside is what the general algorithms gave, so that no volume's count moves:
// boxes against boxes only when they overlap; spheres and capsules when their surfaces are within
// the contact distance Bullet keeps for the pair (the event code then applies the contact offset).
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/physics/physics_internal.h"

namespace engine::physics_detail {

namespace {

// How deep an overlap is reported: the event code reads only that there is one.
constexpr float kOverlapDepth = 0.01f;

// Whether two boxes overlap: no separating axis among the two boxes' face normals and the nine
// products of their edges.
bool BoxesOverlap(const btTransform& ta, const btVector3& ha, const btTransform& tb, const btVector3& hb) {
  const btMatrix3x3& ra = ta.getBasis();
  const btMatrix3x3 r = ra.transposeTimes(tb.getBasis());      // b's axes in a's frame, as columns
  const btVector3 t = (tb.getOrigin() - ta.getOrigin()) * ra;  // in a's frame
  // Parallel edges make a cross product vanish; the small allowance keeps that case from
  // separating boxes that touch.
  float ar[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ar[i][j] = std::fabs(r[i][j]) + 1e-6f;
  for (int i = 0; i < 3; ++i) {
    const float rb = hb[0] * ar[i][0] + hb[1] * ar[i][1] + hb[2] * ar[i][2];
    if (std::fabs(t[i]) > ha[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra2 = ha[0] * ar[0][j] + ha[1] * ar[1][j] + ha[2] * ar[2][j];
    if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra2 + hb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float raE = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
      const float rbE = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
      if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > raE + rbE) return false;
    }
  }
  return true;
}

bool IsBox(const btCollisionShape* s) { return s->getShapeType() == BOX_SHAPE_PROXYTYPE; }

}  // namespace

bool TriggerOverlapAlgorithm::Handles(const btCollisionShape* a, const btCollisionShape* b) {
  const auto other = [](const btCollisionShape* s) {
    const int t = s->getShapeType();
    return t == BOX_SHAPE_PROXYTYPE || t == SPHERE_SHAPE_PROXYTYPE || t == CAPSULE_SHAPE_PROXYTYPE;
  };
  return (IsBox(a) && other(b)) || (IsBox(b) && other(a));
}

TriggerOverlapAlgorithm::TriggerOverlapAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
    : btActivatingCollisionAlgorithm(ci, a, b) {
  // A manifold of its own, even under a compound whose children share one: each step replaces
  // this pair's single point, which must not wipe a sibling's.
  manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
}

TriggerOverlapAlgorithm::~TriggerOverlapAlgorithm() {
  if (manifold_) m_dispatcher->releaseManifold(manifold_);
}

float TriggerOverlapAlgorithm::Separation(const btCollisionShape* box, const btTransform& boxPose,
                                          const btCollisionShape* other, const btTransform& otherPose) {
  const btVector3 h = static_cast<const btBoxShape*>(box)->getHalfExtentsWithMargin();
  switch (other->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      return BoxesOverlap(boxPose, h, otherPose, static_cast<const btBoxShape*>(other)->getHalfExtentsWithMargin())
                 ? -kOverlapDepth
                 : BT_LARGE_FLOAT;
    case SPHERE_SHAPE_PROXYTYPE: {
      const float r = static_cast<const btSphereShape*>(other)->getRadius();
      const btVector3 c = boxPose.invXform(otherPose.getOrigin());
      return std::sqrt(PointBoxDistance2(c, h)) - r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* capsule = static_cast<const btCapsuleShape*>(other);
      btVector3 axis(0, 0, 0);
      axis[capsule->getUpAxis()] = capsule->getHalfHeight();
      const btVector3 a = boxPose.invXform(otherPose * axis);
      const btVector3 b = boxPose.invXform(otherPose * -axis);
      return std::sqrt(ClosestOfSegmentAndBox(a, b, h).distance2) - capsule->getRadius();
    }
    default: return BT_LARGE_FLOAT;
  }
}

void TriggerOverlapAlgorithm::processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                               const btDispatcherInfo&, btManifoldResult* result) {
  manifold_->clearManifold();
  const bool aIsBox = IsBox(a->getCollisionShape());
  const btCollisionObjectWrapper* box = aIsBox ? a : b;
  const btCollisionObjectWrapper* other = aIsBox ? b : a;
  float separation = Separation(box->getCollisionShape(), box->getWorldTransform(), other->getCollisionShape(),
                                other->getWorldTransform());
  if (separation < 0) separation = -kOverlapDepth;
  if (separation >= manifold_->getContactBreakingThreshold()) return;
  // One point on b's centre; the event code reads only its distance and which colliders it joins.
  result->setPersistentManifold(manifold_);
  result->addContactPoint(btVector3(0, 1, 0), b->getWorldTransform().getOrigin(), separation);
}

btScalar TriggerOverlapAlgorithm::calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                                        btManifoldResult*) {
  return 1;
}

void TriggerOverlapAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
  if (manifold_) manifolds.push_back(manifold_);
}

btCollisionAlgorithm* TriggerOverlapAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
  void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerOverlapAlgorithm));
  return new (memory) TriggerOverlapAlgorithm(ci, a, b);
}

}  // namespace engine::physics_detail
