#include "game/cameras/chase_cameras.h"

#include <cmath>

#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"

using engine::Quat;
using engine::Vec3;
namespace math = engine::math;

namespace {

struct Pose {
  Vec3 position;
  Quat rotation;
};

// Where the target is drawn this frame. Hooks see the body's stepped pose, but an interpolating
// body is drawn between its last two steps; following the stepped pose would make the truck jump
// back and forth on screen by up to one step's travel.
Pose DrawnPose(const engine::Object& target) {
  const engine::Transform& t = target.transform();
  Pose stepped{t.position(), t.rotation()};
  const engine::Rigidbody* body = target.GetComponentInParent<engine::Rigidbody>();
  if (!body || !body->isActiveAndEnabled() || body->interpolation() != engine::RigidbodyInterpolation::Interpolate)
    return stepped;
  const engine::Transform& bt = body->transform();
  const Quat bodyInverse = glm::inverse(bt.rotation());
  const Vec3 offset = bodyInverse * (stepped.position - bt.position());
  const Quat turn = bodyInverse * stepped.rotation;
  const Quat drawnRotation = body->interpolatedRotation();
  return {body->interpolatedPosition() + drawnRotation * offset, drawnRotation * turn};
}

float Yaw(const Quat& q) { return math::ToEuler(q).y; }

Vec3 BehindAt(const Vec3& position, float yaw, float distance, float y) {
  Vec3 p = position - (math::FromEuler(Vec3(0, yaw, 0)) * Vec3(0, 0, 1)) * distance;
  p.y = y;
  return p;
}

}  // namespace

void CamSmoothFollow::OnLateTick() {
  if (!target) return;
  const Pose pose = DrawnPose(*target);
  const float dt = engine::Time::deltaTime;

  if (reset) {
    lastPos = pose.position;
    wantedRotationAngle = Yaw(pose.rotation);
    currentVelocity = (pose.rotation * Vec3(0, 0, 1)) * 2.0f;
    reset = false;
  }

  // A paused frame has no time to measure a speed over; dividing by it would leave the heading NaN
  // for good the first time the truck is moved while paused.
  if (dt > 0) {
    const Vec3 v((pose.position.x - lastPos.x) / dt, 0, (pose.position.z - lastPos.z) / dt);
    if (glm::length(v) > 1.0f) {
      currentVelocity = math::Lerp(currentVelocity, v, math::Clamp01(velocityDamping * dt));
      wantedRotationAngle = std::atan2(currentVelocity.x, currentVelocity.z) * 57.29578f;
    }
  }
  lastPos = pose.position;

  if (!followVelocity) wantedRotationAngle = Yaw(pose.rotation);

  engine::Transform& self = transform();
  const float yaw = math::LerpAngle(self.eulerAngles().y, wantedRotationAngle, rotationDamping * dt);
  const float y = math::Lerp(self.position().y, pose.position.y + height, heightDamping * dt);
  self.SetPosition(BehindAt(pose.position, yaw, distance, y));

  // Aim at the load's middle rather than the truck's origin, which sits at its wheels.
  Vec3 aim = pose.position;
  if (const auto* body = target->GetComponent<engine::Rigidbody>(); body && body->isActiveAndEnabled()) {
    const engine::Transform& t = target->transform();
    const Vec3 local = glm::inverse(t.rotation()) * (body->worldCenterOfMass() - t.position());
    aim = pose.position + pose.rotation * local;
  }
  self.LookAt(aim + Vec3(0, 1, 0) * height * targetHeightRatio);
}

void SmoothFollowCS::OnLateTick() {
  if (!target) return;
  const Pose pose = DrawnPose(*target);
  const float dt = engine::Time::deltaTime;
  engine::Transform& self = transform();
  const float yaw = math::LerpAngle(self.eulerAngles().y, Yaw(pose.rotation), rotationDamping * dt);
  const float y = math::Lerp(self.position().y, pose.position.y + height, heightDamping * dt);
  self.SetPosition(BehindAt(pose.position, yaw, distance, y));
  self.LookAt(pose.position);
}

VARNOK_COMPONENT(CamSmoothFollow, engine::Behaviour) {
  t.Field("target", &CamSmoothFollow::target);
  t.Field("distance", &CamSmoothFollow::distance);
  t.Field("height", &CamSmoothFollow::height);
  t.Field("targetHeightRatio", &CamSmoothFollow::targetHeightRatio);
  t.Field("heightDamping", &CamSmoothFollow::heightDamping);
  t.Field("rotationDamping", &CamSmoothFollow::rotationDamping);
  t.Field("followVelocity", &CamSmoothFollow::followVelocity);
  t.Field("velocityDamping", &CamSmoothFollow::velocityDamping);
}

VARNOK_COMPONENT(SmoothFollowCS, engine::Behaviour) {
  t.Field("target", &SmoothFollowCS::target);
  t.Field("distance", &SmoothFollowCS::distance);
  t.Field("height", &SmoothFollowCS::height);
  t.Field("heightDamping", &SmoothFollowCS::heightDamping);
  t.Field("rotationDamping", &SmoothFollowCS::rotationDamping);
}
