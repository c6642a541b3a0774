#include "engine/vehicle/vehicle_controller.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/vehicle_setup.h"
#include "engine/vehicle/wheel.h"

namespace engine::vehicle {

VARNOK_COMPONENT(VehicleController, engine::Behaviour) {
  t.Field("setupFile", &VehicleController::setupFile);
  t.Field("brakeForce", &VehicleController::brakeForce);
  t.Field("handbrakeForce", &VehicleController::handbrakeForce);
  t.Field("topSpeedKmh", &VehicleController::topSpeedKmh);
  t.Field("reverseTopSpeedKmh", &VehicleController::reverseTopSpeedKmh);
  t.Field("airDrag", &VehicleController::airDrag);
}

VARNOK_STATICS_FROM_LIST(VehicleController, VARNOK_VEHICLE_CONTROLLER_STATICS)

void VehicleController::GetInput(float& throttleInput, float& brakeInput, float& steerInput, float& handbrakeInput,
                                 float& clutchInput, bool& startEngineInput, int& targetGear) {
  throttleInput = scriptedInput.throttle;
  brakeInput = scriptedInput.brake;
  steerInput = scriptedInput.steer;
  handbrakeInput = scriptedInput.handbrake;
  clutchInput = scriptedInput.clutch;
  startEngineInput = scriptedInput.startEngine;
  if (hasPendingGear_) {
    targetGear = pendingGear_;
    hasPendingGear_ = false;
  }
}

void VehicleController::FindParts() {
  body_ = GetComponent<Rigidbody>();
  drivetrain_ = GetComponent<Drivetrain>();
  const std::vector<Wheel*> wheels = object().GetComponentsInChildren<Wheel>(true);
  wheels_.assign(wheels.begin(), wheels.end());
}

std::vector<Wheel*> VehicleController::wheels() const {
  std::vector<Wheel*> out;
  for (Wheel* w : wheels_)
    if (w) out.push_back(w);
  return out;
}

void VehicleController::OnCreate() {
  if (!GetComponent<Rigidbody>()) object().AddComponent<Rigidbody>();
  if (!GetComponent<Drivetrain>()) object().AddComponent<Drivetrain>();
  FindParts();
  if (!setupFile.empty()) {
    VehicleSetup setup;
    std::string error;
    if (VehicleSetup::Load(setupFile, setup, error)) ApplySetup(setup);
    else Log::Write("Vehicle " + object().name() + ": " + error + "; the truck keeps its own values");
  }
}

namespace {

Object* Child(Object& parent, const std::string& name) {
  for (const auto& c : parent.children())
    if (c->name() == name && !c->destroyed()) return c.get();
  return nullptr;
}

Object* Make(Object& parent, const std::string& name, const Vec3& localPosition, int layer) {
  Object* o = parent.world().CreateObject(name, &parent);
  o->transform().SetLocalPosition(localPosition);
  if (layer >= 0) o->SetLayer(layer);
  return o;
}

void AddBox(Object& o, const Vec3& center, const Vec3& size) {
  auto* box = o.AddComponent<BoxCollider>();
  box->SetCenter(center);
  box->SetSize(size);
}

// Something to look at: a built-in shape drawn by whatever renderer the build has. The package
// does not link one, so it goes through the registry and does nothing in a build without it.
void AddLook(Object& part, const char* mesh, const Vec3& scale, const Vec3& color, const Vec3& euler = Vec3(0)) {
  static const TypeInfo* renderer = Registry::Find("MeshRenderer");
  if (!renderer) return;
  const FieldInfo* meshField = renderer->FindField("mesh");
  const FieldInfo* materialField = renderer->FindField("material");
  if (!meshField || !materialField) return;
  Object* look = part.world().CreateObject("Look", &part);
  look->SetLayer(part.layer());
  look->transform().SetLocalScale(scale);
  look->transform().SetLocalRotation(math::FromEuler(euler));
  Component* r = look->AddComponent("MeshRenderer");
  if (!r) return;
  meshField->set(*r, mesh, nullptr);
  materialField->set(*r, Json{{"colors", {{"_Color", {color.x, color.y, color.z}}}}}, nullptr);
}

}  // namespace

bool VehicleController::ApplySetup(const VehicleSetup& s) {
  Object& root = object();
  const int carLayer = Layers::NameToLayer("Car");
  const int wheelLayer = Layers::NameToLayer("Wheel");
  const int triggerLayer = Layers::NameToLayer("Trigger");

  body_->SetMass(s.mass);
  body_->SetCenterOfMass(s.centerOfMass);
  if (carLayer >= 0) root.SetLayer(carLayer);
  brakeForce = s.brakeForce;
  handbrakeForce = s.handbrakeForce;
  topSpeedKmh = s.topSpeedKmh;
  reverseTopSpeedKmh = s.reverseTopSpeedKmh;
  airDrag = s.airDrag;
  steering.maxAngle = s.steerAngle;
  steering.highSpeedAngle = s.highSpeedSteerAngle;
  steering.fadeSpeedKmh = s.steerFadeSpeedKmh;

  Drivetrain& d = *drivetrain_;
  d.engine.idleRpm = s.idleRpm;
  d.engine.maxRpm = s.maxRpm;
  d.engine.torque = TorqueCurve(s.torque);
  d.engine.revUpRate = s.revUpRate;
  d.engine.revDownRate = s.revDownRate;
  d.engine.rpm = s.idleRpm;
  d.gearbox.ratios = s.gearRatios;
  d.gearbox.finalDrive = s.finalDrive;
  d.gearbox.shiftTime = s.shiftTime;
  d.efficiency = s.efficiency;

  // A copy of a built truck already carries its body, bed and wheels; building again would double them.
  if (!Child(root, "Wheels")) {
    Object* bodyRoot = Make(root, "Body", Vec3(0), carLayer);
    for (const auto& b : s.body) {
      Object* part = Make(*bodyRoot, b.name.empty() ? "Part" : b.name, b.center, carLayer);
      AddBox(*part, Vec3(0), b.size);
      AddLook(*part, "box", b.size, s.paint);
    }
    const Vec3 bedColor = s.paint * 0.6f;

    const auto& bed = s.bed;
    Object* bedRoot = Make(root, "Bed", bed.floor, carLayer);
    const float t = bed.wallThickness, h = bed.wallHeight, hw = bed.width / 2, hl = bed.length / 2;
    struct Piece {
      const char* name;
      Vec3 at, size;
    };
    std::vector<Piece> pieces{{"Floor", Vec3(0, -bed.floorThickness / 2, 0),
                               Vec3(bed.width + 2 * t, bed.floorThickness, bed.length + 2 * t)}};
    if (h > 0) {
      pieces.push_back({"WallLeft", Vec3(-hw - t / 2, h / 2, 0), Vec3(t, h, bed.length + 2 * t)});
      pieces.push_back({"WallRight", Vec3(hw + t / 2, h / 2, 0), Vec3(t, h, bed.length + 2 * t)});
      pieces.push_back({"WallFront", Vec3(0, h / 2, hl + t / 2), Vec3(bed.width, h, t)});
      pieces.push_back({"Tailgate", Vec3(0, h / 2, -hl - t / 2), Vec3(bed.width, h, t)});
    }
    for (const Piece& p : pieces) {
      Object* part = Make(*bedRoot, p.name, p.at, carLayer);
      AddBox(*part, Vec3(0), p.size);
      AddLook(*part, "box", p.size, bedColor);
    }

    Object* wheelsRoot = Make(root, "Wheels", Vec3(0), wheelLayer);
    for (const auto& place : s.wheels) {
      Object* wo = Make(*wheelsRoot, place.name, place.position, wheelLayer);
      auto* sphere = wo->AddComponent<SphereCollider>();
      // The wheel's own shape sits at the top of its travel: it only meets the ground when the
      // suspension bottoms out, and it is what a kerb or a wall touches first.
      sphere->SetRadius(s.wheelRadius);
      auto* w = wo->AddComponent<Wheel>();
      w->steerable = place.steerable;
      w->driven = place.driven;
      w->handbrakeWheel = place.handbrake;
      w->brakeShare = place.brakeShare;
      Object* model = Make(*wo, "Model", Vec3(0, -s.suspensionLength, 0), wheelLayer);
      // A cylinder stands on its end; laid on its side it turns about the axle.
      AddLook(*model, "cylinder", Vec3(2 * s.wheelRadius, 0.18f, 2 * s.wheelRadius), Vec3(0.12f, 0.12f, 0.12f),
              Vec3(0, 0, 90));
    }
  }
  for (Wheel* w : object().GetComponentsInChildren<Wheel>(true)) {
    w->radius = s.wheelRadius;
    w->suspensionLength = s.suspensionLength;
    w->springFrequency = s.springFrequency;
    w->dampingRatio = s.dampingRatio;
    w->grip = s.grip;
    w->lateralStiffness = s.lateralStiffness;
    w->rollInfluence = s.rollInfluence;
  }

  // A trigger volume the truck carries under the name "BedTrigger" is fitted to the load bed, so
  // whatever counts the cargo sees exactly what lies on the bed.
  if (Object* trig = Child(root, "BedTrigger")) {
    trig->transform().SetLocalPosition(s.bed.floor);
    trig->transform().SetLocalRotation(Quat(1, 0, 0, 0));
    if (triggerLayer >= 0) trig->SetLayer(triggerLayer);
    auto* box = trig->GetComponent<BoxCollider>();
    if (!box) box = trig->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    box->SetCenter(Vec3(0, s.bed.triggerHeight / 2, 0));
    box->SetSize(Vec3(s.bed.width, s.bed.triggerHeight, s.bed.length));
    box->MarkShapeChanged();
  }
  FindParts();
  return true;
}

void VehicleController::OnTick() {
  if (!drivetrain_) return;
  Drivetrain& d = *drivetrain_;
  DriverInput in;
  in.targetGear = d.currentGear();
  GetInput(in.throttle, in.brake, in.steer, in.handbrake, in.clutch, in.startEngine, in.targetGear);
  if (in.targetGear != d.currentGear() && !d.shifting()) d.RequestShift(in.targetGear);

  if (d.automaticGearbox && d.automaticReverse) {
    switch (automaticReverse.Decide(in.throttle, in.brake, speedMs_)) {
      case AutomaticReverse::Engage::Reverse:
        if (d.currentGear() != Gearbox::kReverse) d.EngageGear(Gearbox::kReverse);
        automaticReverse.reversing = true;
        break;
      case AutomaticReverse::Engage::First:
        if (d.currentGear() != Gearbox::kFirst) d.EngageGear(Gearbox::kFirst);
        automaticReverse.reversing = false;
        break;
      case AutomaticReverse::Engage::None: break;
    }
  } else {
    automaticReverse.reversing = false;
  }
  automaticReverse.Swap(in.throttle, in.brake);
  input_ = in;
  smoothing.Step(in, Time::deltaTime);
}

bool VehicleController::ControlsTouched() {
  Controls now{smoothing.throttle,         smoothing.brake,   smoothing.steer, smoothing.handbrake, input_.clutch,
               drivetrain_->currentGear(), input_.startEngine};
  auto moved = [](float a, float b) { return std::fabs(a - b) > 1e-4f; };
  const bool touched = now.throttle > 0 || moved(now.brake, lastControls_.brake) ||
                       moved(now.steer, lastControls_.steer) || moved(now.handbrake, lastControls_.handbrake) ||
                       moved(now.clutch, lastControls_.clutch) || now.gear != lastControls_.gear ||
                       now.startEngine != lastControls_.startEngine || drivetrain_->shifting();
  lastControls_ = now;
  return touched;
}

void VehicleController::OnPhysicsStep() {
  if (!body_ || !drivetrain_) return;
  // A wheel taken off (its object destroyed) leaves the truck on the ones it still has.
  std::erase_if(wheels_, [](const Ref<Wheel>& w) { return !w; });
  const float dt = Time::fixedDeltaTime;
  // A parked truck with nobody at the controls lets Bullet put it and its load to sleep: its
  // wheels hold without waking the chassis, and a sleeping truck is not pushed at all (nothing
  // moves, so the springs and tyres have nothing to answer). A touch of any control wakes it, and
  // Bullet wakes the load on it with it.
  const bool touched = ControlsTouched();
  if (touched) body_->WakeUp();
  if (!touched && body_->IsSleeping()) {
    speedMs_ = forwardSpeedMs_ = 0;
    Speed = 0;
    for (Wheel* w : wheels_) w->Hold(dt);
    drivetrain_->Step(0, input_.clutch, input_.startEngine, 0, dt);
    return;
  }
  const bool wake = touched;
  const Vec3 v = body_->velocity();
  speedMs_ = glm::length(v);
  forwardSpeedMs_ = glm::dot(v, transform().forward());
  Speed = speedMs_ * 3.6f;

  int grounded = 0, driven = 0;
  float drivenRpm = 0;
  for (Wheel* w : wheels_) {
    w->Probe(*body_, dt);
    if (w->grounded) ++grounded;
    if (w->driven) {
      ++driven;
      drivenRpm += w->rpm;
    }
  }
  if (driven > 0) drivenRpm /= static_cast<float>(driven);

  // The governor: the throttle fades out over the last few km/h below the truck's top speed.
  Drivetrain& d = *drivetrain_;
  float throttleNow = smoothing.throttle;
  const float kmh = forwardSpeedMs_ * 3.6f;
  if (d.gearbox.TotalRatio() > 0) throttleNow *= math::Clamp01((topSpeedKmh - kmh) / 4.0f);
  else if (d.gearbox.TotalRatio() < 0) throttleNow *= math::Clamp01((reverseTopSpeedKmh + kmh) / 4.0f);
  const float axle = d.Step(throttleNow, input_.clutch, input_.startEngine, drivenRpm, dt);

  const float sprungMass = body_->mass() / static_cast<float>(std::max<size_t>(1, wheels_.size()));
  const float massShare = body_->mass() / static_cast<float>(std::max(1, grounded));
  const float perDriven = driven > 0 ? axle / static_cast<float>(driven) : 0.0f;
  // Each grounded wheel's brake holds a share of the whole truck by how hard it holds: under the
  // handbrake alone the rear wheels hold all of it, where a share by wheel count would leave half
  // the truck rolling.
  brakeN_.resize(wheels_.size());
  float holdSum = 0;
  const float rolling = Tyre{}.rollingResistance * massShare * std::fabs(Physics::gravity().y);
  for (size_t i = 0; i < wheels_.size(); ++i) {
    const Wheel* w = wheels_[i];
    brakeN_[i] = smoothing.brake * brakeForce * w->brakeShare +
                 (w->handbrakeWheel ? smoothing.handbrake * handbrakeForce : 0.0f);
    if (w->grounded) holdSum += brakeN_[i] + rolling;
  }
  for (size_t i = 0; i < wheels_.size(); ++i) {
    Wheel* w = wheels_[i];
    w->steerAngle = w->steerable ? steering.AngleFor(smoothing.steer, speedKmh()) : 0.0f;
    const float lateral = w->handbrakeWheel ? 1.0f - 0.5f * smoothing.handbrake : 1.0f;
    const float stopMass = holdSum > 0 ? body_->mass() * (brakeN_[i] + rolling) / holdSum : massShare;
    w->Apply(*body_, w->driven ? perDriven : 0.0f, brakeN_[i], sprungMass, massShare, dt, lateral, wake, stopMass);
  }
  if (airDrag > 0 && speedMs_ > 0) body_->AddForce(-v * speedMs_ * airDrag, ForceMode::Force, wake);
}

}  // namespace engine::vehicle
