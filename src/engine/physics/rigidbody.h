#pragma once
// A rigid body: gives its object (and the colliders on it and below it) mass, velocity and forces,
// simulated by the physics world at the fixed step.
#include "engine/core/object.h"

namespace engine {

namespace physics_detail {
struct BodyState;
struct Impl;
}  // namespace physics_detail

enum class ForceMode {
  Force,           // newtons, over the step
  Acceleration,    // m/s^2 over the step, mass ignored
  Impulse,         // N*s, at once
  VelocityChange,  // m/s, at once, mass ignored
};

// Bit flags for Rigidbody::constraints.
namespace RigidbodyConstraints {
enum : int {
  None = 0,
  FreezePositionX = 1 << 1,
  FreezePositionY = 1 << 2,
  FreezePositionZ = 1 << 3,
  FreezeRotationX = 1 << 4,
  FreezeRotationY = 1 << 5,
  FreezeRotationZ = 1 << 6,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};
}

enum class RigidbodyInterpolation {
  None,         // drawn at the pose of the last step
  Interpolate,  // drawn between the last two steps' poses (see PhysicsWorld::Render)
};

class Rigidbody : public Component {
 public:
  ~Rigidbody() override;

  // ---- editor-set; changes made by code are taken over at the next step ----
  // Written through setters so that the physics world hears of changes instead of comparing
  // every body every step.
  float mass() const { return mass_; }
  void SetMass(float v) { Assign(mass_, v); }
  // Linear damping, 1/s.
  float drag() const { return drag_; }
  void SetDrag(float v) { Assign(drag_, v); }
  // Angular damping, 1/s.
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float v) { Assign(angularDrag_, v); }
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool v) { Assign(useGravity_, v); }
  // Moved by its transform (or MovePosition), pushes dynamic bodies, is not pushed itself.
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool v) { Assign(isKinematic_, v); }
  // RigidbodyConstraints bits.
  int constraints() const { return constraints_; }
  void SetConstraints(int v) { Assign(constraints_, v); }
  RigidbodyInterpolation interpolation() const { return interpolation_; }
  void SetInterpolation(RigidbodyInterpolation v) { Assign(interpolation_, v); }
  // Mass-normalised kinetic energy below which the body may fall asleep; negative: the world's.
  float sleepThreshold() const { return sleepThreshold_; }
  void SetSleepThreshold(float v) { Assign(sleepThreshold_, v); }
  // rad/s; keeps thrown cargo from spinning wildly.
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float v) { Assign(maxAngularVelocity_, v); }

  // ---- state held by the simulation ----
  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // rad/s, world space
  void SetAngularVelocity(const Vec3& w);

  // Local centre of mass, in the object's frame. Computed from the colliders (by volume) unless
  // set; ResetCenterOfMass goes back to computed.
  Vec3 centerOfMass() const;
  void SetCenterOfMass(const Vec3& local);
  void ResetCenterOfMass();
  Vec3 worldCenterOfMass() const;
  // Principal moments of inertia (local axes), computed from the colliders unless set.
  Vec3 inertiaTensor() const;
  void SetInertiaTensor(const Vec3& principal);
  void ResetInertiaTensor();

  // Pose of the body as the simulation holds it (the object's transform between steps).
  Vec3 position() const;
  Quat rotation() const;
  // Kinematic bodies: move there over the next step, carrying what rests on them. Dynamic
  // bodies: a teleport.
  void MovePosition(const Vec3& position);
  void MoveRotation(const Quat& rotation);
  // Pose to draw this frame: between the last two steps when interpolating.
  Vec3 interpolatedPosition() const;
  Quat interpolatedRotation() const;

  // Forces act on the next step. A call with a force wakes the body; a zero force does nothing and
  // wakes nothing. With `wake` false the force acts on an awake body without restarting its sleep
  // countdown (what holds a resting body, such as its wheels' springs), and a sleeping body is
  // left as it is.
  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force, bool wake = true);
  void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force, bool wake = true);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force, bool wake = true);
  void AddRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force, bool wake = true);
  void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force,
                          bool wake = true);

  // Velocity of a point fixed to the body, given in world space / in the object's frame.
  Vec3 GetPointVelocity(const Vec3& worldPoint) const;
  Vec3 GetRelativePointVelocity(const Vec3& localPoint) const;

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  physics_detail::BodyState* state() const { return state_; }

 protected:
  void Enabled() override;
  void Disabled() override;
  void Destroyed() override;

  template <class T> void Assign(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Changed();
  }
  void Changed();

 private:
  friend struct physics_detail::BodyState;
  friend struct physics_detail::Impl;
  physics_detail::BodyState* state_ = nullptr;
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  int constraints_ = RigidbodyConstraints::None;
  RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
  float sleepThreshold_ = -1.0f;
  float maxAngularVelocity_ = 7.0f;
  // Set by code, kept here so that a body not yet live (or rebuilt) still gets them.
  bool centerOfMassSet_ = false;
  Vec3 centerOfMass_{0, 0, 0};
  bool inertiaSet_ = false;
  Vec3 inertia_{1, 1, 1};
};

}  // namespace engine
