#pragma once
// What a driver hands the vehicle each frame, and the aids between the pedals and the machine:
// input smoothing, automatic reverse and speed-sensitive steering.
namespace engine::vehicle {

struct DriverInput {
  float throttle = 0;   // -1..1; only the positive part opens the throttle
  float brake = 0;      // -1..1; only the positive part brakes
  float steer = 0;      // -1 full left .. 1 full right
  float handbrake = 0;  // 0..1
  float clutch = 0;     // 0 released (connected) .. 1 pressed (disconnected)
  bool startEngine = false;
  int targetGear = 2;
};

// Pedals and steering move towards what the driver asks at limited rates, so on/off touch
// buttons still give a progressive truck.
class InputSmoothing {
 public:
  float throttleRise = 2.5f, throttleFall = 5.0f;  // per second
  float brakeRise = 3.0f, brakeFall = 6.0f;
  float steerRate = 2.2f, steerReturnRate = 3.0f;
  float handbrakeRate = 8.0f;

  float throttle = 0, brake = 0, steer = 0, handbrake = 0;

  void Step(const DriverInput& wanted, float dt);
  void Reset() { throttle = brake = steer = handbrake = 0; }
};

// Automatic reverse: at a standstill the brake pedal engages first reverse and the throttle
// engages first gear; while reversing the two pedals trade places, so the held brake pedal
// drives backwards and the throttle pedal stops the truck before taking it forward again.
class AutomaticReverse {
 public:
  float standstillSpeed = 0.5f;  // m/s: "standing" means no faster than this
  bool reversing = false;

  enum class Engage { None, Reverse, First };
  // What to engage for these raw pedals; the brake is looked at first, so both pedals at once
  // end in first gear.
  Engage Decide(float throttle, float brake, float speedMs) const;
  void Swap(float& throttle, float& brake) const;
};

// Less steering lock the faster the truck goes, so a full swipe at speed does not roll it.
struct SteeringLimit {
  float maxAngle = 35;        // degrees at a standstill
  float highSpeedAngle = 12;  // degrees at fadeSpeed and above
  float fadeSpeedKmh = 80;

  float AngleFor(float steer, float speedKmh) const;
};

}  // namespace engine::vehicle
