// The physics world: owns Bullet, filters which pairs may meet, and runs one step: keep Bullet in
// step with the objects (physics_pose_sync.cpp, physics_bodies.cpp), step it, write the poses
// back and deliver trigger and collision events (physics_events.cpp).
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <LinearMath/btPoolAllocator.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/frame_order.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

namespace {

// How deep a trigger overlap is reported: any depth past the contact offset reads as inside.
constexpr float kTriggerOverlapDepth = 0.01f;

const ColliderState* StateOfWrapper(const btCollisionObjectWrapper* w) {
  if (auto* s = static_cast<const ColliderState*>(w->getCollisionShape()->getUserPointer())) return s;
  if (auto* p = static_cast<const Proxy*>(w->getCollisionObject()->getUserPointer())) return p->ColliderAt(-1);
  return nullptr;
}

// Surfaces meet with the average of both sides' friction and bounciness, per collider, so a
// compound truck can have grippy tyres and a slippery load bed.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
  const ColliderState* a = StateOfWrapper(w0);
  const ColliderState* b = StateOfWrapper(w1);
  if (a && b) {
    cp.m_combinedFriction = 0.5f * (a->material.friction + b->material.friction);
    cp.m_combinedRestitution = 0.5f * (a->material.bounciness + b->material.bounciness);
  }
  return true;
}

// Inside compound bodies the broad phase only sees the whole body; the layer matrix still has to
// hold per collider (wheel spheres on "Wheel", the cab on "Car").
bool ChildShapesMeet(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<const ColliderState*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderState*>(s1->getUserPointer());
  if (!a || !b) return true;
  return a->impl->LayersCollide(a->layer, b->layer);
}

}  // namespace

// ---- narrow phase for triggers ------------------------------------------------------------------

bool OverlapOnlyDepth::calcPenDepth(btVoronoiSimplexSolver&, const btConvexShape* a, const btConvexShape* b,
                                    const btTransform& transA, const btTransform& transB, btVector3& axis,
                                    btVector3& pointOnA, btVector3& pointOnB, btIDebugDraw*) {
  // Asked when the shapes' cores meet or the simplex gave out near contact. A core distance
  // settles it without the depth search; apart means no overlap worth a trigger event.
  btGjkEpaSolver2::sResults r;
  const btVector3 guess = transB.getOrigin() - transA.getOrigin();
  if (btGjkEpaSolver2::Distance(a, transA, b, transB, guess, r)) return false;
  // Overlapping: report a shallow contact at A's centre; triggers read only that there is one.
  // The caller drops any answer that comes without a separating axis.
  axis = btVector3(0, -1, 0);
  pointOnA = transA.getOrigin();
  pointOnB = pointOnA + axis * kTriggerOverlapDepth;
  return true;
}

Dispatcher::Dispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
  // Box against capsule: the load bed against logs and pipes. The algorithm shares the general
  // one's depth solver and settings, and lives in the same pool, which must have room for it.
  boxCapsule_.general = static_cast<const btConvexConvexAlgorithm::CreateFunc*>(
      config->getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE));
  if (config->getCollisionAlgorithmPool()->getElementSize() >= static_cast<int>(sizeof(BoxCapsuleAlgorithm))) {
    registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &boxCapsule_);
    registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &boxCapsule_);
  }
}

btCollisionAlgorithm* Dispatcher::findAlgorithm(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                                btPersistentManifold* manifold, ebtDispatcherQueryType type) {
  const auto trigger = [](const btCollisionObjectWrapper* w) {
    return (w->getCollisionObject()->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
  };
  const btCollisionShape* sa = a->getCollisionShape();
  const btCollisionShape* sb = b->getCollisionShape();
  if (type != BT_CONTACT_POINT_ALGORITHMS || !(trigger(a) || trigger(b)) || !sa->isConvex() || !sb->isConvex())
    return btCollisionDispatcher::findAlgorithm(a, b, manifold, type);
  btCollisionAlgorithmConstructionInfo ci;
  ci.m_dispatcher1 = this;
  ci.m_manifold = manifold;
  // A box against a box, sphere or capsule has a closed form; anything against a sphere otherwise
  // already has a cheap algorithm of its own.
  if (TriggerOverlapAlgorithm::Handles(sa, sb)) return triggerClosedForm_.CreateCollisionAlgorithm(ci, a, b);
  if (sa->getShapeType() != SPHERE_SHAPE_PROXYTYPE && sb->getShapeType() != SPHERE_SHAPE_PROXYTYPE)
    return triggerConvex_.CreateCollisionAlgorithm(ci, a, b);
  return btCollisionDispatcher::findAlgorithm(a, b, manifold, type);
}

// ---- broad phase --------------------------------------------------------------------------------

bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  auto* a = static_cast<const Proxy*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
  auto* b = static_cast<const Proxy*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
  if (!a || !b) return true;
  if (a->body && a->body == b->body) return false;
  if (!a->body && !b->body) return false;
  if (!a->trigger && !b->trigger) {
    const bool aDynamic = a->main && a->body->dynamic();
    const bool bDynamic = b->main && b->body->dynamic();
    if (!aDynamic && !bDynamic) return false;
  }
  return impl->LayerMasksCollide(a->layers, b->layers);
}

bool Impl::LayerMasksCollide(int la, int lb) const {
  for (unsigned bits = static_cast<unsigned>(la); bits; bits &= bits - 1) {
    const int layer = __builtin_ctz(bits);
    if (collideMask[layer] & lb) return true;
  }
  return false;
}

// ---- construction -------------------------------------------------------------------------------

Impl::Impl(World& w) : world(w) {
  filter.impl = this;
  dynamics.getPairCache()->setOverlapFilterCallback(&filter);
  // Static geometry only moves when code moves it; we update those boxes ourselves.
  dynamics.setForceUpdateAllAabbs(false);
  gContactAddedCallback = &ContactAdded;
  gCompoundChildShapePairCallback = &ChildShapesMeet;
  gCompoundCompoundChildShapePairCallback = &ChildShapesMeet;
  settings = PhysicsSettings::Load();
  ApplySettings();
}

Impl::~Impl() {
  gContactAddedCallback = nullptr;
  gCompoundChildShapePairCallback = nullptr;
  gCompoundCompoundChildShapePairCallback = nullptr;
  for (auto& b : bodies) {
    RemoveProxy(b->main);
    BodyState::Bind(*b->rb, nullptr);
  }
  for (auto& p : proxies) RemoveProxy(*p);
  for (auto& c : colliders) ColliderState::Bind(*c->collider, nullptr);
  for (auto& b : deadBodies) RemoveProxy(b->main);
  for (auto& p : deadProxies) RemoveProxy(*p);
}

void Impl::ApplySettings() {
  dynamics.setGravity(ToBt(settings.gravity));
  dynamics.getSolverInfo().m_numIterations = settings.solverIterations;
  gDeactivationTime = settings.sleepTime;
  for (int i = 0; i < 32; ++i) collideMask[i] = ~settings.ignoreLayers[i];
}

// ---- stepping -----------------------------------------------------------------------------------

void Impl::Step(float dt) {
  if (dt <= 0) return;
  FreeDead();
  Sync();
  FreeDead();
  PreStep(dt);
  manifoldsSleptThroughStep = ManifoldsAsPairsWereRead() && ManifoldsAsleep();
  dynamics.stepSimulation(dt, 0, dt);
  ++steps;
  PostStep();
  CollectPairs();
  DeliverEvents();
}

void Impl::PreStep(float dt) {
  dampingStep = dt;
  if (stepEntriesDirty) MakeStepEntries();
  const size_t count = stepEntries.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + 4 < count) Prefetch(stepEntries[i + 4].rigid);
    StepEntry& e = stepEntries[i];
    BodyState& b = *e.body;
    if (e.interpolate) {
      b.prevPos = b.currPos;
      b.prevRot = b.currRot;
    }
    if (e.kinematic) continue;
    btRigidBody* body = e.rigid;
    const bool active = body->isActive();
    if (active) {
      btVector3 w = body->getAngularVelocity();
      const float limit = b.maxAngularVelocity;
      if (limit > 0 && w.length2() > limit * limit) body->setAngularVelocity(w * (limit / w.length()));
      b.preLinear = body->getLinearVelocity();
      b.preAngular = body->getAngularVelocity();
      b.preOrigin = body->getWorldTransform().getOrigin();
      e.preMoving = true;
    } else if (e.preMoving) {
      // Asleep, it met nothing with any speed: the origin of a still body does not matter.
      b.preLinear = b.preAngular = btVector3(0, 0, 0);
      e.preMoving = false;
    }
    if (!e.triggerFollowers) continue;
    // A trigger riding a sleeping body sleeps with it, so a parked truck costs nothing.
    const int state = active ? ACTIVE_TAG : ISLAND_SLEEPING;
    for (Proxy* f : b.followers)
      if (f->trigger) f->object->forceActivationState(state);
  }
}

// ---- the system ---------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Current() {
  World* w = World::Current();
  return w ? w->GetSystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::FixedStep() { impl_->Step(Time::fixedDeltaTime > 0 ? Time::fixedDeltaTime : 0.02f); }

const PhysicsSettings& PhysicsWorld::settings() const { return impl_->settings; }
Vec3 PhysicsWorld::gravity() const { return impl_->settings.gravity; }

void PhysicsWorld::SetGravity(const Vec3& g) {
  impl_->settings.gravity = g;
  impl_->dynamics.setGravity(ToBt(g));
  for (auto& b : impl_->bodies)
    if (b->live && b->useGravity) {
      b->rigid()->setGravity(ToBt(g));
      b->rigid()->activate(true);
    }
}

bool PhysicsWorld::LayersCollide(int a, int b) const { return impl_->LayersCollide(a, b); }

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Write("Physics.IgnoreLayerCollision: layers must be 0 to 31, got " + std::to_string(a) + " and " +
               std::to_string(b));
    return;
  }
  auto set = [&](int x, int y) {
    if (ignore) impl_->collideMask[x] &= ~(1 << y);
    else impl_->collideMask[x] |= 1 << y;
  };
  set(a, b);
  set(b, a);
  impl_->settings.ignoreLayers[a] = ~impl_->collideMask[a];
  impl_->settings.ignoreLayers[b] = ~impl_->collideMask[b];
  // Pairs already found were let through by the old matrix; make Bullet look again.
  for (auto& p : impl_->proxies) impl_->RefilterProxy(*p);
  for (auto& body : impl_->bodies)
    if (body->live) impl_->RefilterProxy(body->main);
}

void PhysicsWorld::SetQueriesHitTriggers(bool hit) { impl_->settings.queriesHitTriggers = hit; }
void PhysicsWorld::SyncNow() { impl_->Sync(); }
int64_t PhysicsWorld::stepCount() const { return impl_->steps; }

VARNOK_SYSTEM(PhysicsWorld, frame_order::kPhysics);

}  // namespace engine
