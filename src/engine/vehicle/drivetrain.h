#pragma once
// The truck's drivetrain: engine, clutch and gearbox on one component, stepped by the vehicle
// controller each physics step. `nextGear` is shared by the whole process: the gear the
// drivetrain has selected or is shifting into, which gauges and buttons read and set.
#include "engine/core/behaviour.h"
#include "engine/core/static_fields.h"
#include "engine/vehicle/gearbox.h"
#include "engine/vehicle/powertrain.h"

namespace engine::vehicle {

class Drivetrain : public engine::Behaviour {
 public:
#define VARNOK_DRIVETRAIN_STATICS(F, K) F(int, nextGear, Gearbox::kFirst)
  VARNOK_STATIC_FIELDS(VARNOK_DRIVETRAIN_STATICS)
  VARNOK_STATICS_MEMBERS();

  // ---- editor-set ----
  bool automaticGearbox = true;
  bool automaticReverse = true;
  // The target gear comes from held gear buttons, and every shift completes at once.
  bool hPatternShifter = false;
  float efficiency = 0.88f;

  Engine engine;
  Clutch clutch;
  Gearbox gearbox;
  AutomaticGearbox automatic;

  void OnCreate() override;

  // A shift request by index; `nextGear` follows when it is accepted.
  Gearbox::Shift RequestShift(int target);
  // Straight into `gear` with no shift sequence (direction changes at a standstill).
  void EngageGear(int gear);

  int currentGear() const { return gearbox.gear(); }
  bool shifting() const { return gearbox.shifting(); }
  float engineRpm() const { return engine.rpm; }
  float maxEngineRpm() const { return engine.maxRpm; }

  // One physics step. `drivenWheelRpm` is the mean signed speed of the driven wheels (forward
  // positive). Returns the torque at the driven wheels together, N·m, forward positive.
  float Step(float throttle, float clutchInput, bool startEngine, float drivenWheelRpm, float dt);
  float axleTorque() const { return axleTorque_; }

 protected:
  // Runs at the start of every step, before the drivetrain's own work: the place to adapt it.
  virtual void BeforeStep() {}

 private:
  float axleTorque_ = 0;
};

}  // namespace engine::vehicle
