// The physics world: keeps Bullet in step with the objects, steps it, and turns its contact
// manifolds into trigger and collision events.
//
// Bullet reports a touching pair as one manifold per pair of shapes, with up to four points, and
// keeps reporting it every step. The game wants "entered" and "left" once per pair of colliders,
// so each step we reduce the manifolds to a sorted set of collider pairs and compare it with the
// previous step's set. Events are gathered first and delivered after, because a handler may
// deactivate or destroy what Bullet is still holding.
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

namespace {

constexpr int kPhysicsSystemOrder = 50;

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

void MakeKinematic(btCollisionObject& o) {
  // Bullet only computes a kinematic body's velocity when it is not flagged static as well.
  o.setCollisionFlags((o.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                      btCollisionObject::CF_KINEMATIC_OBJECT);
  o.forceActivationState(DISABLE_DEACTIVATION);
}

bool SameScale(const Vec3& a, const Vec3& b) {
  const Vec3 d = glm::abs(a - b);
  const Vec3 m = glm::max(glm::abs(a), glm::abs(b));
  return d.x <= 1e-5f * std::max(1.0f, m.x) && d.y <= 1e-5f * std::max(1.0f, m.y) && d.z <= 1e-5f * std::max(1.0f, m.z);
}

// Bullet damps as v *= (1 - d)^dt; bodies here expect v *= 1 / (1 + drag * dt) per step.
float BulletDamping(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
}

template <class Fn> void CallBehaviours(Object& o, const char* hook, Fn&& fn) {
  // Like the engine the game was designed for, the volume events reach disabled behaviours too;
  // only an inactive object hears nothing.
  if (!o.activeInHierarchy()) return;
  const auto& comps = o.components();
  for (size_t i = 0; i < comps.size(); ++i) {
    auto* b = dynamic_cast<Behaviour*>(comps[i].get());
    if (!b || b->destroyed()) continue;
    try {
      fn(*b);
    } catch (const std::exception& e) {
      Log::Write(std::string(hook) + " on " + o.Path() + " threw: " + e.what());
    } catch (...) {
      Log::Write(std::string(hook) + " on " + o.Path() + " threw");
    }
  }
}

}  // namespace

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

// ---- registration -------------------------------------------------------------------------------

void Impl::AddCollider(Collider& c) {
  if (c.state()) return;
  if (KindOf(c) == ShapeKind::None) {
    Log::Write("Collider on " + c.object().Path() + " has no shape of its own; use a box, sphere, capsule, mesh or height field");
    return;
  }
  auto s = std::make_unique<ColliderState>();
  s->impl = this;
  s->id = ++nextColliderId;
  s->collider = &c;
  s->kind = KindOf(c);
  s->layer = c.object().layer;
  s->lastTrigger = c.isTrigger;
  s->lastCenter = c.center;
  FillChain(c.object(), s->chain);
  RefreshMaterial(*s);
  ColliderState::Bind(c, s.get());
  colliders.push_back(std::move(s));
  structureDirty = true;
}

void Impl::RemoveCollider(ColliderState& s) {
  if (!s.live) return;
  s.live = false;
  ColliderState::Bind(*s.collider, nullptr);
  Detach(s);
  for (auto it = colliders.begin(); it != colliders.end(); ++it)
    if (it->get() == &s) {
      deadColliders.push_back(std::move(*it));
      colliders.erase(it);
      break;
    }
  // A collider that goes away inside a volume has left it; tell both sides once, now, while
  // the component can still be looked at.
  std::vector<Pair> left;
  for (Pair& p : triggerPairs)
    if (!p.dead && (p.a == &s || p.b == &s)) {
      p.dead = true;
      if (p.announced) left.push_back(p);
    }
  for (Pair& p : contactPairs)
    if (p.a == &s || p.b == &s) p.dead = true;
  for (const Pair& p : left) DeliverTrigger(*p.a, *p.b, false);
}

void Impl::AddBody(Rigidbody& rb) {
  if (rb.state()) return;
  auto b = std::make_unique<BodyState>();
  b->impl = this;
  b->rb = &rb;
  b->main.impl = this;
  b->main.body = b.get();
  b->main.main = true;
  b->emptyShape = std::make_unique<btCompoundShape>(false, 0);
  btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, 1e-4f), nullptr, b->emptyShape.get(), btVector3(1, 1, 1));
  auto* body = new btRigidBody(info);
  body->setUserPointer(&b->main);
  body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  b->main.object.reset(body);
  const ScaledPose pose = PoseFromMatrix(rb.object().transform().localToWorld(), Vec3(0));
  body->setWorldTransform(pose.pose);
  body->setInterpolationWorldTransform(pose.pose);
  b->currPos = b->prevPos = FromBt(pose.pose.getOrigin());
  b->currRot = b->prevRot = FromBt(pose.pose.getRotation());
  FillChain(rb.object(), b->chain);
  BodyState::Bind(rb, b.get());
  bodies.push_back(std::move(b));
  structureDirty = true;
  bodyOrderDirty = true;
}

void Impl::RemoveBody(BodyState& b) {
  if (!b.live) return;
  b.live = false;
  BodyState::Bind(*b.rb, nullptr);
  RemoveProxy(b.main);
  for (ColliderState* m : b.members) {
    m->role = Role::None;
    m->body = nullptr;
    m->bodyObject = nullptr;
    m->proxy = nullptr;
    m->childIndex = -1;
  }
  b.members.clear();
  for (Proxy* f : b.followers) {
    RemoveProxy(*f);
    for (ColliderState* c : f->colliders) {
      c->role = Role::None;
      c->body = nullptr;
      c->bodyObject = nullptr;
      c->proxy = nullptr;
    }
    for (auto it = proxies.begin(); it != proxies.end(); ++it)
      if (it->get() == f) {
        deadProxies.push_back(std::move(*it));
        proxies.erase(it);
        break;
      }
  }
  b.followers.clear();
  for (auto it = bodies.begin(); it != bodies.end(); ++it)
    if (it->get() == &b) {
      deadBodies.push_back(std::move(*it));
      bodies.erase(it);
      break;
    }
  structureDirty = true;
  bodyOrderDirty = true;
}

void Impl::FreeDead() {
  if (delivering) return;
  auto drop = [](std::vector<Pair>& pairs) {
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [](const Pair& p) { return p.dead || !p.a->live || !p.b->live; }),
                pairs.end());
  };
  drop(triggerPairs);
  drop(contactPairs);
  deadProxies.clear();
  deadBodies.clear();
  deadColliders.clear();
}

// ---- Bullet objects -----------------------------------------------------------------------------

void Impl::AddProxy(Proxy& p) {
  if (p.inWorld || !p.object) return;
  if (btRigidBody* r = p.rigid()) {
    dynamics.addRigidBody(r);
    if (r->isKinematicObject()) r->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    dynamics.addCollisionObject(p.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  }
  p.inWorld = true;
  if (!p.body) {
    // Static objects sleep so that Bullet skips them next to sleeping bodies, but a new or moved
    // one must look once at what already rests inside it.
    p.object->forceActivationState(ACTIVE_TAG);
    p.wakeForStep = true;
  }
}

void Impl::RemoveProxy(Proxy& p) {
  if (!p.inWorld) return;
  if (btRigidBody* r = p.rigid()) dynamics.removeRigidBody(r);
  else dynamics.removeCollisionObject(p.object.get());
  p.inWorld = false;
}

void Impl::RefilterProxy(Proxy& p) {
  p.layers = 0;
  for (ColliderState* c : p.colliders)
    if (c->layer >= 0 && c->layer < 32) p.layers |= 1 << c->layer;
  if (p.layers == 0 && p.main) {
    const int l = p.body->rb->object().layer;
    if (l >= 0 && l < 32) p.layers = 1 << l;
  }
  if (p.inWorld) {
    // Pairs already found were filtered with the old layers; finding them again re-asks.
    RemoveProxy(p);
    AddProxy(p);
    if (p.body && p.rigid()) p.rigid()->activate(true);
  }
}

void Impl::RefreshMaterial(ColliderState& s) {
  const Collider& c = *s.collider;
  if (c.material == s.lastMaterialName && c.friction == s.lastFriction && c.bounciness == s.lastBounciness) return;
  s.lastMaterialName = c.material;
  s.lastFriction = c.friction;
  s.lastBounciness = c.bounciness;
  s.material = PhysicMaterial{c.friction, c.bounciness};
  if (c.material.empty()) return;
  for (const auto& [name, m] : settings.materials)
    if (name == c.material) {
      s.material = m;
      return;
    }
  Log::Write("Collider on " + c.object().Path() + ": unknown physics material \"" + c.material +
             "\", using its own friction and bounciness");
}

BodyState* Impl::FindOwner(const ColliderState& s) const {
  for (const Object* o = &s.collider->object(); o; o = o->parent())
    for (Rigidbody* rb : o->GetComponents<Rigidbody>())
      if (BodyState* b = rb->state(); b && b->live) return b;
  return nullptr;
}

void Impl::Detach(ColliderState& s) {
  switch (s.role) {
    case Role::Member:
      if (s.body) {
        auto& m = s.body->members;
        m.erase(std::remove(m.begin(), m.end(), &s), m.end());
        // Bullet still holds the old compound, which holds this shape: take the body out until
        // it is rebuilt.
        RemoveProxy(s.body->main);
        s.body->main.colliders.clear();
        s.body->dirty = true;
        bodiesDirty = true;
      }
      break;
    case Role::Follower:
    case Role::Standalone:
      if (s.proxy) {
        RemoveProxy(*s.proxy);
        if (s.body) {
          auto& f = s.body->followers;
          f.erase(std::remove(f.begin(), f.end(), s.proxy), f.end());
        }
        for (auto it = proxies.begin(); it != proxies.end(); ++it)
          if (it->get() == s.proxy) {
            deadProxies.push_back(std::move(*it));
            proxies.erase(it);
            break;
          }
      }
      break;
    case Role::None: break;
  }
  s.role = Role::None;
  s.proxy = nullptr;
  s.body = nullptr;
  s.childIndex = -1;
  s.posedLevels = 0;
}

void Impl::Attach(ColliderState& s) {
  Object& o = s.collider->object();
  const Mat4 world = o.transform().localToWorld();
  const ScaledPose wp = PoseFromMatrix(world, Vec3(0));
  if (!s.shape || s.shapeDirty || !SameScale(wp.scale, s.builtScale)) {
    if (!BuildShape(s, wp.scale)) {
      s.role = Role::None;
      s.body = nullptr;
      s.bodyObject = nullptr;
      return;
    }
  }
  if (s.role == Role::Member) {
    s.body->members.push_back(&s);
    s.body->dirty = true;
    bodiesDirty = true;
    return;
  }
  auto p = std::make_unique<Proxy>();
  p->impl = this;
  p->body = s.role == Role::Follower ? s.body : nullptr;
  p->trigger = s.collider->isTrigger;
  p->colliders.push_back(&s);
  if (s.layer >= 0 && s.layer < 32) p->layers = 1 << s.layer;
  if (p->trigger) {
    auto* obj = new btCollisionObject();
    obj->setCollisionShape(s.shape.get());
    int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= p->body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    obj->setCollisionFlags(flags);
    p->object.reset(obj);
  } else {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, s.shape.get(), btVector3(0, 0, 0));
    auto* r = new btRigidBody(info);
    r->setCollisionFlags(r->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    if (p->body) MakeKinematic(*r);
    p->object.reset(r);
  }
  p->object->setUserPointer(p.get());
  s.proxy = p.get();
  s.childIndex = 0;
  if (p->body) {
    s.body->followers.push_back(p.get());
    s.body->dirty = true;  // the body works out where its followers sit
    bodiesDirty = true;
    FillChain(o, s.chain);
    s.posedLevels = LevelsBelow(s.chain, s.bodyObject);
  } else {
    PlaceStandalone(s, world);
    proxies.push_back(std::move(p));
    AddProxy(*s.proxy);
    return;
  }
  proxies.push_back(std::move(p));
}

void Impl::PlaceStandalone(ColliderState& s, const Mat4& world) {
  const ScaledPose p = PoseFromMatrix(world, s.shapeOrigin);
  if (!SameScale(p.scale, s.builtScale)) {
    s.shapeDirty = true;
    structureDirty = true;
    return;
  }
  RefreshChainPoses(s.chain);
  s.posedLevels = s.chain.size();
  btCollisionObject* obj = s.proxy->object.get();
  obj->setWorldTransform(p.pose);
  obj->setInterpolationWorldTransform(p.pose);
  if (s.proxy->inWorld) {
    dynamics.updateSingleAabb(obj);
    obj->forceActivationState(ACTIVE_TAG);
    s.proxy->wakeForStep = true;
  }
}

void Impl::RebuildStructure() {
  structureDirty = false;
  for (size_t i = 0; i < colliders.size(); ++i) {
    ColliderState& s = *colliders[i];
    if (!s.live) continue;
    Collider& c = *s.collider;
    FillChain(c.object(), s.chain);
    if (s.layer != c.object().layer) {
      s.layer = c.object().layer;
      if (s.proxy && !s.proxy->main) RefilterProxy(*s.proxy);
      if (s.body) {
        s.body->dirty = true;
        bodiesDirty = true;
      }
    }
    BodyState* owner = FindOwner(s);
    Role role = Role::Standalone;
    if (owner) {
      const bool exact = s.kind == ShapeKind::TriangleMesh || s.kind == ShapeKind::HeightField;
      if (c.isTrigger) role = Role::Follower;
      else if (!exact) role = Role::Member;
      else if (owner->rb->isKinematic) role = Role::Follower;
      else role = Role::None;
      if (role == Role::None && !s.warnedDynamicMesh) {
        s.warnedDynamicMesh = true;
        Log::Write("Collider on " + c.object().Path() +
                   ": an exact mesh or height field cannot move with a dynamic body; use a convex mesh. Left out");
      }
    }
    const bool samePlace = owner == s.body && role == s.role && (role != Role::None || !owner);
    if (samePlace && !s.shapeDirty && s.lastTrigger == c.isTrigger) continue;
    Detach(s);
    s.lastTrigger = c.isTrigger;
    s.lastCenter = c.center;
    s.bodyObject = owner ? &owner->rb->object() : nullptr;
    if (role == Role::None) continue;
    s.body = owner;
    s.role = role;
    Attach(s);
  }
  RebuildDirtyBodies();
}

void Impl::RebuildDirtyBodies() {
  if (!bodiesDirty) return;
  bodiesDirty = false;
  for (size_t i = 0; i < bodies.size(); ++i)
    if (bodies[i]->live && bodies[i]->dirty) RebuildBody(*bodies[i]);
}

void Impl::RebuildBody(BodyState& b) {
  b.dirty = false;
  Rigidbody& rb = *b.rb;
  btRigidBody* body = b.rigid();
  RemoveProxy(b.main);
  if (b.kinematic != rb.isKinematic) bodyOrderDirty = true;
  b.kinematic = rb.isKinematic;

  Object& bo = rb.object();
  const Mat4 bw = bo.transform().localToWorld();
  const ScaledPose bp = PoseFromMatrix(bw, Vec3(0));
  FillChain(bo, b.chain);
  b.lastScale = bp.scale;
  const Mat4 bodyScale = glm::scale(Mat4(1.0f), bp.scale);

  struct Child {
    ColliderState* s;
    btTransform pose;  // in the body object's rigid frame
  };
  std::vector<Child> children;
  children.reserve(b.members.size());
  for (size_t i = 0; i < b.members.size();) {
    ColliderState* m = b.members[i];
    Mat4 rel;
    if (!RelativeMatrix(m->collider->object(), &bo, rel)) {
      structureDirty = true;  // it was moved out from under the body
      ++i;
      continue;
    }
    FillChain(m->collider->object(), m->chain);
    m->posedLevels = LevelsBelow(m->chain, &bo);
    ScaledPose cp = PoseFromMatrix(bodyScale * rel, m->shapeOrigin);
    if (!SameScale(cp.scale, m->builtScale) || m->shapeDirty) {
      if (!BuildShape(*m, cp.scale)) {
        m->role = Role::None;
        m->body = nullptr;
        b.members.erase(b.members.begin() + static_cast<long>(i));
        continue;
      }
      cp = PoseFromMatrix(bodyScale * rel, m->shapeOrigin);
    }
    children.push_back({m, cp.pose});
    ++i;
  }

  // Mass properties: shares of the mass by volume, centre and inertia from the children.
  const float mass = std::max(rb.mass, 1e-4f);
  float totalVolume = 0;
  for (const Child& c : children) totalVolume += c.s->volume;
  auto share = [&](const Child& c) {
    return totalVolume > 0 ? c.s->volume / totalVolume : 1.0f / static_cast<float>(children.size());
  };
  const bool comOverride = rb.centerOfMassSet_, inertiaOverride = rb.inertiaSet_;
  btVector3 com(0, 0, 0);
  if (comOverride) {
    com = ToBt(rb.centerOfMass_);
  } else {
    for (const Child& c : children) com += c.pose.getOrigin() * share(c);
  }
  btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (const Child& c : children) {
    const float mi = mass * share(c);
    btVector3 li(0, 0, 0);
    c.s->shape->calculateLocalInertia(mi, li);
    const btMatrix3x3& r = c.pose.getBasis();
    btMatrix3x3 diag(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
    btMatrix3x3 rotated = r * diag * r.transpose();
    const btVector3 d = c.pose.getOrigin() - com;
    const float dd = d.dot(d);
    btMatrix3x3 shift(dd - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), dd - d.y() * d.y(),
                      -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(), dd - d.z() * d.z());
    for (int row = 0; row < 3; ++row) tensor[row] += rotated[row] + shift[row] * mi;
  }
  btMatrix3x3 principalAxes = btMatrix3x3::getIdentity();
  btVector3 principal(mass * 0.1f, mass * 0.1f, mass * 0.1f);  // a body without shapes: a small ball
  if (inertiaOverride) {
    principal = ToBt(rb.inertia_);
  } else if (!children.empty()) {
    tensor.diagonalize(principalAxes, 1e-6f, 32);
    principal = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
  }

  btCollisionShape* shape = b.emptyShape.get();
  b.main.colliders.clear();
  b.main.compound.reset();
  if (children.size() == 1 && !comOverride && !inertiaOverride) {
    // One shape with its centre where the mass is: give it to Bullet as it is, no compound.
    b.comOffset = children[0].pose;
    shape = children[0].s->shape.get();
    shape->calculateLocalInertia(mass, principal);
  } else {
    b.comOffset = btTransform(principalAxes, com);
    if (!children.empty()) {
      b.main.compound = std::make_unique<btCompoundShape>(children.size() > 8, static_cast<int>(children.size()));
      const btTransform inv = b.comOffset.inverse();
      for (const Child& c : children) b.main.compound->addChildShape(inv * c.pose, c.s->shape.get());
      shape = b.main.compound.get();
    }
  }
  b.comOffsetInverse = b.comOffset.inverse();
  b.comLocal = FromBt(b.comOffset.getOrigin());
  b.inertiaLocal = FromBt(principal);
  for (size_t i = 0; i < children.size(); ++i) {
    ColliderState* s = children[i].s;
    s->proxy = &b.main;
    s->childIndex = static_cast<int>(i);
    b.main.colliders.push_back(s);
  }
  b.main.layers = 0;
  for (ColliderState* s : b.main.colliders)
    if (s->layer >= 0 && s->layer < 32) b.main.layers |= 1 << s->layer;
  if (b.main.layers == 0 && bo.layer >= 0 && bo.layer < 32) b.main.layers = 1 << bo.layer;

  body->setCollisionShape(shape);
  if (b.kinematic) {
    body->setMassProps(0, btVector3(0, 0, 0));
    MakeKinematic(*body);
  } else {
    body->setCollisionFlags(body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                          btCollisionObject::CF_STATIC_OBJECT));
    if (body->getActivationState() == DISABLE_DEACTIVATION) body->forceActivationState(ACTIVE_TAG);
    body->setMassProps(mass, principal);
  }
  body->updateInertiaTensor();
  b.mass = rb.mass;
  const btTransform t = bp.pose * b.comOffset;
  body->setWorldTransform(t);
  body->setInterpolationWorldTransform(t);
  body->setCenterOfMassTransform(t);
  if (!b.built) {
    // Placed by code between creation and the first step: nothing to blend from.
    b.built = true;
    b.prevPos = b.currPos = FromBt(bp.pose.getOrigin());
    b.prevRot = b.currRot = FromBt(bp.pose.getRotation());
  }

  // Followers: where each sits relative to the Bullet body.
  for (Proxy* f : b.followers) {
    RemoveProxy(*f);
    ColliderState* s = f->colliders[0];
    Mat4 rel;
    if (!RelativeMatrix(s->collider->object(), &bo, rel)) {
      structureDirty = true;
      continue;
    }
    FillChain(s->collider->object(), s->chain);
    s->posedLevels = LevelsBelow(s->chain, &bo);
    ScaledPose fp = PoseFromMatrix(bodyScale * rel, s->shapeOrigin);
    if (s->shapeDirty || !SameScale(fp.scale, s->builtScale)) {
      if (BuildShape(*s, fp.scale)) f->object->setCollisionShape(s->shape.get());
      fp = PoseFromMatrix(bodyScale * rel, s->shapeOrigin);
    }
    f->followOffset = b.comOffsetInverse * fp.pose;
    f->layers = s->layer >= 0 && s->layer < 32 ? 1 << s->layer : 0;
  }

  ApplyBodyFields(b, true);
  AddProxy(b.main);
  body->activate(true);
  PlaceFollowers(b);
  for (Proxy* f : b.followers) {
    f->object->setInterpolationWorldTransform(f->object->getWorldTransform());
    AddProxy(*f);
  }
}

void Impl::PlaceFollowers(BodyState& b) {
  const btTransform& t = b.rigid()->getWorldTransform();
  for (Proxy* f : b.followers) {
    f->object->setWorldTransform(t * f->followOffset);
    if (f->inWorld && !f->object->isActive()) dynamics.updateSingleAabb(f->object.get());
  }
}

void Impl::ApplyBodyFields(BodyState& b, bool force) {
  Rigidbody& rb = *b.rb;
  btRigidBody* body = b.rigid();
  const float dt = Time::fixedDeltaTime > 0 ? Time::fixedDeltaTime : 0.02f;
  if (force || rb.drag != b.drag || rb.angularDrag != b.angularDrag || dt != dampingStep) {
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    body->setDamping(BulletDamping(rb.drag, dt), BulletDamping(rb.angularDrag, dt));
  }
  if (force || rb.useGravity != b.useGravity) {
    b.useGravity = rb.useGravity;
    if (rb.useGravity) {
      body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body->setGravity(dynamics.getGravity());
    } else {
      body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body->setGravity(btVector3(0, 0, 0));
    }
  }
  if (force || rb.constraints != b.constraints) {
    b.constraints = rb.constraints;
    using namespace RigidbodyConstraints;
    const int c = rb.constraints;
    body->setLinearFactor(btVector3(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1, c & FreezePositionZ ? 0 : 1));
    body->setAngularFactor(btVector3(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1, c & FreezeRotationZ ? 0 : 1));
  }
  if (force || rb.sleepThreshold != b.sleepThreshold) {
    b.sleepThreshold = rb.sleepThreshold;
    // The threshold is kinetic energy per kilogram, E = v^2 / 2.
    const float energy = rb.sleepThreshold >= 0 ? rb.sleepThreshold : settings.sleepThreshold;
    const float v = std::sqrt(2 * std::max(0.0f, energy));
    body->setSleepingThresholds(v, v);
  }
  b.maxAngularVelocity = rb.maxAngularVelocity;
}

void Impl::RecomputeWriteOrder() {
  bodyOrderDirty = false;
  writeOrder.clear();
  for (auto& b : bodies) {
    if (!b->live) continue;
    b->depth = static_cast<int>(b->chain.size());
    b->nested = false;
    for (const Object* o = b->rb->object().parent(); o && !b->nested; o = o->parent())
      for (Rigidbody* r : o->GetComponents<Rigidbody>())
        if (r->state() && r->state()->live) b->nested = true;
    if (!b->kinematic) writeOrder.push_back(b.get());
  }
  std::stable_sort(writeOrder.begin(), writeOrder.end(), [](const BodyState* x, const BodyState* y) { return x->depth < y->depth; });
}

btTransform Impl::ObjectPose(const BodyState& b) const { return b.rigid()->getWorldTransform() * b.comOffsetInverse; }

void Impl::SetObjectPose(BodyState& b, const btTransform& bodyWorld) {
  const btTransform p = bodyWorld * b.comOffsetInverse;
  Transform& t = b.rb->object().transform();
  t.SetPosition(FromBt(p.getOrigin()));
  t.SetRotation(FromBt(p.getRotation()));
}

void Impl::MoveBodyTo(BodyState& b, const btTransform& objectPose, bool teleport) {
  btRigidBody* body = b.rigid();
  const btTransform t = objectPose * b.comOffset;
  body->setWorldTransform(t);
  if (teleport) {
    body->setInterpolationWorldTransform(t);
    body->activate(true);
    b.prevPos = b.currPos = FromBt(objectPose.getOrigin());
    b.prevRot = b.currRot = FromBt(objectPose.getRotation());
  }
  PlaceFollowers(b);
}

// ---- keeping up with the objects ----------------------------------------------------------------

void Impl::SyncStructure() {
  if (syncing) return;
  syncing = true;
  if (structureDirty) RebuildStructure();
  RebuildDirtyBodies();
  if (bodyOrderDirty) RecomputeWriteOrder();
  syncing = false;
}

void Impl::Sync() {
  if (syncing) return;
  syncing = true;
  if (structureDirty) RebuildStructure();

  removeScratch.clear();
  for (size_t i = 0; i < colliders.size(); ++i) {
    ColliderState& s = *colliders[i];
    if (!s.live) continue;
    Collider& c = *s.collider;
    Object& o = c.object();
    // Destroyed objects stay in the tree until the frame ends; they should stop touching now.
    if (c.destroyed() || o.destroyed()) {
      removeScratch.push_back(&s);
      continue;
    }
    const ChainState chain = CheckChain(o, s.chain, s.posedLevels);
    if (chain == ChainState::Reparented || c.isTrigger != s.lastTrigger) {
      structureDirty = true;
      continue;
    }
    if (o.layer != s.layer) {
      s.layer = o.layer;
      if (s.proxy) {
        if (s.proxy->main) {
          s.proxy->body->dirty = true;
          bodiesDirty = true;
        } else {
          RefilterProxy(*s.proxy);
        }
      }
    }
    RefreshMaterial(s);
    if (ShapeKey(s) != s.lastShapeKey || c.center != s.lastCenter) {
      s.shapeDirty = true;
      s.lastCenter = c.center;
      if (s.role == Role::Standalone || s.role == Role::None) {
        structureDirty = true;
      } else if (s.body) {
        s.body->dirty = true;
        bodiesDirty = true;
      }
      continue;
    }
    if (chain != ChainState::Moved) continue;
    if (s.role == Role::Standalone) {
      PlaceStandalone(s, o.transform().localToWorld());
    } else if ((s.role == Role::Member || s.role == Role::Follower) && s.body) {
      s.body->dirty = true;
      bodiesDirty = true;
    }
  }
  for (ColliderState* s : removeScratch) RemoveCollider(*s);

  removeBodyScratch.clear();
  for (size_t i = 0; i < bodies.size(); ++i) {
    BodyState& b = *bodies[i];
    if (!b.live) continue;
    Rigidbody& rb = *b.rb;
    if (rb.destroyed() || rb.object().destroyed()) {
      removeBodyScratch.push_back(&b);
      continue;
    }
    const ChainState chain = CheckChain(rb.object(), b.chain, b.chain.size());
    if (chain == ChainState::Reparented) {
      FillChain(rb.object(), b.chain);
      bodyOrderDirty = true;
      structureDirty = true;
    }
    if (rb.isKinematic != b.kinematic) {
      // Exact meshes may ride kinematic bodies only: who goes where has to be decided again.
      structureDirty = true;
      b.dirty = true;
      bodiesDirty = true;
    }
    if (rb.mass != b.mass) {
      b.dirty = true;
      bodiesDirty = true;
    }
    if (b.dirty) continue;
    ApplyBodyFields(b, false);
    if (chain != ChainState::Same) {
      const ScaledPose p = PoseFromMatrix(rb.object().transform().localToWorld(), Vec3(0));
      RefreshChainPoses(b.chain);
      if (!SameScale(p.scale, b.lastScale)) {
        b.dirty = true;
        bodiesDirty = true;
      } else {
        MoveBodyTo(b, p.pose, !b.kinematic);
      }
    }
    if (b.hasMovePosition || b.hasMoveRotation) {
      Transform& t = rb.object().transform();
      if (b.hasMovePosition) t.SetPosition(b.movePosition);
      if (b.hasMoveRotation) t.SetRotation(b.moveRotation);
      b.hasMovePosition = b.hasMoveRotation = false;
      RefreshChainPoses(b.chain);
      const ScaledPose p = PoseFromMatrix(t.localToWorld(), Vec3(0));
      MoveBodyTo(b, p.pose, !b.kinematic);
    }
  }
  for (BodyState* b : removeBodyScratch) RemoveBody(*b);

  if (structureDirty) RebuildStructure();
  RebuildDirtyBodies();
  if (bodyOrderDirty) RecomputeWriteOrder();
  syncing = false;
}

// ---- stepping -----------------------------------------------------------------------------------

void Impl::Step(float dt) {
  if (dt <= 0) return;
  FreeDead();
  Sync();
  FreeDead();
  PreStep(dt);
  dynamics.stepSimulation(dt, 0, dt);
  ++steps;
  PostStep();
  CollectPairs();
  DeliverEvents();
}

void Impl::PreStep(float dt) {
  dampingStep = dt;
  for (auto& bp : bodies) {
    BodyState& b = *bp;
    if (!b.live || !b.main.inWorld) continue;
    btRigidBody* body = b.rigid();
    if (b.rb->interpolation == RigidbodyInterpolation::Interpolate) {
      b.prevPos = b.currPos;
      b.prevRot = b.currRot;
    }
    if (b.kinematic) continue;
    if (body->isActive()) {
      btVector3 w = body->getAngularVelocity();
      const float limit = b.maxAngularVelocity;
      if (limit > 0 && w.length2() > limit * limit) body->setAngularVelocity(w * (limit / w.length()));
      b.preLinear = body->getLinearVelocity();
      b.preAngular = body->getAngularVelocity();
    } else {
      b.preLinear = b.preAngular = btVector3(0, 0, 0);
    }
    b.preOrigin = body->getWorldTransform().getOrigin();
    // A trigger riding a sleeping body sleeps with it, so a parked truck costs nothing.
    const int state = body->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING;
    for (Proxy* f : b.followers)
      if (f->trigger) f->object->forceActivationState(state);
  }
}

void Impl::PostStep() {
  for (BodyState* b : writeOrder) {
    if (!b->live || !b->main.inWorld) continue;
    btRigidBody* body = b->rigid();
    if (!body->isActive() && !b->nested) continue;
    SetObjectPose(*b, body->getWorldTransform());
    PlaceFollowers(*b);
  }
  for (BodyState* b : writeOrder) {
    if (!b->live || !b->main.inWorld) continue;
    if (!b->rigid()->isActive() && !b->nested) continue;
    RefreshChainPoses(b->chain);
  }
  for (auto& bp : bodies) {
    BodyState& b = *bp;
    if (!b.live || b.rb->interpolation != RigidbodyInterpolation::Interpolate) continue;
    const btTransform p = ObjectPose(b);
    b.currPos = FromBt(p.getOrigin());
    b.currRot = FromBt(p.getRotation());
  }
  for (auto& p : proxies)
    if (p->wakeForStep) {
      p->wakeForStep = false;
      if (!p->body) p->object->forceActivationState(ISLAND_SLEEPING);
    }
}

void Impl::CollectPairs() {
  scratchTriggers.clear();
  scratchContacts.clear();
  const float offset = settings.contactOffset;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    auto* pa = static_cast<const Proxy*>(m->getBody0()->getUserPointer());
    auto* pb = static_cast<const Proxy*>(m->getBody1()->getUserPointer());
    if (!pa || !pb) continue;
    const bool trigger = pa->trigger || pb->trigger;
    // Every point of one manifold belongs to the same two colliders, so the first close one
    // decides for the whole manifold.
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > offset) continue;
      ColliderState* ca = pa->ColliderAt(pt.m_index0);
      ColliderState* cb = pb->ColliderAt(pt.m_index1);
      if (!ca || !cb || ca == cb || !ca->live || !cb->live) break;
      Pair p;
      p.manifold = m;
      p.aIsBody0 = ca->id < cb->id;
      p.a = p.aIsBody0 ? ca : cb;
      p.b = p.aIsBody0 ? cb : ca;
      p.key = (p.a->id << 32) | (p.b->id & 0xffffffffu);
      (trigger ? scratchTriggers : scratchContacts).push_back(p);
      break;
    }
  }
  auto tidy = [](std::vector<Pair>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end(), [](const Pair& x, const Pair& y) { return x.Same(y); }), v.end());
  };
  tidy(scratchTriggers);
  tidy(scratchContacts);

  // Triggers: what is new enters, what is gone leaves.
  leaving.clear();
  entering.clear();
  {
    size_t i = 0, j = 0;
    while (i < triggerPairs.size() || j < scratchTriggers.size()) {
      if (i < triggerPairs.size() && triggerPairs[i].dead) {
        ++i;
        continue;
      }
      if (j >= scratchTriggers.size() || (i < triggerPairs.size() && triggerPairs[i] < scratchTriggers[j])) {
        leaving.push_back(triggerPairs[i++]);
      } else if (i >= triggerPairs.size() || scratchTriggers[j] < triggerPairs[i]) {
        scratchTriggers[j].announced = false;
        entering.push_back(j++);
      } else {
        scratchTriggers[j].announced = triggerPairs[i].announced;
        if (!scratchTriggers[j].announced) entering.push_back(j);
        ++i;
        ++j;
      }
    }
    triggerPairs.swap(scratchTriggers);
  }

  // Contacts: only the start of a contact is an event; its details are read now, while the
  // manifold still exists.
  pendingCollisions.clear();
  {
    size_t i = 0;
    for (Pair& p : scratchContacts) {
      while (i < contactPairs.size() && (contactPairs[i].dead || contactPairs[i] < p)) ++i;
      if (i < contactPairs.size() && contactPairs[i].Same(p)) continue;
      PendingCollision pc;
      pc.a = p.a;
      pc.b = p.b;
      pc.contactCount = 0;
      const btPersistentManifold* m = p.manifold;
      for (int j = 0; j < m->getNumContacts() && pc.contactCount < 4; ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        if (pt.getDistance() > offset) continue;
        const btVector3 onA = p.aIsBody0 ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB();
        const btVector3 onB = p.aIsBody0 ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA();
        ContactPoint& cp = pc.contactsOnA[static_cast<size_t>(pc.contactCount++)];
        cp.point = FromBt((onA + onB) * 0.5f);
        cp.normal = FromBt(p.aIsBody0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
        cp.separation = pt.getDistance();
        cp.thisCollider = p.a->collider;
        cp.otherCollider = p.b->collider;
      }
      if (pc.contactCount == 0) continue;
      const btVector3 at = ToBt(pc.contactsOnA[0].point);
      pc.relativeVelocityOfBOnA = PointVelocityBeforeStep(*p.b, at) - PointVelocityBeforeStep(*p.a, at);
      pendingCollisions.push_back(pc);
    }
    contactPairs.swap(scratchContacts);
  }
}

Vec3 Impl::PointVelocityBeforeStep(const ColliderState& s, const btVector3& point) const {
  const BodyState* b = s.body;
  if (!b || !b->live) return Vec3(0);
  if (b->kinematic) {
    const btRigidBody* body = b->rigid();
    return FromBt(body->getVelocityInLocalPoint(point - body->getWorldTransform().getOrigin()));
  }
  return FromBt(b->preLinear + b->preAngular.cross(point - b->preOrigin));
}

void Impl::DeliverEvents() {
  if (leaving.empty() && entering.empty() && pendingCollisions.empty()) return;
  delivering = true;
  for (const Pair& p : leaving) DeliverTrigger(*p.a, *p.b, false);
  for (size_t idx : entering) {
    Pair& p = triggerPairs[idx];
    if (p.dead || !p.a->live || !p.b->live) continue;
    p.announced = true;
    DeliverTrigger(*p.a, *p.b, true);
  }
  for (const PendingCollision& pc : pendingCollisions) {
    if (!pc.a->live || !pc.b->live) continue;
    DeliverCollision(pc, true);
    if (!pc.a->live || !pc.b->live) continue;
    DeliverCollision(pc, false);
  }
  leaving.clear();
  entering.clear();
  pendingCollisions.clear();
  delivering = false;
}

void Impl::DeliverTrigger(ColliderState& a, ColliderState& b, bool enter) {
  Collider& ca = *a.collider;
  Collider& cb = *b.collider;
  Object* targets[4] = {&ca.object(), a.bodyObject, &cb.object(), b.bodyObject};
  Collider* others[4] = {&cb, &cb, &ca, &ca};
  const char* hook = enter ? "OnTriggerEnter" : "OnTriggerLeave";
  for (int i = 0; i < 4; ++i) {
    Object* o = targets[i];
    if (!o || (i % 2 == 1 && o == targets[i - 1])) continue;
    Collider& other = *others[i];
    CallBehaviours(*o, hook, [&](Behaviour& beh) {
      if (enter) beh.OnTriggerEnter(other);
      else beh.OnTriggerLeave(other);
    });
  }
}

void Impl::DeliverCollision(const PendingCollision& pc, bool toA) {
  ColliderState& self = toA ? *pc.a : *pc.b;
  ColliderState& other = toA ? *pc.b : *pc.a;
  Collision& c = scratchCollision;
  c.contacts.clear();
  for (int i = 0; i < pc.contactCount; ++i) {
    ContactPoint cp = pc.contactsOnA[static_cast<size_t>(i)];
    if (!toA) {
      cp.normal = -cp.normal;
      std::swap(cp.thisCollider, cp.otherCollider);
    }
    c.contacts.push_back(cp);
  }
  c.relativeVelocity = toA ? pc.relativeVelocityOfBOnA : -pc.relativeVelocityOfBOnA;
  c.collider = other.collider;
  c.rigidbody = other.body && other.body->live ? other.body->rb : nullptr;
  c.object = other.bodyObject ? other.bodyObject : &other.collider->object();
  c.thisCollider = self.collider;
  c.thisRigidbody = self.body && self.body->live ? self.body->rb : nullptr;
  Object* targets[2] = {&self.collider->object(), self.bodyObject};
  for (int i = 0; i < 2; ++i) {
    Object* o = targets[i];
    if (!o || (i == 1 && o == targets[0])) continue;
    CallBehaviours(*o, "OnCollisionEnter", [&](Behaviour& beh) { beh.OnCollisionEnter(c); });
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

void PhysicsWorld::Render() {
  // Interpolated poses are for the eye only: written here, taken back in BeginFrame.
  const float alpha = math::Clamp01(Time::fixedInterpolation);
  for (BodyState* b : impl_->writeOrder) {
    if (!b->live || b->rb->interpolation != RigidbodyInterpolation::Interpolate) continue;
    Transform& t = b->rb->object().transform();
    b->savedLocalPos = t.localPosition;
    b->savedLocalRot = t.localRotation;
    t.SetPosition(glm::mix(b->prevPos, b->currPos, alpha));
    t.SetRotation(glm::slerp(b->prevRot, b->currRot, alpha));
    b->drawnLocalPos = t.localPosition;
    b->drawnLocalRot = t.localRotation;
    b->drawn = true;
  }
}

void PhysicsWorld::BeginFrame() {
  auto& order = impl_->writeOrder;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    BodyState* b = *it;
    if (!b->drawn) continue;
    b->drawn = false;
    if (!b->live) continue;
    Transform& t = b->rb->object().transform();
    // Moved by code after drawing: that move wins and is pushed into Bullet at the next step.
    if (t.localPosition != b->drawnLocalPos || t.localRotation != b->drawnLocalRot) continue;
    t.localPosition = b->savedLocalPos;
    t.localRotation = b->savedLocalRot;
  }
}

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
    Log::Write("Physics.IgnoreLayerCollision: layers must be 0 to 31, got " + std::to_string(a) + " and " + std::to_string(b));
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

VARNOK_SYSTEM(PhysicsWorld, kPhysicsSystemOrder);

}  // namespace engine
