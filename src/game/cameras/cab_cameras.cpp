#include "game/cameras/cab_cameras.h"

#include "engine/core/reflection.h"
#include "engine/prefs/prefs.h"
#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/gearbox.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"

using engine::Vec3;
namespace math = engine::math;
using engine::vehicle::Drivetrain;
using engine::vehicle::Gearbox;

namespace {
constexpr int kTiltControls = 2;
constexpr float kLeanYawDegrees = 12;
constexpr float kLeanRollDegrees = -55;
}  // namespace

void CameraSteerRotation::OnPhysicsStep() {
  // A slow first-order follow, then a short weighted average over the last steps: a flick of the
  // phone swings the view without snapping it, and a held demand settles at exactly that demand.
  const float s = GameSystem::TouchSteerGS;
  smoothed_ = {(s + 6 * smoothed_[0]) / 7, smoothed_[0], smoothed_[1], smoothed_[2]};
  CameraRotate = (smoothed_[3] + 2 * smoothed_[2] + smoothed_[1] + 3 * smoothed_[0]) / 7;
}

void CameraSteerRotation::OnTick() {
  engine::Transform& t = transform();
  const float p = t.rotation().x;
  if (GameSystem::ControlType == kTiltControls) {
    t.SetLocalRotation(math::FromEuler(
        Vec3(p, kLeanYawDegrees * CameraRotate, kLeanRollDegrees * CameraRotate * CameraRotateMultiplier)));
  } else {
    t.SetLocalRotation(math::FromEuler(Vec3(p, 0, 0)));
  }
}

void POV::OnCreate() { Drivetrain::nextGear = Gearbox::kFirst; }

void POV::OnPhysicsStep() {
  if (!PoV) return;
  const bool reversing = Drivetrain::nextGear <= Gearbox::kReverse;
  PoV->transform().SetLocalRotation(math::FromEuler(Vec3(0, reversing ? 180.0f : 0.0f, 0)));
}

void LookAt::OnTick() {
  const int carNum = engine::Prefs::GetInt(SaveKeys::kCarNum);
  Target = carNum >= 1 && carNum <= static_cast<int>(Targets.size()) ? Targets[carNum - 1] : nullptr;
  if (!Target) return;
  engine::Transform& t = transform();
  const Vec3 towards = Target->transform().position() - t.position();
  // Standing on the truck's own origin there is no direction to look in.
  if (glm::dot(towards, towards) < 1e-12f) return;
  t.SetRotation(math::LookRotation(towards, Vec3(0, 1, 0)));
}

VARNOK_COMPONENT(CameraSteerRotation, engine::Behaviour) {
  t.Field("CameraRotateMultiplier", &CameraSteerRotation::CameraRotateMultiplier);
}

VARNOK_COMPONENT(POV, engine::Behaviour) { t.Field("PoV", &POV::PoV); }

VARNOK_COMPONENT(LookAt, engine::Behaviour) { t.Field("Targets", &LookAt::Targets); }
