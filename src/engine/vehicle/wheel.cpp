#include "engine/vehicle/wheel.h"

#include <cmath>

#include "engine/core/reflection.h"
#include "engine/physics/physics.h"

namespace engine::vehicle {

VARNOK_COMPONENT(Wheel, engine::Behaviour) {
  t.Field("radius", &Wheel::radius);
  t.Field("suspensionLength", &Wheel::suspensionLength);
  t.Field("springFrequency", &Wheel::springFrequency);
  t.Field("dampingRatio", &Wheel::dampingRatio);
  t.Field("grip", &Wheel::grip);
  t.Field("lateralStiffness", &Wheel::lateralStiffness);
  t.Field("steerable", &Wheel::steerable);
  t.Field("driven", &Wheel::driven);
  t.Field("handbrakeWheel", &Wheel::handbrakeWheel);
  t.Field("brakeShare", &Wheel::brakeShare);
  t.Field("rollInfluence", &Wheel::rollInfluence);
}

namespace {
int GroundMask() {
  // Water is a volume to drive through, not a surface to stand on.
  static const int water = LayerMask::GetMask({"Water"});
  return Physics::DefaultRaycastLayers() & ~water;
}
}  // namespace

void Wheel::Probe(Rigidbody& body, float dt) {
  const Vec3 origin = transform().position();
  const Vec3 down = -transform().up();
  const float reach = suspensionLength + radius;
  RaycastHit hit;
  if (Physics::RaycastIgnoring(&body, origin, down, reach, GroundMask(), hit, QueryTriggerInteraction::Ignore)) {
    grounded = true;
    compression = std::clamp(reach - hit.distance, 0.0f, suspensionLength);
    contactPoint = hit.point;
    contactNormal = hit.normal;
    groundCollider = hit.collider;
    // Measured for every wheel before any of them pushes: a wheel that read the body after
    // another's push would see motion the ground never gave it.
    contactVelocity = body.GetPointVelocity(contactPoint);
    if (Rigidbody* other = groundCollider ? groundCollider->attachedRigidbody() : nullptr)
      contactVelocity -= other->GetPointVelocity(contactPoint);
  } else {
    grounded = false;
    compression = 0;
    groundCollider = nullptr;
    contactVelocity = Vec3(0);
    load = 0;
  }
}

void Wheel::Hold(float /*dt*/) {
  contactVelocity = Vec3(0);
  rpm = 0;
  forwardSlip = sideSlip = 0;
  slipping = false;
}

void Wheel::Apply(Rigidbody& body, float driveTorque, float brakeForce, float sprungMass, float massShare, float dt,
                  float lateralGripScale, bool wake, float stopMass) {
  const float circumference = 2.0f * math::kPi * radius;
  if (!grounded || dt <= 0) {
    // In the air the wheel keeps spinning and slowly runs down.
    rpm *= std::max(0.0f, 1.0f - 0.5f * dt);
    slipping = false;
    forwardSlip = sideSlip = 0;
    spinAngle = std::fmod(spinAngle + rpm * 6.0f * dt, 360.0f);
    return;
  }
  const Vec3 up = transform().up();
  const float gravity = std::fabs(Physics::gravity().y);
  // How fast the spring closes, from the body's own motion at the contact: a step-to-step
  // difference would see a wheel touching down as an infinitely fast compression and kick the
  // truck back into the air.
  const float compressionSpeed = -glm::dot(contactVelocity, up);
  Suspension spring{suspensionLength, springFrequency, dampingRatio};
  load = spring.Force(compression, compressionSpeed, sprungMass, gravity);
  // Wheel pushes go to the body as this step's impulses rather than as forces: Bullet's friction
  // rows do not see the turn that off-centre forces give a body within the step, so the load on
  // the bed slid a little every step on a standing truck and crept across it.
  if (load > 0) body.AddForceAtPosition(contactNormal * (load * dt), contactPoint, ForceMode::Impulse, wake);

  // Heading of the tyre on the ground: the body's forward turned by the steering, laid flat on
  // the contact plane.
  const Quat steer = glm::angleAxis(steerAngle * math::kDeg2Rad, up);
  Vec3 heading = steer * transform().forward();
  heading -= contactNormal * glm::dot(heading, contactNormal);
  const float len = glm::length(heading);
  if (len < 1e-4f) return;  // a wheel standing on a wall has no heading
  heading /= len;
  const Vec3 side = glm::cross(contactNormal, heading);

  const float vf = glm::dot(contactVelocity, heading);
  const float vs = glm::dot(contactVelocity, side);
  // What the brake has to stop is the roll the tyre would have at the end of this step: the
  // speed now and what gravity adds along the slope meanwhile. Stopping only the speed now let a
  // braked truck on a slope creep down it at a steady pace for ever.
  const float rollToStop = vf + glm::dot(Physics::gravity(), heading) * dt;
  Tyre tyre{grip, lateralStiffness};
  const TyreForces f =
      tyre.Solve(load, rollToStop, vs, driveTorque / radius, brakeForce, massShare, dt, lateralGripScale, stopMass);

  const Vec3 com = body.worldCenterOfMass();
  const Vec3 at = contactPoint + up * (glm::dot(com - contactPoint, up) * std::clamp(rollInfluence, 0.0f, 1.0f));
  body.AddForceAtPosition((heading * f.longitudinal + side * f.lateral) * dt, at, ForceMode::Impulse, wake);

  forwardSlip = f.slipping ? (driveTorque / radius - f.longitudinal) / std::max(1.0f, massShare) : 0.0f;
  sideSlip = vs;
  slipping = f.slipping;
  rpm = vf / circumference * 60.0f;
  spinAngle = std::fmod(spinAngle + rpm * 6.0f * dt, 360.0f);
}

Vec3 Wheel::hubPosition() const {
  const float drop = grounded ? suspensionLength - compression : suspensionLength;
  return transform().position() - transform().up() * drop;
}

void Wheel::UpdateModel() {
  if (!modelLooked_) {
    modelLooked_ = true;
    if (Transform* m = transform().Find("Model")) model_ = &m->object();
  }
  if (!model_) return;
  const float drop = grounded ? suspensionLength - compression : suspensionLength;
  Transform& t = model_->transform();
  t.SetLocalPosition(Vec3(0, -drop, 0));
  if (modelTurned_ && spinAngle == modelSpin_ && steerAngle == modelSteer_ && t.localRotation() == modelRotation_)
    return;
  modelTurned_ = true;
  modelSpin_ = spinAngle;
  modelSteer_ = steerAngle;
  modelRotation_ = math::FromEuler(Vec3(spinAngle, steerAngle, 0));
  t.SetLocalRotation(modelRotation_);
}

}  // namespace engine::vehicle
