// Ray and sphere casts, and the static Physics front the game and the vehicle package call.
#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

namespace {

// What a query lets through: layers, triggers, and the caster's own body.
struct QueryFilter {
  // Bit n admits layer n. Object tests it against all the layers a proxy carries, Collider against
  // the one layer of the collider that was hit.
  int layerMask;
  bool hitTriggers;
  // Null skips no body. A set value takes out every proxy that belongs to that body, not just a
  // single collider.
  const BodyState* ignore;

  // Coarse test, run through needsCollision before any shape is looked at. One matching layer is
  // enough: a compound with colliders on layers 3 and 8 passes a mask of 1 << 8, although the ray
  // may then strike the child on layer 3. Collider settles that case per hit.
  bool Object(const btCollisionObject* o) const {
    auto* p = static_cast<const Proxy*>(o->getUserPointer());
    // Collision objects that carry no Proxy are dropped here, which is why Collider can use the
    // same pointer without checking it.
    if (!p) return false;
    if (ignore && p->body == ignore) return false;
    if (p->trigger && !hitTriggers) return false;
    return (p->layers & layerMask) != 0;
  }
  // Compounds carry colliders of several layers; the hit child decides.
  ColliderState* Collider(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) const {
    auto* p = static_cast<const Proxy*>(o->getUserPointer());
    // For a compound, Bullet puts the child's index into m_triangleIndex. For a mesh the same
    // field is a triangle number, which says nothing about the collider, so everything but a
    // compound asks with -1.
    ColliderState* s = p->ColliderAt(info && p->compound ? info->m_triangleIndex : -1);
    if (!s || !s->live) return nullptr;
    // The range test has to come before the shift, as shifting an int by a negative amount or by
    // 32 and more is undefined.
    if (s->layer < 0 || s->layer > 31 || !((layerMask >> s->layer) & 1)) return nullptr;
    // Asked of the collider itself, so one that has become a trigger is left out even if its
    // proxy's flag is not set.
    if (s->collider->isTrigger() && !hitTriggers) return nullptr;
    return s;
  }
};

// Bullet's default ray test against convex shapes stops short of large boxes by centimetres (a
// wheel on a wide floor would sink or float); the GJK cast finds the face itself.
constexpr unsigned kExactConvexRays = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

// Shared by all queries, so callers get a unit normal whatever Bullet delivered. A normal too
// short to normalize becomes straight up instead of dividing by zero, and a collider without a
// live body leaves rigidbody null.
void FillHit(RaycastHit& hit, ColliderState& s, const btVector3& point, const btVector3& normal, float distance) {
  hit.point = FromBt(point);
  hit.normal = FromBt(normal.fuzzyZero() ? btVector3(0, 1, 0) : normal.normalized());
  hit.distance = distance;
  hit.collider = s.collider;
  hit.rigidbody = s.body && s.body->live ? s.body->rb : nullptr;
}

// A Bullet result callback that lets through only what the query's filter does.
template <class Callback> struct Filtered : Callback {
  QueryFilter filter;
  explicit Filtered(QueryFilter f) : filter(f) {}
  // Replaces Bullet's own group and mask test without calling it, so the collision filters of the
  // bodies have no say in a query.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
};

// Bullet hands hit normals in the hit object's space unless it says otherwise.
btVector3 WorldNormal(const btCollisionObject* o, const btVector3& normal, bool inWorldSpace) {
  // Only the rotation is applied: a normal is a direction, and the object's position must not
  // shift it.
  return inWorldSpace ? normal : o->getWorldTransform().getBasis() * normal;
}

// Keeps the nearest accepted hit by shrinking m_closestHitFraction, which Bullet uses to cut the
// rest of the search short. A refused hit returns the fraction unchanged, so what lies behind it
// is still found: with a filtered child at 0.3 and a wall at 0.6, returning 0.3 would lose the
// wall.
struct ClosestRay : Filtered<btCollisionWorld::RayResultCallback> {
  ColliderState* best = nullptr;
  btVector3 normal{0, 1, 0};
  explicit ClosestRay(QueryFilter f) : Filtered(f) { m_flags |= kExactConvexRays; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    ColliderState* s = filter.Collider(r.m_collisionObject, r.m_localShapeInfo);
    if (!s || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    best = s;
    normal = WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace);
    return r.m_hitFraction;
  }
};

// Collects hits along the whole ray. m_closestHitFraction is never lowered, since handing back a
// hit's own fraction would make Bullet skip everything beyond it.
struct AllRays : Filtered<btCollisionWorld::RayResultCallback> {
  struct Hit {
    ColliderState* s;
    float fraction;
    btVector3 normal;
  };
  std::vector<Hit> hits;
  explicit AllRays(QueryFilter f) : Filtered(f) { m_flags |= kExactConvexRays; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    ColliderState* s = filter.Collider(r.m_collisionObject, r.m_localShapeInfo);
    if (!s) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    const btVector3 n = WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace);
    // A mesh reports each triangle it crosses; one hit per collider is what callers count.
    for (Hit& h : hits)
      if (h.s == s) {
        // Triangles come in no promised order, so the nearest one wins along with its normal: 0.7
        // followed by 0.4 leaves 0.4, and a later 0.9 changes nothing.
        if (r.m_hitFraction < h.fraction) h = {s, r.m_hitFraction, n};
        return m_closestHitFraction;
      }
    hits.push_back({s, r.m_hitFraction, n});
    return m_closestHitFraction;
  }
};

// Narrows the search the way ClosestRay does, but also keeps the contact point, because a sphere
// touches beside the line its centre travels and the fraction alone cannot give that place.
struct ClosestSweep : Filtered<btCollisionWorld::ConvexResultCallback> {
  ColliderState* best = nullptr;
  btVector3 point{0, 0, 0}, normal{0, 1, 0};
  explicit ClosestSweep(QueryFilter f) : Filtered(f) {}
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    ColliderState* s = filter.Collider(r.m_hitCollisionObject, r.m_localShapeInfo);
    if (!s || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    best = s;
    // Despite the field's name Bullet gives this point in world space, so unlike the normal it
    // needs no conversion.
    point = r.m_hitPointLocal;
    normal = WorldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorldSpace);
    return r.m_hitFraction;
  }
};

// Returns false for a cast that cannot be made: a direction of nearly no length, a distance of
// zero or less, or an origin that is not finite. The direction need not be normalized: (0, 0, -5)
// with a distance of 10 gives dir (0, 0, -1) and length 10. On false, dir and length are not to be
// used.
bool PrepareRay(const Vec3& origin, const Vec3& direction, float maxDistance, Vec3& dir, float& length) {
  const float n = glm::length(direction);
  // The comparisons are negated so that NaN fails them too. An infinite maxDistance passes here
  // and is capped below.
  if (!(n > 1e-12f) || !std::isfinite(n) || !(maxDistance > 0)) return false;
  dir = direction / n;
  // Bullet works in single precision; a ray to "infinity" becomes one that ends well past any level.
  length = std::isfinite(maxDistance) ? std::min(maxDistance, 1e6f) : 1e6f;
  return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z);
}

}  // namespace

// The body's object takes precedence, so a hit on a collider placed on a child object answers with
// the object that holds the Rigidbody.
Object* RaycastHit::object() const {
  if (rigidbody) return &rigidbody->object();
  return collider ? &collider->object() : nullptr;
}

// The hit is written only when true is returned; on a miss it keeps whatever the caller had in it.
bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask, RaycastHit& hit,
                           QueryTriggerInteraction triggers, const Rigidbody* ignore) const {
  Vec3 dir;
  float length;
  if (!PrepareRay(origin, direction, maxDistance, dir, length)) return false;
  // Applies rebuilds that are already flagged, so the search does not run on outdated shapes.
  // Unlike Sync it compares no transforms, so it does not look for objects that code moved since
  // the last Sync.
  impl_->SyncStructure();
  const bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal
                               ? impl_->settings.queriesHitTriggers
                               : triggers == QueryTriggerInteraction::Collide;
  ClosestRay cb({layerMask, hitTriggers, ignore ? ignore->state() : nullptr});
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  impl_->dynamics.rayTest(from, to, cb);
  if (!cb.best) return false;
  const float fraction = cb.m_closestHitFraction;
  // The fraction is a share of the capped length: 0.2 of a 50 unit ray is a distance of 10.
  FillHit(hit, *cb.best, from.lerp(to, fraction), cb.normal, fraction * length);
  return true;
}

// Clears the list before anything can fail, so a ray that cannot be cast leaves it empty and
// returns 0.
int PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                             std::vector<RaycastHit>& hits, QueryTriggerInteraction triggers) const {
  hits.clear();
  Vec3 dir;
  float length;
  if (!PrepareRay(origin, direction, maxDistance, dir, length)) return 0;
  impl_->SyncStructure();
  const bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal
                               ? impl_->settings.queriesHitTriggers
                               : triggers == QueryTriggerInteraction::Collide;
  AllRays cb({layerMask, hitTriggers, nullptr});
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  impl_->dynamics.rayTest(from, to, cb);
  // Nearest first. Equal fractions fall back to the collider's id, so the result does not depend
  // on the order in which Bullet visited the objects.
  std::sort(cb.hits.begin(), cb.hits.end(), [](const AllRays::Hit& a, const AllRays::Hit& b) {
    return a.fraction != b.fraction ? a.fraction < b.fraction : a.s->id < b.s->id;
  });
  for (const AllRays::Hit& h : cb.hits) {
    RaycastHit r;
    FillHit(r, *h.s, from.lerp(to, h.fraction), h.normal, h.fraction * length);
    hits.push_back(r);
  }
  return static_cast<int>(hits.size());
}

// The distance reported is how far the centre travels, not how far away the contact point is: a
// sphere of radius 0.5 sent 20 units at a wall 10 away stops at a fraction of about 0.475, so
// about 9.5.
bool PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, int layerMask,
                              RaycastHit& hit, QueryTriggerInteraction triggers, const Rigidbody* ignore) const {
  Vec3 dir;
  float length;
  if (!(radius > 0) || !PrepareRay(origin, direction, maxDistance, dir, length)) return false;
  impl_->SyncStructure();
  const bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal
                               ? impl_->settings.queriesHitTriggers
                               : triggers == QueryTriggerInteraction::Collide;
  ClosestSweep cb({layerMask, hitTriggers, ignore ? ignore->state() : nullptr});
  btSphereShape sphere(radius);
  btTransform from = btTransform::getIdentity(), to = btTransform::getIdentity();
  from.setOrigin(ToBt(origin));
  to.setOrigin(ToBt(origin + dir * length));
  impl_->dynamics.convexSweepTest(&sphere, from, to, cb);
  if (!cb.best) return false;
  FillHit(hit, *cb.best, cb.point, cb.normal, cb.m_closestHitFraction * length);
  return true;
}

// ---- Physics ------------------------------------------------------------------------------------

int Physics::DefaultRaycastLayers() {
  // If the name belongs to layer 2, bit 2 is cleared and the other 31 stay set. Without such a
  // layer nothing is left out.
  const int ignore = Layers::NameToLayer("Ignore Raycast");
  return ignore >= 0 && ignore < 32 ? ~(1 << ignore) : LayerMask::kEverything;
}

// Without a current world this reports a miss, as do the other casts below.
bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask, RaycastHit& hit,
                      QueryTriggerInteraction triggers) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w && w->Raycast(origin, direction, maxDistance, layerMask, hit, triggers, nullptr);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance) {
  return Raycast(origin, direction, maxDistance, DefaultRaycastLayers(), hit);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance) {
  RaycastHit hit;
  return Raycast(origin, direction, maxDistance, DefaultRaycastLayers(), hit);
}

// A null ignore makes this the same as the plain Raycast with a mask.
bool Physics::RaycastIgnoring(const Rigidbody* ignore, const Vec3& origin, const Vec3& direction, float maxDistance,
                              int layerMask, RaycastHit& hit, QueryTriggerInteraction triggers) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w && w->Raycast(origin, direction, maxDistance, layerMask, hit, triggers, ignore);
}

int Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                        std::vector<RaycastHit>& hits, QueryTriggerInteraction triggers) {
  PhysicsWorld* w = PhysicsWorld::Current();
  if (!w) {
    // Keeps the promise of the world's version: hits from an earlier call never survive.
    hits.clear();
    return 0;
  }
  return w->RaycastAll(origin, direction, maxDistance, layerMask, hits, triggers);
}

bool Physics::SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, int layerMask,
                         RaycastHit& hit, QueryTriggerInteraction triggers, const Rigidbody* ignore) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w && w->SphereCast(origin, radius, direction, maxDistance, layerMask, hit, triggers, ignore);
}

Vec3 Physics::gravity() {
  PhysicsWorld* w = PhysicsWorld::Current();
  // With no world this is the built-in default, not the value physics.json may set.
  return w ? w->gravity() : PhysicsSettings{}.gravity;
}

void Physics::SetGravity(const Vec3& g) {
  // Without a world the value is dropped, not kept for a later one.
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->SetGravity(g);
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  PhysicsWorld* w = PhysicsWorld::Current();
  // No world counts as not ignored.
  return w && !w->LayersCollide(layerA, layerB);
}

}  // namespace engine
