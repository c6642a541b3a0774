// Contacts of a box against a capsule: the truck bed's boards against logs and pipes, every step of
// a loaded run. Bullet answers the pair with its general convex algorithm, an iterative search
// between the box shrunk by its margin and the capsule's inner segment. The closest points of a
// segment and a box have a closed form, so here they are found directly and handed to the manifold
// exactly as that search hands them: one point per call, the normal from the second shape towards
// the first, the gap less both margins, the point on the second shape's rounded surface, the same
// thresholds and the same refresh. The load then rests, slides and rolls as it did.
//
// Where that search has no single answer the choice it makes is its own: a segment lying parallel
// to a face or an edge (a log flat on the bed) touches along a stretch, and which point of the
// stretch comes out depends on the search's path. Those poses, and cores that meet (a piece sunk
// deeper than its margins), go to the general algorithm itself, so they come out as they always did.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/physics/physics_internal.h"

namespace engine::physics_detail {

namespace {

// Cores nearer than this are the general algorithm's to answer: it searches for a depth there.
constexpr float kCoreContact = 0.01f;
// How far along the segment the flatness of the gap is looked at, and the least rise of the gap
// per metre along it at which the general search still settles on the one closest point: it does
// from about 1e-5 (a log 2 m long with one end 0.02 mm lower); twice that keeps clear of the edge.
constexpr float kFlatProbe = 0.01f;
constexpr float kLeastSlope = 2e-5f;

}  // namespace

SegmentBoxClosest ClosestOfSegmentAndBox(const btVector3& a, const btVector3& b, const btVector3& h) {
  // Along the segment the squared distance is a convex quadratic between the points where the
  // segment crosses a face plane (on each such piece every axis is either inside its slab or
  // outside it on one side), so the least of the pieces' minima is exact without iterating.
  const btVector3 d = b - a;
  float cuts[8];
  int n = 0;
  cuts[n++] = 0;
  cuts[n++] = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) continue;
    for (float side : {-1.0f, 1.0f}) {
      const float t = (side * h[i] - a[i]) / d[i];
      if (t > 0 && t < 1) cuts[n++] = t;
    }
  }
  for (int i = 1; i < n; ++i)  // at most eight: insertion keeps it plain
    for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
  SegmentBoxClosest best{0, PointBoxDistance2(a, h)};
  if (const float e = PointBoxDistance2(b, h); e < best.distance2) best = {1, e};
  for (int k = 0; k + 1 < n; ++k) {
    const float t0 = cuts[k], t1 = cuts[k + 1];
    if (t1 <= t0) continue;
    const btVector3 mid = a + d * (0.5f * (t0 + t1));
    float dd = 0, cd = 0;
    bool outside = false;
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(mid[i]) <= h[i]) continue;
      outside = true;
      const float c = a[i] - (mid[i] > 0 ? h[i] : -h[i]);
      dd += d[i] * d[i];
      cd += c * d[i];
    }
    if (!outside) return {0.5f * (t0 + t1), 0};  // this piece runs inside the box
    // Parallel to every face it is outside of, the distance along the piece does not change.
    const float t = dd > 0 ? std::clamp(-cd / dd, t0, t1) : t0;
    const float e = PointBoxDistance2(a + d * t, h);
    if (e < best.distance2) best = {t, e};
  }
  return best;
}

BoxCapsuleAlgorithm::BoxCapsuleAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                         const btConvexConvexAlgorithm::CreateFunc& general)
    : btConvexConvexAlgorithm(ci.m_manifold, ci, a, b, general.m_pdSolver, general.m_numPerturbationIterations,
                              general.m_minimumPointsPerturbationThreshold),
      ownManifold_(ci.m_manifold == nullptr),
      perturbs_(general.m_numPerturbationIterations > 0) {}

bool BoxCapsuleAlgorithm::Closest(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                  btVector3& normalOnB, btVector3& pointOnB, float& distance) {
  const bool aIsBox = a->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
  const auto* box = static_cast<const btBoxShape*>((aIsBox ? a : b)->getCollisionShape());
  const auto* capsule = static_cast<const btCapsuleShape*>((aIsBox ? b : a)->getCollisionShape());
  const btTransform& boxPose = (aIsBox ? a : b)->getWorldTransform();
  const btTransform& capsulePose = (aIsBox ? b : a)->getWorldTransform();

  // The cores the general search works on: the box less its margin, the capsule's segment.
  const btVector3 h = box->getHalfExtentsWithoutMargin();
  btVector3 axis(0, 0, 0);
  axis[capsule->getUpAxis()] = capsule->getHalfHeight();
  const btVector3 p0 = boxPose.invXform(capsulePose * axis);
  const btVector3 p1 = boxPose.invXform(capsulePose * -axis);
  const SegmentBoxClosest c = ClosestOfSegmentAndBox(p0, p1, h);
  const float core = std::sqrt(c.distance2);
  if (!(core >= kCoreContact)) return false;

  // A gap that barely changes along the segment leaves the closest point to the search's path.
  const btVector3 d = p1 - p0;
  const float length = d.length();
  if (length > 0) {
    const float step = kFlatProbe / length;
    for (const float side : {-1.0f, 1.0f}) {
      const float t = std::clamp(c.t + side * step, 0.0f, 1.0f);
      const float along = std::fabs(t - c.t) * length;
      if (along <= 0) continue;
      const float rise = std::sqrt(PointBoxDistance2(p0 + d * t, h)) - core;
      if (rise < kLeastSlope * along) return false;
    }
  }

  const btVector3 onSegment = p0 + d * c.t;
  const btVector3 onBox(std::clamp(onSegment.x(), -h.x(), h.x()), std::clamp(onSegment.y(), -h.y(), h.y()),
                        std::clamp(onSegment.z(), -h.z(), h.z()));
  // From the second shape's core towards the first's, as the search's separating axis points.
  const btVector3 towardsA = aIsBox ? onBox - onSegment : onSegment - onBox;
  normalOnB = boxPose.getBasis() * (towardsA / core);
  const float marginB = aIsBox ? capsule->getMarginNonVirtual() : box->getMarginNonVirtual();
  pointOnB = boxPose * (aIsBox ? onSegment : onBox) + normalOnB * marginB;
  distance = core - box->getMarginNonVirtual() - capsule->getMarginNonVirtual();
  return true;
}

void BoxCapsuleAlgorithm::processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                           const btDispatcherInfo& info, btManifoldResult* result) {
  auto* manifold = const_cast<btPersistentManifold*>(getManifold());
  btVector3 normalOnB, pointOnB;
  float distance = 0;
  // The first call makes the manifold, as the general algorithm makes it.
  if (!manifold || perturbs_ || !Closest(a, b, normalOnB, pointOnB, distance)) {
    btConvexConvexAlgorithm::processCollision(a, b, info, result);
    return;
  }
  result->setPersistentManifold(manifold);
  // The general search keeps an answer within both margins and the breaking distance of the pair.
  const float reach = static_cast<const btConvexShape*>(a->getCollisionShape())->getMarginNonVirtual() +
                      static_cast<const btConvexShape*>(b->getCollisionShape())->getMarginNonVirtual() +
                      manifold->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
  if (distance < 0 || distance * distance < reach * reach) result->addContactPoint(normalOnB, pointOnB, distance);
  if (ownManifold_) result->refreshContactPoints();
}

btCollisionAlgorithm* BoxCapsuleAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
  void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BoxCapsuleAlgorithm));
  return new (memory) BoxCapsuleAlgorithm(ci, a, b, *general);
}

}  // namespace engine::physics_detail
