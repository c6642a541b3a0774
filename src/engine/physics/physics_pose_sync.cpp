// Keeping Bullet and the objects in step: code that moved, reparented or reshaped things is noticed
// before each step; after it, the bodies' poses are written back, parents before children, and
// interpolated poses are shown between steps.
#include "engine/core/time.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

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

void Impl::TakeDrawnPose(BodyState& b) {
  const btTransform p = ObjectPose(b);
  b.currPos = FromBt(p.getOrigin());
  b.currRot = FromBt(p.getRotation());
}

void Impl::PlaceFollowers(BodyState& b) {
  const btTransform& t = b.rigid()->getWorldTransform();
  for (Proxy* f : b.followers) {
    f->object->setWorldTransform(t * f->followOffset);
    if (f->inWorld && !f->object->isActive()) dynamics.updateSingleAabb(f->object.get());
  }
}

void Impl::SyncStructure() {
  if (syncing) return;
  syncing = true;
  if (structureDirty || bodiesDirty || bodyOrderDirty) stepEntriesDirty = true;
  if (structureDirty) RebuildStructure();
  RebuildDirtyBodies();
  if (bodyOrderDirty) RecomputeWriteOrder();
  syncing = false;
}

bool Impl::NothingToLookAt(float dt) const {
  return !structureDirty && !bodiesDirty && !bodyOrderDirty && !movesPending && dt == dampingStep &&
         componentChanges == seenComponentChanges && TransformWritesSeen() &&
         world.destroyMarks() == seenDestroyMarks && world.layerChanges() == seenLayerChanges;
}

void Impl::LookedAtEverything() {
  seenComponentChanges = componentChanges;
  seenTransformWrites = world.watchedTransformWrites();
  seenDestroyMarks = world.destroyMarks();
  seenLayerChanges = world.layerChanges();
  movesPending = false;
}

void Impl::Sync() {
  if (syncing) return;
  const float dt = Time::fixedDeltaTime > 0 ? Time::fixedDeltaTime : 0.02f;
  // A world at rest that code left alone: nothing below would find anything.
  if (NothingToLookAt(dt)) return;
  syncing = true;
  if (structureDirty) RebuildStructure();

  removeScratch.clear();
  // Nearly every look finds nothing changed, so the time goes into fetching the states and
  // components from memory: all states are asked for at once, the components a few ahead.
  const size_t colliderCount = colliders.size();
  for (const auto& s : colliders) PrefetchLines(s.get(), sizeof(ColliderState));
  for (size_t i = 0; i < colliderCount; ++i) {
    if (i + 4 < colliderCount) {
      const ColliderState& ahead = *colliders[i + 4];
      PrefetchLines(ahead.collider, sizeof(BoxCollider));
      Prefetch(&ahead.collider->object());
      if (ahead.posedLevels > 0 || !ahead.body) Prefetch(ahead.chain.data());
    }
    ColliderState& s = *colliders[i];
    if (!s.live) continue;
    Collider& c = *s.collider;
    // Destroyed objects stay in the tree until the frame ends; they should stop touching now.
    // Destroying an object marks each of its components, and those of its children, at once.
    if (c.destroyed()) {
      removeScratch.push_back(&s);
      continue;
    }
    Object& o = c.object();
    // Under a body, the links from the body's object up are the body's own chain, looked at in
    // the loop over bodies below (a body that goes away takes its colliders' `body` with it).
    const bool underBody = s.body && (s.role == Role::Member || s.role == Role::Follower);
    const size_t watched = underBody ? std::min(s.posedLevels, s.chain.size()) : s.chain.size();
    ChainState chain = ChainState::Same;
    if (!ChainUntouched(s.chain, watched)) {
      chain = CheckChain(o, s.chain, s.posedLevels);
      if (chain == ChainState::Same) TakeVersions(s.chain, watched);
    }
    if (chain == ChainState::Reparented || c.isTrigger() != s.lastTrigger) {
      structureDirty = true;
      continue;
    }
    if (o.layer() != s.layer) {
      s.layer = o.layer();
      if (s.proxy) {
        if (s.proxy->main) {
          s.proxy->body->dirty = true;
          bodiesDirty = true;
        } else {
          RefilterProxy(*s.proxy);
        }
      }
    }
    if (MaterialChanged(s)) RefreshMaterial(s);
    if (ShapeKeyChanged(s) || c.center() != s.lastCenter) {
      s.shapeDirty = true;
      s.lastCenter = c.center();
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
  const size_t bodyCount = bodies.size();
  for (const auto& b : bodies) Prefetch(b.get());
  for (size_t i = 0; i < bodyCount; ++i) {
    if (i + 4 < bodyCount) {
      const BodyState& ahead = *bodies[i + 4];
      PrefetchLines(ahead.rb, sizeof(Rigidbody));
      Prefetch(ahead.chain.data());
    }
    if (i + 2 < bodyCount) {
      const BodyState& ahead = *bodies[i + 2];
      if (!ahead.chain.empty()) Prefetch(&ahead.chain[0].object->transform());
    }
    BodyState& b = *bodies[i];
    if (!b.live) continue;
    Rigidbody& rb = *b.rb;
    if (rb.destroyed()) {
      removeBodyScratch.push_back(&b);
      continue;
    }
    ChainState chain = ChainState::Same;
    if (!ChainUntouched(b.chain, b.chain.size())) {
      chain = CheckChain(rb.object(), b.chain, b.chain.size());
      if (chain == ChainState::Same) TakeVersions(b.chain, b.chain.size());
    }
    if (chain == ChainState::Reparented) {
      FillChain(rb.object(), b.chain);
      bodyOrderDirty = true;
      structureDirty = true;
    }
    if (rb.isKinematic() != b.kinematic) {
      // Exact meshes may ride kinematic bodies only: who goes where has to be decided again.
      structureDirty = true;
      b.dirty = true;
      bodiesDirty = true;
    }
    if (rb.mass() != b.mass) {
      b.dirty = true;
      bodiesDirty = true;
    }
    if (b.dirty) continue;
    if (BodyFieldsChanged(b, dt, dampingStep)) ApplyBodyFields(b, false);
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
  LookedAtEverything();
  stepEntriesDirty = true;
  syncing = false;
}

void Impl::MakeStepEntries() {
  stepEntriesDirty = false;
  stepEntries.clear();
  auto add = [&](BodyState& b) {
    if (!b.live || !b.main.inWorld) return;
    StepEntry e;
    e.rigid = b.rigid();
    e.body = &b;
    e.interpolate = b.rb->interpolation() == RigidbodyInterpolation::Interpolate;
    e.kinematic = b.kinematic;
    e.nested = b.nested;
    for (const Proxy* f : b.followers) e.triggerFollowers |= f->trigger;
    stepEntries.push_back(e);
  };
  for (BodyState* b : writeOrder) add(*b);
  for (auto& b : bodies)
    if (b->kinematic) add(*b);
}

void Impl::PostStep() {
  // Parents come before their children here, so a body's chain is taken after every body above
  // it was written, and after its own pose: the next step finds it as it was left.
  // A body that did not move keeps its pose, and the pose it was drawn at. Kinematic bodies are
  // moved by their transforms, not written back; only what they are drawn at follows Bullet.
  const bool writesSeen = TransformWritesSeen();
  const size_t count = stepEntries.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + 4 < count) Prefetch(stepEntries[i + 4].rigid);
    const StepEntry& e = stepEntries[i];
    if (!e.rigid->isActive() && !e.nested) continue;
    BodyState& b = *e.body;
    if (!e.kinematic) {
      SetObjectPose(b, e.rigid->getWorldTransform());
      PlaceFollowers(b);
      RefreshChainPoses(b.chain);
    }
    if (e.interpolate) TakeDrawnPose(b);
  }
  OwnWritesDone(writesSeen);
  for (auto& p : proxies)
    if (p->wakeForStep) {
      p->wakeForStep = false;
      if (!p->body) p->object->forceActivationState(ISLAND_SLEEPING);
    }
}

void PhysicsWorld::Render() {
  // Interpolated poses are for the eye only: written here, taken back in BeginFrame.
  const float alpha = math::Clamp01(Time::fixedInterpolation);
  const bool writesSeen = impl_->TransformWritesSeen();
  for (BodyState* b : impl_->writeOrder) {
    if (!b->live || b->rb->interpolation() != RigidbodyInterpolation::Interpolate) continue;
    Transform& t = b->rb->object().transform();
    b->savedLocalPos = t.localPosition();
    b->savedLocalRot = t.localRotation();
    t.SetPosition(glm::mix(b->prevPos, b->currPos, alpha));
    t.SetRotation(glm::slerp(b->prevRot, b->currRot, alpha));
    b->drawnLocalPos = t.localPosition();
    b->drawnLocalRot = t.localRotation();
    b->drawn = true;
  }
  impl_->OwnWritesDone(writesSeen);
}

void PhysicsWorld::BeginFrame() {
  auto& order = impl_->writeOrder;
  const bool writesSeen = impl_->TransformWritesSeen();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    BodyState* b = *it;
    if (!b->drawn) continue;
    b->drawn = false;
    if (!b->live) continue;
    Transform& t = b->rb->object().transform();
    // Moved by code after drawing: that move wins and is pushed into Bullet at the next step.
    if (t.localPosition() != b->drawnLocalPos || t.localRotation() != b->drawnLocalRot) continue;
    t.SetLocalPosition(b->savedLocalPos);
    t.SetLocalRotation(b->savedLocalRot);
  }
  impl_->OwnWritesDone(writesSeen);
}

}  // namespace engine
