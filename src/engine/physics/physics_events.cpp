// Trigger and collision events. Bullet reports a touching pair as one manifold per pair of shapes,
// with up to four points, and keeps reporting it every step. The game wants "entered" and "left"
// once per pair of colliders, so each step we reduce the manifolds to a sorted set of collider
// pairs and compare it with the previous step's set. Events are gathered first and delivered
// after, because a handler may deactivate or destroy what Bullet is still holding.
#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

namespace {

template <class Fn> void CallBehaviours(Object& o, const char* hook, Fn&& fn) {
  // Trigger and collision events reach disabled behaviours too: disabling a component stops its
  // ticks, not its knowledge of what touches its object, so a volume that counts what lies inside
  // stays right while it is switched off. Only an inactive object hears nothing.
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

bool Impl::ManifoldsAsPairsWereRead() const {
  if (pairsObjectsVersion != bulletObjectsVersion) return false;
  const int n = dispatcher.getNumManifolds();
  if (static_cast<size_t>(n) != pairManifolds.size()) return false;
  for (int i = 0; i < n; ++i)
    if (dispatcher.getManifoldByIndexInternal(i) != pairManifolds[static_cast<size_t>(i)]) return false;
  return true;
}

bool Impl::ManifoldsAsleep() const {
  // A world with nothing awake says so at once: there are fewer objects than ends of manifolds
  // (a load of crates touches the bed, the ground and each other).
  const btCollisionObjectArray& objects = dynamics.getCollisionObjectArray();
  bool anyAwake = false;
  for (int i = 0; i < objects.size() && !anyAwake; ++i) anyAwake = objects[i]->isActive();
  if (!anyAwake) return true;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getBody0()->isActive() || m->getBody1()->isActive()) return false;
  }
  return true;
}

void Impl::CollectPairs() {
  if (manifoldsSleptThroughStep && ManifoldsAsPairsWereRead()) {
    leaving.clear();
    entering.clear();
    pendingCollisions.clear();
    return;
  }
  scratchTriggers.clear();
  scratchContacts.clear();
  const float offset = settings.contactOffset;
  const int n = dispatcher.getNumManifolds();
  pairManifolds.clear();
  for (int i = 0; i < n; ++i) pairManifolds.push_back(dispatcher.getManifoldByIndexInternal(i));
  pairsObjectsVersion = bulletObjectsVersion;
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

}  // namespace engine
