#pragma once
// A raycast wheel. The wheel's object sits on the body at the top of the suspension travel; each
// physics step a ray down the body's up axis finds the ground, the spring pushes the body there,
// and the tyre's grip acts at the contact patch. A child named "Model", if present, is moved and
// turned to show the wheel where it is.
#include "engine/core/behaviour.h"
#include "engine/vehicle/tyre.h"

namespace engine {
class Rigidbody;
class Collider;
}  // namespace engine

namespace engine::vehicle {

class Wheel : public engine::Behaviour {
 public:
  // ---- editor-set ----
  float radius = 0.5f;
  float suspensionLength = 0.35f;
  float springFrequency = 1.7f;
  float dampingRatio = 0.5f;
  float grip = 1.0f;
  float lateralStiffness = 0.6f;
  bool steerable = false;
  bool driven = true;
  bool handbrakeWheel = false;  // held by the handbrake
  float brakeShare = 1.0f;      // share of the truck's brake force on this wheel
  // Side forces act this far from the contact patch towards the body's centre of mass height;
  // 0 is at the ground, 1 at the centre of mass. Keeps a tall truck from rolling over too eagerly.
  float rollInfluence = 0.35f;

  // ---- state, refreshed every physics step ----
  bool grounded = false;
  float compression = 0;  // metres of travel used, 0..suspensionLength
  float load = 0;         // newtons on the tyre
  Vec3 contactPoint{0, 0, 0};
  Vec3 contactNormal{0, 1, 0};
  Ref<Collider> groundCollider;
  Vec3 contactVelocity{0, 0, 0};  // of the body at the contact, against the ground's own motion
  float steerAngle = 0;           // degrees, positive to the right
  float rpm = 0;                  // signed, forward positive
  float spinAngle = 0;            // degrees, for drawing
  float forwardSlip = 0;          // m/s the tyre slides along its heading
  float sideSlip = 0;             // m/s it slides across
  bool slipping = false;

  // Casts the ray and measures the suspension; the controller calls it for every wheel first.
  void Probe(Rigidbody& body, float dt);
  // Applies spring and tyre forces. `sprungMass` is this corner's share of the body (the body's
  // mass over all its wheels: the spring's tuning); `massShare` the body's mass over the wheels
  // on the ground (what the tyre has to hold). `lateralGripScale` below 1 lets the tyre slide
  // sideways (a locked rear wheel under the handbrake).
  // `wake` false: the pushes hold a body that is already awake without restarting its sleep
  // countdown. `stopMass` is the share of the body this wheel's brake holds (0: `massShare`).
  void Apply(Rigidbody& body, float driveTorque, float brakeForce, float sprungMass, float massShare, float dt,
             float lateralGripScale = 1.0f, bool wake = true, float stopMass = 0);
  // A step on a sleeping truck: the wheel stands where it stood, its tyre still.
  void Hold(float dt);
  // Moves and turns the "Model" child.
  void UpdateModel();
  void OnLateTick() override { UpdateModel(); }

  Vec3 hubPosition() const;  // world

 private:
  Ref<Object> model_;
  bool modelLooked_ = false;
  // The turn the model was last given: a standing wheel whose model nobody else turned keeps it
  // without working it out again.
  bool modelTurned_ = false;
  float modelSpin_ = 0, modelSteer_ = 0;
  Quat modelRotation_{1, 0, 0, 0};
};

}  // namespace engine::vehicle
