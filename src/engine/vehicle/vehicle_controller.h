#pragma once
// The vehicle's brain: once per frame tick it asks its input provider (`GetInput`, which a derived
// controller overrides) what the driver wants, starts the shift asked for, applies the
// automatic reverse and smooths the pedals; every physics step it measures the speed, steps the
// drivetrain and hands drive, brake and steering to the wheels. `Speed` is the process-wide
// speed in km/h of the vehicle that stepped last.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/static_fields.h"
#include "engine/vehicle/driver_input.h"

namespace engine {
class Rigidbody;
}

namespace engine::vehicle {

class Drivetrain;
class Wheel;
struct VehicleSetup;

class VehicleController : public engine::Behaviour {
 public:
#define VARNOK_VEHICLE_CONTROLLER_STATICS(F, K) F(float, Speed, 0)
  VARNOK_STATIC_FIELDS(VARNOK_VEHICLE_CONTROLLER_STATICS)
  VARNOK_STATICS_MEMBERS();

  // ---- editor-set ----
  // Truck data file under the assets folder ("trucks/1.json"); when set, the body, bed, wheels
  // and drivetrain are built and tuned from it when the controller is created.
  std::string setupFile;
  float brakeForce = 9000;       // N per wheel at full brake
  float handbrakeForce = 14000;  // N per handbrake wheel at full handbrake
  float topSpeedKmh = 100;
  float reverseTopSpeedKmh = 18;
  float airDrag = 2.2f;  // N per (m/s)^2

  // What the plain controller drives with: code sets it (tests, a driver of the computer's own).
  // Its targetGear is not looked at; ask for gears with RequestGear.
  DriverInput scriptedInput;
  // A one-shot gear request for the plain controller's next input call.
  void RequestGear(int gear) {
    pendingGear_ = gear;
    hasPendingGear_ = true;
  }

  // The input operation: the seven driving inputs of this frame. `targetGear` comes in as the
  // current gear. The plain controller hands out `scriptedInput` and any RequestGear; a derived
  // controller reads its own devices instead.
  virtual void GetInput(float& throttleInput, float& brakeInput, float& steerInput, float& handbrakeInput,
                        float& clutchInput, bool& startEngineInput, int& targetGear);

  InputSmoothing smoothing;
  SteeringLimit steering;
  AutomaticReverse automaticReverse;

  void OnCreate() override;
  void OnTick() override;
  void OnPhysicsStep() override;

  // The throttle after smoothing, 0..1, and its companions.
  float throttle() const { return smoothing.throttle; }
  float brake() const { return smoothing.brake; }
  float steer() const { return smoothing.steer; }
  float handbrake() const { return smoothing.handbrake; }
  float clutch() const { return input_.clutch; }
  // The inputs of the last tick as the vehicle took them (pedals already traded while reversing).
  const DriverInput& input() const { return input_; }

  float speedMs() const { return speedMs_; }
  float speedKmh() const { return speedMs_ * 3.6f; }
  float forwardSpeedMs() const { return forwardSpeedMs_; }
  bool reversing() const { return automaticReverse.reversing; }

  Drivetrain* drivetrain() const { return drivetrain_; }
  Rigidbody* body() const { return body_; }
  std::vector<Wheel*> wheels() const;
  // Applies a truck data file now (also used by OnCreate); false with a log line when it is bad.
  bool ApplySetup(const VehicleSetup& setup);

 private:
  void FindParts();
  Ref<Drivetrain> drivetrain_;
  Ref<Rigidbody> body_;
  std::vector<Ref<Wheel>> wheels_;
  DriverInput input_;
  int pendingGear_ = 0;
  bool hasPendingGear_ = false;
  float speedMs_ = 0;
  float forwardSpeedMs_ = 0;
  // The controls as the last physics step saw them: a parked truck stays asleep until one moves.
  struct Controls {
    float throttle = 0, brake = 0, steer = 0, handbrake = 0, clutch = 0;
    int gear = -1;
    bool startEngine = false;
  };
  Controls lastControls_;
  std::vector<float> brakeN_;  // this step's brake force per wheel
  bool ControlsTouched();
};

}  // namespace engine::vehicle
