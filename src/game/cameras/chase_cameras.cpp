#include "game/cameras/chase_cameras.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/terrain.h"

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

// ---- keeping the truck in sight ----

constexpr float kLensRadius = 0.35f;    // the camera as a ball, so no near-plane corner dips into anything
constexpr float kNearest = 1.2f;        // never closer to the truck than this
constexpr float kAboveGround = 0.45f;
constexpr float kEaseOut = 4.0f;        // per second, back out once the way is clear
// A tree of the terrain as the camera meets it: a trunk, then the crown, a conservative column
// round the drawn cone (metres at scale 1).
constexpr float kTrunkRadius = 0.3f, kCrownFrom = 1.4f, kCrownTop = 7.2f, kCrownRadius = 1.7f;

// How far from `from` towards `to` (at most `length`) a ball of the lens's size gets before it
// touches a tree of the terrain.
float TreesAlong(const engine::Terrain& terrain, const Vec3& from, const Vec3& dir, float length) {
  const Vec3 origin = terrain.GetPosition();
  const Vec3 size = terrain.size;
  const float reach = length + kCrownRadius * 2 + kLensRadius;
  float clear = length;
  // Each tree keeps its first hit along the line and the nearest wins, so which trees are asked
  // and in what order changes nothing; asking only those around the line spares a wood's thousands.
  std::vector<uint32_t> near;
  terrain.TreesNear(from, reach, near);
  const std::vector<engine::TreeInstance>& trees = terrain.treeInstances();
  for (const uint32_t i : near) {
    const engine::TreeInstance& t = trees[i];
    const Vec3 base = origin + Vec3(t.position.x * size.x, t.position.y * size.y, t.position.z * size.z);
    const float dx = base.x - from.x, dz = base.z - from.z;
    if (dx * dx + dz * dz > reach * reach) continue;
    const float crownRadius = kCrownRadius * t.widthScale + kLensRadius;
    const float trunkRadius = kTrunkRadius * t.widthScale + kLensRadius;
    const float crownFrom = base.y + kCrownFrom * t.heightScale, top = base.y + kCrownTop * t.heightScale;
    // Steps a quarter of a metre apart along the line; the columns are wider than that.
    for (float d = 0; d < clear; d += 0.25f) {
      const Vec3 p = from + dir * d;
      if (p.y > top + kLensRadius) continue;
      const float ex = p.x - base.x, ez = p.z - base.z;
      const float r = p.y >= crownFrom ? crownRadius : trunkRadius;
      if (ex * ex + ez * ez < r * r) {
        clear = d;
        break;
      }
    }
  }
  return clear;
}

// The camera's place on the line from `pivot` to `wanted`, pulled in before whatever stands in
// the way (ground, rocks, bridges, trunks, tree crowns), never into it and never below the
// ground. `seen` holds the distance kept last frame, so the camera eases back out.
Vec3 KeepInSight(const engine::Object& target, const Vec3& pivot, const Vec3& wanted, float& seen) {
  const Vec3 line = wanted - pivot;
  const float length = glm::length(line);
  if (!(length > kNearest)) return wanted;
  const Vec3 dir = line / length;
  float clear = length;
  static const int kSolid = ~engine::LayerMask::GetMask(
      {"Car", "Wheel", "Cargo", "Trigger", "Water", "UI", "Finish", "Ignore Raycast", "TransparentFX"});
  const engine::Rigidbody* own = target.GetComponentInParent<engine::Rigidbody>();
  engine::RaycastHit hit;
  if (engine::Physics::SphereCast(pivot, kLensRadius, dir, length, kSolid, hit, engine::QueryTriggerInteraction::Ignore,
                                  own))
    clear = std::min(clear, hit.distance);
  const engine::Terrain* terrain = engine::Terrain::activeTerrain();
  if (terrain && terrain->drawTreesAndFoliage) clear = std::min(clear, TreesAlong(*terrain, pivot, dir, clear));
  clear = std::max(clear, kNearest);
  const float dt = engine::Time::deltaTime;
  if (seen < 0 || clear <= seen) seen = clear;
  else seen = std::min(clear, seen + (length - seen) * math::Clamp01(kEaseOut * dt) + 0.01f);
  Vec3 at = pivot + dir * seen;
  if (terrain) at.y = std::max(at.y, terrain->SampleHeight(at) + kAboveGround);
  return at;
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
  // The follow keeps its own height: where the camera stands after ducking an obstacle is not where
  // it would be following the truck.
  if (seen_ < 0) followHeight_ = self.position().y;
  const float yaw = math::LerpAngle(self.eulerAngles().y, wantedRotationAngle, rotationDamping * dt);
  followHeight_ = math::Lerp(followHeight_, pose.position.y + height, heightDamping * dt);
  const Vec3 wanted = BehindAt(pose.position, yaw, distance, followHeight_);

  // Aim at the load's middle rather than the truck's origin, which sits at its wheels.
  Vec3 aim = pose.position;
  if (const auto* body = target->GetComponent<engine::Rigidbody>(); body && body->isActiveAndEnabled()) {
    const engine::Transform& t = target->transform();
    const Vec3 local = glm::inverse(t.rotation()) * (body->worldCenterOfMass() - t.position());
    aim = pose.position + pose.rotation * local;
  }
  const Vec3 look = aim + Vec3(0, 1, 0) * height * targetHeightRatio;
  self.SetPosition(KeepInSight(*target, look, wanted, seen_));
  self.LookAt(look);
}

void SmoothFollowCS::OnLateTick() {
  if (!target) return;
  const Pose pose = DrawnPose(*target);
  const float dt = engine::Time::deltaTime;
  engine::Transform& self = transform();
  if (seen_ < 0) followHeight_ = self.position().y;
  const float yaw = math::LerpAngle(self.eulerAngles().y, Yaw(pose.rotation), rotationDamping * dt);
  followHeight_ = math::Lerp(followHeight_, pose.position.y + height, heightDamping * dt);
  const Vec3 wanted = BehindAt(pose.position, yaw, distance, followHeight_);
  // Seen from above the cab, straight over the point looked at, so ducking in keeps the heading.
  self.SetPosition(KeepInSight(*target, pose.position + Vec3(0, 1.5f, 0), wanted, seen_));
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
