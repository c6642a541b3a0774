/*
 * Turns calls on a rigid body component into Bullet calls on the body that the physics world keeps
 * for it. Enabling asks the world for a body, reached through state_, and the teardown paths hand
 * it back; without one, methods fall back to the transform or stored fields. Field edits only
 * raise a counter, and mass-centre or inertia edits raise dirty flags, so the work waits for a
 * later sync. Pushes and velocity writes force that sync first through Ready, then test state_
 * again before touching Bullet.
 */
#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

namespace {

// Null when the object's world has no physics system; Enabled then leaves the component without a
// body.
Impl* ImplOf(const Component& c) {
  auto* w = c.object().world().GetSystem<PhysicsWorld>();
  return w ? &w->impl() : nullptr;
}

// Inertia in world axes times a vector: what turns an angular acceleration into a torque.
btVector3 WorldInertiaTimes(const btRigidBody& body, const btVector3& v) {
  const btMatrix3x3& r = body.getWorldTransform().getBasis();
  // The inverse inertia is stored per local axis, so the vector goes into the body's frame, is
  // scaled there and is turned back.
  const btVector3 local = r.transpose() * v;
  const btVector3 inv = body.getInvInertiaDiagLocal();
  // A zero inverse means the axis cannot turn, so it gets no torque instead of a division by zero.
  // An inverse of 0.5 is an inertia of 2, so an acceleration of 3 gives a torque of 6.
  auto safe = [](float x) { return x > 0 ? 1.0f / x : 0.0f; };
  const btVector3 scaled(local.x() * safe(inv.x()), local.y() * safe(inv.y()), local.z() * safe(inv.z()));
  return r * scaled;
}

// Whether a push acts at all: a zero push wakes nothing, and one that must not wake the body
// leaves a sleeping body alone (Bullet would keep the velocity and release it on waking).
bool Pushes(const btRigidBody& body, const Vec3& v, bool wake) {
  // Written as a negated test so that a NaN push is refused too.
  if (!(glm::dot(v, v) > 0)) return false;
  return wake || body.isActive();
}

// Calls made right after a body was added or changed act on the body as the fields describe it.
void Ready(BodyState* b) {
  if (!b) return;
  // Any pending structural change needs the full sync; otherwise refreshing this one body's fields
  // is enough.
  if (b->dirty || b->impl->structureDirty || b->impl->bodiesDirty) b->impl->SyncStructure();
  else b->impl->ApplyBodyFields(*b, false);
}

}  // namespace

Rigidbody::~Rigidbody() {
  if (state_) state_->impl->RemoveBody(*state_);
}

void Rigidbody::Enabled() {
  if (Impl* impl = ImplOf(*this)) impl->AddBody(*this);
}

void Rigidbody::Disabled() {
  if (state_) state_->impl->RemoveBody(*state_);
}

void Rigidbody::Destroyed() {
  if (state_) state_->impl->RemoveBody(*state_);
}

void Rigidbody::Changed() {
  // Marks that something changed without saying what. With no body yet, the value simply stays in
  // its field.
  if (state_) ++state_->impl->componentChanges;
}

Vec3 Rigidbody::velocity() const { return state_ ? FromBt(state_->rigid()->getLinearVelocity()) : Vec3(0); }

void Rigidbody::SetVelocity(const Vec3& v) {
  Ready(state_);
  if (!state_ || isKinematic_) return;
  state_->rigid()->setLinearVelocity(ToBt(v));
  // A zero velocity is written but does not wake a sleeping body.
  if (glm::dot(v, v) > 0) state_->rigid()->activate(true);
}

Vec3 Rigidbody::angularVelocity() const { return state_ ? FromBt(state_->rigid()->getAngularVelocity()) : Vec3(0); }

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  Ready(state_);
  if (!state_ || isKinematic_) return;
  state_->rigid()->setAngularVelocity(ToBt(w));
  if (glm::dot(w, w) > 0) state_->rigid()->activate(true);
}

Vec3 Rigidbody::centerOfMass() const {
  if (!state_) return centerOfMassSet_ ? centerOfMass_ : Vec3(0);
  // Even this getter may run a pending rebuild, so state_ is read again afterwards.
  state_->impl->SyncStructure();
  return state_ ? state_->comLocal : centerOfMass_;
}

namespace {
// Only marks the body, so several edits in a row share one rebuild.
void Rebuild(physics_detail::BodyState* b) {
  if (!b) return;
  b->dirty = true;
  b->impl->bodiesDirty = true;
}
}  // namespace

void Rigidbody::SetCenterOfMass(const Vec3& local) {
  centerOfMassSet_ = true;
  centerOfMass_ = local;
  Rebuild(state_);
}

void Rigidbody::ResetCenterOfMass() {
  centerOfMassSet_ = false;
  Rebuild(state_);
}

Vec3 Rigidbody::worldCenterOfMass() const {
  if (!state_) return transform().TransformPoint(centerOfMass());
  state_->impl->SyncStructure();
  // Bullet places a body's origin at its centre of mass, so no offset is added here, unlike the
  // object pose used by position().
  return state_ ? FromBt(state_->rigid()->getWorldTransform().getOrigin()) : transform().position();
}

Vec3 Rigidbody::inertiaTensor() const {
  if (!state_) return inertiaSet_ ? inertia_ : Vec3(0);
  state_->impl->SyncStructure();
  return state_ ? state_->inertiaLocal : inertia_;
}

void Rigidbody::SetInertiaTensor(const Vec3& principal) {
  inertiaSet_ = true;
  // Keeps each moment above zero so it can be inverted: (0, 2, 3) is stored as (0.000001, 2, 3).
  inertia_ = glm::max(principal, Vec3(1e-6f));
  Rebuild(state_);
}

void Rigidbody::ResetInertiaTensor() {
  inertiaSet_ = false;
  Rebuild(state_);
}

Vec3 Rigidbody::position() const {
  if (!state_) return transform().position();
  return FromBt(state_->impl->ObjectPose(*state_).getOrigin());
}

Quat Rigidbody::rotation() const {
  if (!state_) return transform().rotation();
  return FromBt(state_->impl->ObjectPose(*state_).getRotation());
}

void Rigidbody::MovePosition(const Vec3& p) {
  if (!state_) {
    transform().SetPosition(p);
    return;
  }
  // Only records the target; a second call before it is consumed replaces the first. Rotation has
  // its own flag, so either can be requested alone.
  state_->hasMovePosition = true;
  state_->impl->movesPending = true;
  state_->movePosition = p;
}

void Rigidbody::MoveRotation(const Quat& q) {
  if (!state_) {
    transform().SetRotation(q);
    return;
  }
  state_->hasMoveRotation = true;
  state_->impl->movesPending = true;
  state_->moveRotation = q;
}

Vec3 Rigidbody::interpolatedPosition() const {
  if (!state_) return transform().position();
  if (interpolation_ != RigidbodyInterpolation::Interpolate) return position();
  // The clamp prevents drawing beyond the last step. From x = 0 to x = 10 at 0.25, the drawn x is
  // 2.5.
  return glm::mix(state_->prevPos, state_->currPos, math::Clamp01(Time::fixedInterpolation));
}

Quat Rigidbody::interpolatedRotation() const {
  if (!state_) return transform().rotation();
  if (interpolation_ != RigidbodyInterpolation::Interpolate) return rotation();
  return glm::slerp(state_->prevRot, state_->currRot, math::Clamp01(Time::fixedInterpolation));
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode, bool wake) {
  Ready(state_);
  if (!state_ || isKinematic_ || !Pushes(*state_->rigid(), force, wake)) return;
  btRigidBody* b = state_->rigid();
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(f); break;
    // Bullet divides by mass, so multiplying first cancels it: 3 m/s^2 on 2 kg becomes 6 N. The
    // floor keeps a zero mass from wiping out the push.
    case ForceMode::Acceleration: b->applyCentralForce(f * std::max(mass_, 1e-4f)); break;
    case ForceMode::Impulse: b->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b->applyCentralImpulse(f * std::max(mass_, 1e-4f)); break;
  }
  // Activating also restarts the sleep countdown, which is why callers holding a resting body pass
  // false.
  if (wake) b->activate(true);
}

void Rigidbody::AddRelativeForce(const Vec3& localForce, ForceMode mode, bool wake) {
  // Only the rotation is applied, so the object's scale does not change the force.
  AddForce(transform().rotation() * localForce, mode, wake);
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode, bool wake) {
  Ready(state_);
  if (!state_ || isKinematic_ || !Pushes(*state_->rigid(), torque, wake)) return;
  btRigidBody* b = state_->rigid();
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: b->applyTorque(t); break;
    // Inertia plays the part mass plays in AddForce, but it depends on direction, hence the full
    // world-space product.
    case ForceMode::Acceleration: b->applyTorque(WorldInertiaTimes(*b, t)); break;
    case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b->applyTorqueImpulse(WorldInertiaTimes(*b, t)); break;
  }
  if (wake) b->activate(true);
}

void Rigidbody::AddRelativeTorque(const Vec3& localTorque, ForceMode mode, bool wake) {
  AddTorque(transform().rotation() * localTorque, mode, wake);
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode, bool wake) {
  Ready(state_);
  if (!state_ || isKinematic_ || !Pushes(*state_->rigid(), force, wake)) return;
  btRigidBody* b = state_->rigid();
  // The lever arm starts at the centre of mass, not the object's origin. An arm of (0, 0, 2) with
  // a force of (3, 0, 0) adds a torque of 6 about y.
  const btVector3 rel = ToBt(worldPoint) - b->getWorldTransform().getOrigin();
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: b->applyForce(f, rel); break;
    // Only mass is cancelled here; the resulting spin still depends on the body's inertia.
    case ForceMode::Acceleration: b->applyForce(f * std::max(mass_, 1e-4f), rel); break;
    case ForceMode::Impulse: b->applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: b->applyImpulse(f * std::max(mass_, 1e-4f), rel); break;
  }
  if (wake) b->activate(true);
}

Vec3 Rigidbody::GetPointVelocity(const Vec3& worldPoint) const {
  Ready(state_);
  if (!state_) return Vec3(0);
  const btRigidBody* b = state_->rigid();
  // Adds the spin's share, angular velocity crossed with the arm, to the linear velocity.
  return FromBt(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getWorldTransform().getOrigin()));
}

Vec3 Rigidbody::GetRelativePointVelocity(const Vec3& localPoint) const {
  return GetPointVelocity(transform().TransformPoint(localPoint));
}

bool Rigidbody::IsSleeping() const { return state_ && !isKinematic_ && !state_->rigid()->isActive(); }

void Rigidbody::Sleep() {
  if (!state_ || isKinematic_) return;
  btRigidBody* b = state_->rigid();
  // Velocities are cleared first because Bullet would otherwise keep them through sleep and
  // release them on waking.
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  b->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (state_) state_->rigid()->activate(true);
}

// Registering the setters sends property writes through Assign, so the world hears of them. Centre
// of mass and inertia overrides are not registered and can only be set from code.
VARNOK_COMPONENT(Rigidbody, engine::Component) {
  t.Property("mass", &Rigidbody::mass, &Rigidbody::SetMass);
  t.Property("drag", &Rigidbody::drag, &Rigidbody::SetDrag);
  t.Property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::SetAngularDrag);
  t.Property("useGravity", &Rigidbody::useGravity, &Rigidbody::SetUseGravity);
  t.Property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic);
  t.Property("constraints", &Rigidbody::constraints, &Rigidbody::SetConstraints);
  t.Property("interpolation", &Rigidbody::interpolation, &Rigidbody::SetInterpolation);
  t.Property("sleepThreshold", &Rigidbody::sleepThreshold, &Rigidbody::SetSleepThreshold);
  t.Property("maxAngularVelocity", &Rigidbody::maxAngularVelocity, &Rigidbody::SetMaxAngularVelocity);
}

}  // namespace engine
