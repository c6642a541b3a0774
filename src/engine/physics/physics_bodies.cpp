// Building Bullet's side of colliders and bodies: registration from the components, the Bullet
// objects each collider becomes (a child of its body's compound, a follower, or static geometry of
// its own), and each body's shape, mass properties and fields.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/mass_properties.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

namespace {

// Used for a kinematic body's main object in RebuildBody and for solid followers in Attach.
// RebuildBody undoes both the flag and the activation state when the body turns dynamic again.
void MakeKinematic(btCollisionObject& o) {
  // Bullet only computes a kinematic body's velocity when it is not flagged static as well.
  o.setCollisionFlags((o.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                      btCollisionObject::CF_KINEMATIC_OBJECT);
  o.forceActivationState(DISABLE_DEACTIVATION);
}

// The heaviest body the solver still balances against the game's crates and trucks (a heavier one
// sinks through the ground), the same bound the truck data holds its masses to.
constexpr float kMaxMass = 1e6f;

// A body's mass as the simulation can use it. Zero, negative, not finite or too heavy: one log line
// naming the object, and the default 1 kg written into the field, so the line is said once and the
// field reads what is simulated.
float UsableMass(Rigidbody& rb) {
  // NaN fails both comparisons, so it takes the logged path along with zero, negative and too
  // heavy values. A tiny but positive mass passes and is raised for the simulation only: a field
  // of 0.00001 stays as it is while Bullet gets 0.0001 kg.
  if (rb.mass() > 0 && rb.mass() <= kMaxMass) return std::max(rb.mass(), 1e-4f);
  std::ostringstream was;
  was << rb.mass();
  Log::Write("Rigidbody on " + rb.object().Path() + ": mass " + was.str() +
             " kg cannot be simulated (it must lie above 0 and at most 1000000 kg); it weighs 1 kg");
  rb.SetMass(1);
  return 1;
}

// Bullet damps as v *= (1 - d)^dt; bodies here expect v *= 1 / (1 + drag * dt) per step.
float BulletDamping(float drag, float dt) {
  // Solving (1 - d)^dt = 1 / (1 + drag * dt) for d gives the expression below. With drag 1 and dt
  // 0.02 the step factor is 1 / 1.02 = 0.980, its 50th power is about 0.372, so d is about 0.628.
  // The early return also keeps dt out of the division when it is zero.
  if (drag <= 0 || dt <= 0) return 0;
  return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
}

// Layer bits of a Bullet object: its colliders' layers, or the body's own when it has none.
int LayersOf(const Proxy& p) {
  int layers = 0;
  for (const ColliderState* c : p.colliders) layers |= LayerBit(c->layer);
  if (layers == 0 && p.main) layers = LayerBit(p.body->rb->object().layer());
  return layers;
}

}  // namespace

// Only records the collider and a snapshot of the values later compared for changes. It gets its
// shape and its place in Bullet when RebuildStructure runs, which structureDirty asks for. A
// second call for the same collider does nothing.
void Impl::AddCollider(Collider& c) {
  if (c.state()) return;
  if (KindOf(c) == ShapeKind::None) {
    Log::Write("Collider on " + c.object().Path() +
               " has no shape of its own; use a box, sphere, capsule, mesh or height field");
    return;
  }
  auto s = std::make_unique<ColliderState>();
  s->impl = this;
  // Ids only grow, and CollectPairs puts the lower id first in a pair, so two colliders give the
  // same key whichever way round Bullet reports them.
  s->id = ++nextColliderId;
  s->collider = &c;
  s->kind = KindOf(c);
  s->layer = c.object().layer();
  s->lastTrigger = c.isTrigger();
  s->lastCenter = c.center();
  FillChain(c.object(), s->chain);
  RefreshMaterial(*s);
  ColliderState::Bind(c, s.get());
  colliders.push_back(std::move(s));
  structureDirty = true;
}

// The state is unbound and detached at once but parked in deadColliders instead of destroyed,
// because pairs and events being delivered may still point at it. FreeDead lets go of it later.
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
  // Tells FreeDead to sweep the pair lists before it destroys the collider states they point at.
  deadPairs = true;
  for (Pair& p : triggerPairs)
    if (!p.dead && (p.a == &s || p.b == &s)) {
      p.dead = true;
      // A pair whose enter event was never delivered gets no leave event either. The pairs are
      // copied out first because a handler may remove more colliders and so touch triggerPairs
      // while it runs.
      if (p.announced) left.push_back(p);
    }
  for (Pair& p : contactPairs)
    if (p.a == &s || p.b == &s) p.dead = true;
  for (const Pair& p : left) DeliverTrigger(*p.a, *p.b, false);
}

// Creates the Bullet body with an empty shape and does not put it in the world. RebuildBody later
// gives it its shape, mass and inertia and adds it.
void Impl::AddBody(Rigidbody& rb) {
  if (rb.state()) return;
  auto b = std::make_unique<BodyState>();
  b->impl = this;
  b->rb = &rb;
  b->main.impl = this;
  b->main.body = b.get();
  b->main.main = true;
  b->emptyShape = std::make_unique<btCompoundShape>(false, 0);
  btRigidBody::btRigidBodyConstructionInfo info(UsableMass(rb), nullptr, b->emptyShape.get(), btVector3(1, 1, 1));
  auto* body = new btRigidBody(info);
  body->setUserPointer(&b->main);
  body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  b->main.object.reset(body);
  const ScaledPose pose = PoseFromMatrix(rb.object().transform().localToWorld(), Vec3(0));
  body->setWorldTransform(pose.pose);
  body->setInterpolationWorldTransform(pose.pose);
  // Both ends of the drawing blend start at the same pose, so a new body is not drawn sliding in
  // from the origin.
  b->currPos = b->prevPos = FromBt(pose.pose.getOrigin());
  b->currRot = b->prevRot = FromBt(pose.pose.getRotation());
  FillChain(rb.object(), b->chain);
  BodyState::Bind(rb, b.get());
  bodies.push_back(std::move(b));
  structureDirty = true;
  bodyOrderDirty = true;
}

// The colliders outlive their body. Their role goes back to None, so the next RebuildStructure
// sees a changed place and attaches them to an outer body or as static geometry of their own. The
// main proxy is part of the BodyState and goes with it, while follower proxies are owned by the
// proxies list and are retired one by one.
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

// Does nothing while DeliverEvents runs, since its lists still hold pointers to these states. The
// order matters: the pair sweep reads the live flag of both colliders, and the Bullet objects
// point at shapes the colliders own, so colliders are destroyed last.
void Impl::FreeDead() {
  if (delivering) return;
  auto drop = [](std::vector<Pair>& pairs) {
    pairs.erase(
        std::remove_if(pairs.begin(), pairs.end(), [](const Pair& p) { return p.dead || !p.a->live || !p.b->live; }),
        pairs.end());
  };
  // A pair dies only with a collider; most steps have none to drop.
  if (deadPairs) {
    drop(triggerPairs);
    drop(contactPairs);
    deadPairs = false;
  }
  deadProxies.clear();
  deadBodies.clear();
  deadColliders.clear();
}

// Expects the object's pose, flags and body fields to be set already. Calling it for a proxy that
// is in the world does nothing.
void Impl::AddProxy(Proxy& p) {
  if (p.inWorld || !p.object) return;
  if (btRigidBody* r = p.rigid()) {
    dynamics.addRigidBody(r);
    if (r->isKinematicObject()) r->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // Triggers are plain collision objects. Bullet's own default for static and kinematic rigid
    // bodies is a group that skips its own kind; the default group given here lets a trigger pair
    // with those as well.
    dynamics.addCollisionObject(p.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  }
  p.inWorld = true;
  // CollectPairs reuses the last step's pairs only while this number is unchanged. Each addition
  // and removal must raise it, or manifolds could be taken for the ones already read.
  ++bulletObjectsVersion;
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
  ++bulletObjectsVersion;
}

void Impl::RefilterProxy(Proxy& p) {
  p.layers = LayersOf(p);
  if (p.inWorld) {
    // Pairs already found were filtered with the old layers; finding them again re-asks.
    RemoveProxy(p);
    AddProxy(p);
    if (p.body && p.rigid()) p.rigid()->activate(true);
  }
}

void Impl::RefreshMaterial(ColliderState& s) {
  const Collider& c = *s.collider;
  if (c.material() == s.lastMaterialName && c.friction() == s.lastFriction && c.bounciness() == s.lastBounciness)
    return;
  // The values are remembered before the lookup, so an unknown name is logged once per change and
  // not on each call. A named material replaces the collider's own friction and bounciness
  // together.
  s.lastMaterialName = c.material();
  s.lastFriction = c.friction();
  s.lastBounciness = c.bounciness();
  s.material = PhysicMaterial{c.friction(), c.bounciness()};
  if (c.material().empty()) return;
  for (const auto& [name, m] : settings.materials)
    if (name == c.material()) {
      s.material = m;
      return;
    }
  Log::Write("Collider on " + c.object().Path() + ": unknown physics material \"" + c.material() +
             "\", using its own friction and bounciness");
}

// Searches from the collider's own object upwards, so the nearest live body wins. A Rigidbody that
// is not registered is passed over, and its colliders join the next body further up.
BodyState* Impl::FindOwner(const ColliderState& s) const {
  for (const Object* o = &s.collider->object(); o; o = o->parent())
    for (Rigidbody* rb : o->GetComponents<Rigidbody>())
      if (BodyState* b = rb->state(); b && b->live) return b;
  return nullptr;
}

// Takes the collider out of Bullet according to the role it has now, so it must run before a new
// role or body is assigned.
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
  // bodyObject is left alone on purpose: RemoveCollider sends its leave events after this call,
  // and DeliverTrigger needs it to reach the body's object.
  s.role = Role::None;
  s.proxy = nullptr;
  s.body = nullptr;
  s.childIndex = -1;
  s.posedLevels = 0;
}

// RebuildStructure sets role, body and bodyObject beforehand. If the shape cannot be built the
// role falls back to None, which differs from the wanted one, so the next RebuildStructure tries
// again.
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
  // A member has no Bullet object of its own; its shape becomes part of the body's when
  // RebuildBody runs.
  if (s.role == Role::Member) {
    s.body->members.push_back(&s);
    s.body->dirty = true;
    bodiesDirty = true;
    return;
  }
  auto p = std::make_unique<Proxy>();
  p->impl = this;
  p->body = s.role == Role::Follower ? s.body : nullptr;
  p->trigger = s.collider->isTrigger();
  p->colliders.push_back(&s);
  p->layers = LayersOf(*p);
  if (p->trigger) {
    auto* obj = new btCollisionObject();
    obj->setCollisionShape(s.shape.get());
    int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= p->body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    obj->setCollisionFlags(flags);
    p->object.reset(obj);
  } else {
    // Zero mass makes Bullet treat the body as static. A follower is then switched to kinematic,
    // so that its motion with the body gives it a velocity.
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
    // Added only once it is placed, so that Bullet files it under its real bounds. Ownership has
    // already moved to the list, hence the access through s.proxy.
    AddProxy(*s.proxy);
    return;
  }
  proxies.push_back(std::move(p));
}

void Impl::PlaceStandalone(ColliderState& s, const Mat4& world) {
  const ScaledPose p = PoseFromMatrix(world, s.shapeOrigin);
  // A pose cannot carry a scale. The object stays where it was, and the two flags make the next
  // RebuildStructure detach it and build its shape at the new scale.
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
    // Ray casts find objects by their bounds, so without this a query before the next step would
    // look for the object at its old place.
    dynamics.updateSingleAabb(obj);
    obj->forceActivationState(ACTIVE_TAG);
    s.proxy->wakeForStep = true;
  }
}

void Impl::RebuildStructure() {
  // Cleared first, because PlaceStandalone and PlaceInBody may set it again during this pass to
  // ask for another one.
  structureDirty = false;
  for (size_t i = 0; i < colliders.size(); ++i) {
    ColliderState& s = *colliders[i];
    if (!s.live) continue;
    Collider& c = *s.collider;
    FillChain(c.object(), s.chain);
    if (s.layer != c.object().layer()) {
      s.layer = c.object().layer();
      // The main proxy is left out here: its layers are the union over its members, and
      // RebuildBody works them out again.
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
      // A trigger on a body is a follower whatever its shape. A box on a body is a member, and a
      // triangle mesh is a follower on a kinematic body but left out on a dynamic one.
      if (c.isTrigger()) role = Role::Follower;
      else if (!exact) role = Role::Member;
      else if (owner->rb->isKinematic()) role = Role::Follower;
      else role = Role::None;
      if (role == Role::None && !s.warnedDynamicMesh) {
        s.warnedDynamicMesh = true;
        Log::Write("Collider on " + c.object().Path() +
                   ": an exact mesh or height field cannot move with a dynamic body; use a convex mesh. Left out");
      }
    }
    // A collider left out under an owner never counts as being in the same place, so it is looked
    // at again on each pass. That picks up a body that has since turned kinematic;
    // warnedDynamicMesh keeps the log line from repeating.
    const bool samePlace = owner == s.body && role == s.role && (role != Role::None || !owner);
    if (samePlace && !s.shapeDirty && s.lastTrigger == c.isTrigger()) continue;
    Detach(s);
    s.lastTrigger = c.isTrigger();
    s.lastCenter = c.center();
    s.bodyObject = owner ? &owner->rb->object() : nullptr;
    if (role == Role::None) continue;
    s.body = owner;
    s.role = role;
    Attach(s);
  }
  // Bodies wait until all colliders are sorted, so one that gained five members is rebuilt once
  // and not five times.
  RebuildDirtyBodies();
}

void Impl::RebuildDirtyBodies() {
  if (!bodiesDirty) return;
  bodiesDirty = false;
  for (size_t i = 0; i < bodies.size(); ++i)
    if (bodies[i]->live && bodies[i]->dirty) RebuildBody(*bodies[i]);
}

// Finds where a collider sits in the body object's rigid frame, which has no scale. The body's
// scale therefore goes into the offset: at scale 2, a child at local x = 1.5 sits at x = 3. The
// shape is rebuilt only when it is dirty or its total scale changed.
Impl::Placing Impl::PlaceInBody(ColliderState& s, const Object& bodyObject, const Mat4& bodyScale, ScaledPose& pose) {
  Mat4 rel;
  if (!RelativeMatrix(s.collider->object(), &bodyObject, rel)) {
    structureDirty = true;  // it was moved out from under the body
    return Placing::NotBelow;
  }
  FillChain(s.collider->object(), s.chain);
  s.posedLevels = LevelsBelow(s.chain, &bodyObject);
  pose = PoseFromMatrix(bodyScale * rel, s.shapeOrigin);
  if (!s.shapeDirty && SameScale(pose.scale, s.builtScale)) return Placing::Placed;
  const bool built = BuildShape(s, pose.scale);
  // Building may move the shape's origin (a mesh's centre), so the pose is taken again.
  pose = PoseFromMatrix(bodyScale * rel, s.shapeOrigin);
  return built ? Placing::Rebuilt : Placing::ShapeFailed;
}

// Rebuilds shape, mass, pose and followers from the components. The Bullet body is out of the
// world while they change and goes back in at the end.
void Impl::RebuildBody(BodyState& b) {
  b.dirty = false;
  Rigidbody& rb = *b.rb;
  btRigidBody* body = b.rigid();
  RemoveProxy(b.main);
  // RecomputeWriteOrder lists only bodies that are not kinematic, so a switch either way changes
  // the list.
  if (b.kinematic != rb.isKinematic()) bodyOrderDirty = true;
  b.kinematic = rb.isKinematic();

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
    ScaledPose cp;
    const Placing placing = PlaceInBody(*m, bo, bodyScale, cp);
    // The collider no longer sits below this body. It is left out of the new shape but stays in
    // the list until the next RebuildStructure finds its owner.
    if (placing == Placing::NotBelow) {
      ++i;
      continue;
    }
    if (placing == Placing::ShapeFailed) {
      m->role = Role::None;
      m->body = nullptr;
      b.members.erase(b.members.begin() + static_cast<long>(i));
      continue;
    }
    children.push_back({m, cp.pose});
    ++i;
  }

  const float mass = UsableMass(rb);
  const bool comOverride = rb.centerOfMassSet_, inertiaOverride = rb.inertiaSet_;
  std::vector<MassPart> parts;
  parts.reserve(children.size());
  for (const Child& c : children) {
    const btMatrix3x3& r = c.pose.getBasis();
    glm::mat3 rotation;
    // Bullet indexes a matrix by row first and glm by column first, so the indices swap here and
    // again for the principal axes below.
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) rotation[col][row] = r[row][col];
    parts.push_back({FromBt(c.pose.getOrigin()), rotation, c.s->volume});
  }
  const MassProperties props = ComputeMassProperties(
      mass, parts,
      [&](size_t i, float partMass) {
        btVector3 li(0, 0, 0);
        children[i].s->shape->calculateLocalInertia(partMass, li);
        return FromBt(li);
      },
      comOverride ? std::optional<Vec3>(rb.centerOfMass_) : std::nullopt,
      inertiaOverride ? std::optional<Vec3>(rb.inertia_) : std::nullopt);
  const btVector3 com = ToBt(props.centerOfMass);
  btMatrix3x3 principalAxes;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) principalAxes[row][col] = props.principalAxes[col][row];
  btVector3 principal = ToBt(props.principalInertia);

  btCollisionShape* shape = b.emptyShape.get();
  b.main.colliders.clear();
  b.main.compound.reset();
  // The body's Bullet frame becomes the shape's own frame, so its inertia needs no turning. A
  // given centre of mass or inertia may not fit that frame and takes the other branch.
  if (children.size() == 1 && !comOverride && !inertiaOverride) {
    // One shape with its centre where the mass is: give it to Bullet as it is, no compound.
    b.comOffset = children[0].pose;
    shape = children[0].s->shape.get();
    shape->calculateLocalInertia(mass, principal);
  } else {
    b.comOffset = btTransform(principalAxes, com);
    if (!children.empty()) {
      b.main.compound = std::make_unique<btCompoundShape>(children.size() > 8, static_cast<int>(children.size()));
      // Bullet keeps a body's origin at its centre of mass, so children are moved into that frame.
      // With the centre at (0, 1, 0) and unturned axes, a child at the object's origin goes in at
      // (0, -1, 0).
      const btTransform inv = b.comOffset.inverse();
      for (const Child& c : children) b.main.compound->addChildShape(inv * c.pose, c.s->shape.get());
      shape = b.main.compound.get();
    }
  }
  b.comOffsetInverse = b.comOffset.inverse();
  b.comLocal = FromBt(b.comOffset.getOrigin());
  b.inertiaLocal = FromBt(principal);
  // childIndex must follow the order of addChildShape above, because CollectPairs uses Bullet's
  // child index to find the collider that was touched.
  for (size_t i = 0; i < children.size(); ++i) {
    ColliderState* s = children[i].s;
    s->proxy = &b.main;
    s->childIndex = static_cast<int>(i);
    b.main.colliders.push_back(s);
  }
  b.main.layers = LayersOf(b.main);

  body->setCollisionShape(shape);
  if (b.kinematic) {
    body->setMassProps(0, btVector3(0, 0, 0));
    MakeKinematic(*body);
  } else {
    body->setCollisionFlags(body->getCollisionFlags() &
                            ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    // Undoes what MakeKinematic set; otherwise a body that turned dynamic would never fall asleep.
    if (body->getActivationState() == DISABLE_DEACTIVATION) body->forceActivationState(ACTIVE_TAG);
    body->setMassProps(mass, principal);
  }
  body->updateInertiaTensor();
  b.mass = rb.mass();
  const btTransform t = bp.pose * b.comOffset;
  body->setWorldTransform(t);
  // Bullet derives a kinematic body's velocity from the difference between these two transforms.
  // Setting both keeps a shift of the centre of mass from looking like motion.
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
    ScaledPose fp;
    const Placing placing = PlaceInBody(*s, bo, bodyScale, fp);
    if (placing == Placing::NotBelow) continue;
    // A follower whose shape cannot be rebuilt keeps the one it had.
    if (placing == Placing::Rebuilt) f->object->setCollisionShape(s->shape.get());
    // Relative to the centre of mass frame, so that the Bullet body's transform times this offset
    // is the follower's pose. With the centre at x = 1 and the follower at x = 3, unturned, the
    // offset is 2.
    f->followOffset = b.comOffsetInverse * fp.pose;
    f->layers = LayersOf(*f);
  }

  // Must come after setMassProps, because Bullet stores gravity as a force that depends on the
  // mass, and before AddProxy, because adding a body applies the world's gravity unless the flag
  // forbids it.
  ApplyBodyFields(b, true);
  AddProxy(b.main);
  body->activate(true);
  PlaceFollowers(b);
  for (Proxy* f : b.followers) {
    // The follower may have jumped to a new offset; equal transforms keep that jump from counting
    // as velocity.
    f->object->setInterpolationWorldTransform(f->object->getWorldTransform());
    AddProxy(*f);
  }
}

// Copies the component's fields into Bullet, each group only when it changed since the last call.
// With force everything is written, as a rebuilt body needs.
void Impl::ApplyBodyFields(BodyState& b, bool force) {
  Rigidbody& rb = *b.rb;
  btRigidBody* body = b.rigid();
  const float dt = Time::fixedDeltaTime > 0 ? Time::fixedDeltaTime : 0.02f;
  // Damping depends on the step length, so a changed fixed step calls for new values too.
  // dampingStep is not updated here: each body has to compare against the old value first.
  if (force || rb.drag() != b.drag || rb.angularDrag() != b.angularDrag || dt != dampingStep) {
    b.drag = rb.drag();
    b.angularDrag = rb.angularDrag();
    body->setDamping(BulletDamping(rb.drag(), dt), BulletDamping(rb.angularDrag(), dt));
  }
  if (force || rb.useGravity() != b.useGravity) {
    b.useGravity = rb.useGravity();
    if (rb.useGravity()) {
      body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body->setGravity(dynamics.getGravity());
    } else {
      // Zero gravity alone would not last: Bullet sets it again when the body is added or the
      // world's gravity changes, unless this flag is on.
      body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body->setGravity(btVector3(0, 0, 0));
    }
  }
  if (force || rb.constraints() != b.constraints) {
    b.constraints = rb.constraints();
    using namespace RigidbodyConstraints;
    const int c = rb.constraints();
    // A factor of 0 blocks motion along a world axis, so FreezePositionY alone gives (1, 0, 1).
    body->setLinearFactor(
        btVector3(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1, c & FreezePositionZ ? 0 : 1));
    body->setAngularFactor(
        btVector3(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1, c & FreezeRotationZ ? 0 : 1));
  }
  if (force || rb.sleepThreshold() != b.sleepThreshold) {
    b.sleepThreshold = rb.sleepThreshold();
    // The threshold is kinetic energy per kilogram, E = v^2 / 2.
    const float energy = rb.sleepThreshold() >= 0 ? rb.sleepThreshold() : settings.sleepThreshold;
    // The default energy of 0.005 gives sqrt(0.01) = 0.1, used as m/s for linear and rad/s for
    // angular speed. The clamp keeps a negative setting out of the root.
    const float v = std::sqrt(2 * std::max(0.0f, energy));
    body->setSleepingThresholds(v, v);
  }
  b.maxAngularVelocity = rb.maxAngularVelocity();
}

// Orders dynamic bodies by the length of their parent chain, so a parent's pose is written before
// its child's; the other way round, moving the parent would carry the child off its written pose.
// Bodies of equal depth keep their registration order. nested is worked out for kinematic bodies
// too, though they are not in the list.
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
  std::stable_sort(writeOrder.begin(), writeOrder.end(),
                   [](const BodyState* x, const BodyState* y) { return x->depth < y->depth; });
}

}  // namespace engine
