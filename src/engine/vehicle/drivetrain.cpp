#include "engine/vehicle/drivetrain.h"

#include <cmath>

#include "engine/core/reflection.h"

namespace engine::vehicle {

VARNOK_COMPONENT(Drivetrain, engine::Behaviour) {
  t.Field("automaticGearbox", &Drivetrain::automaticGearbox);
  t.Field("automaticReverse", &Drivetrain::automaticReverse);
  t.Field("hPatternShifter", &Drivetrain::hPatternShifter);
  t.Field("efficiency", &Drivetrain::efficiency);
}

VARNOK_STATICS_FROM_LIST(Drivetrain, VARNOK_DRIVETRAIN_STATICS)

void Drivetrain::OnCreate() {
  // A truck is created standing in first gear, ready to pull away.
  gearbox.ForceGear(Gearbox::kFirst);
  nextGear = Gearbox::kFirst;
  engine.rpm = engine.idleRpm;
}

Gearbox::Shift Drivetrain::RequestShift(int target) {
  const Gearbox::Shift result = gearbox.RequestShift(target, hPatternShifter);
  // A started shift counts as accepted, so `nextGear` already names the target while the gearbox
  // still reports the old gear.
  if (Gearbox::Accepted(result)) nextGear = target;
  return result;
}

void Drivetrain::EngageGear(int gear) {
  if (!gearbox.InTable(gear)) return;
  gearbox.ForceGear(gear);
  nextGear = gear;
}

float Drivetrain::Step(float throttle, float clutchInput, bool startEngine, float drivenWheelRpm, float dt) {
  BeforeStep();
  if (startEngine && !engine.running) engine.Start();
  gearbox.Step(dt);
  clutch.Step(clutchInput, dt);

  if (automaticGearbox && !hPatternShifter && !gearbox.shifting()) {
    // Wheel speed is used because a slipping clutch holds `engine.rpm` above it. In first, 100
    // wheel rpm asks for 100 * 5.2 * 4.1 = 2132.
    const float wheelsAsk = std::fabs(drivenWheelRpm * gearbox.TotalRatio());
    const int want = automatic.Choose(gearbox, wheelsAsk, engine.maxRpm, throttle, clutch.engagement > 0.9f, dt);
    if (want != gearbox.gear()) RequestShift(want);
  }

  const float ratio = gearbox.TotalRatio();
  const float coupling = clutch.engagement * gearbox.driveShare();
  // Through a timed shift the foot comes off the throttle with the drive, so the engine does not
  // flare up to the limiter between gears.
  if (gearbox.shifting()) throttle *= gearbox.driveShare();
  // Neutral, a shift's middle third and a nearly open clutch leave the engine to rev alone.
  if (ratio == 0 || coupling <= 0.001f) {
    engine.StepFree(throttle, dt);
    axleTorque_ = 0;
  } else {
    // In reverse both wheel speed and ratio are negative, giving a positive engine speed and a
    // negative torque. The engine steps first because `Torque` reads its new speed and slip state.
    engine.StepCoupled(drivenWheelRpm * ratio, throttle, coupling, dt);
    axleTorque_ = engine.Torque(throttle) * ratio * coupling * efficiency;
  }
  return axleTorque_;
}

}  // namespace engine::vehicle
