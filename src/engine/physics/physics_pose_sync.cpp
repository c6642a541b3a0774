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
    // Under a live body, the links from the body's object up are the body's own chain, looked at
    // in the loop over bodies below.
    const bool underBody = s.body && s.body->live && (s.role == Role::Member || s.role == Role::Follower);
    const size_t watched = underBody ? std::min(s.posedLevels, s.chain.size()) : s.chain.size();
    ChainState chain = ChainState::Same;
    if (!ChainUntouched(s.chain, watched)) {
      chain = CheckChain(o, s.chain, s.posedLevels);
      if (chain == ChainState::Same) TakeVersions(s.chain, watched);
    }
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
    if (MaterialChanged(s)) RefreshMaterial(s);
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
    if (BodyFieldsChanged(b, Time::fixedDeltaTime > 0 ? Time::fixedDeltaTime : 0.02f, dampingStep))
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
    // A body that did not move keeps the pose it was drawn at, like its object above.
    if (!b.main.inWorld || (!b.rigid()->isActive() && !b.nested)) continue;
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

void PhysicsWorld::Render() {
  // Interpolated poses are for the eye only: written here, taken back in BeginFrame.
  const float alpha = math::Clamp01(Time::fixedInterpolation);
  for (BodyState* b : impl_->writeOrder) {
    if (!b->live || b->rb->interpolation != RigidbodyInterpolation::Interpolate) continue;
    Transform& t = b->rb->object().transform();
    b->savedLocalPos = t.localPosition();
    b->savedLocalRot = t.localRotation();
    t.SetPosition(glm::mix(b->prevPos, b->currPos, alpha));
    t.SetRotation(glm::slerp(b->prevRot, b->currRot, alpha));
    b->drawnLocalPos = t.localPosition();
    b->drawnLocalRot = t.localRotation();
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
    if (t.localPosition() != b->drawnLocalPos || t.localRotation() != b->drawnLocalRot) continue;
    t.SetLocalPosition(b->savedLocalPos);
    t.SetLocalRotation(b->savedLocalRot);
  }
}

}  // namespace engine
