#pragma once
// The engine side of a vehicle: torque curve, engine speed with idle and rev limiter, and the
// clutch that couples the engine to the gearbox. Plain values and arithmetic, no scene objects,
// so every rule here is testable on its own.
#include <utility>
#include <vector>

namespace engine::vehicle {

// Engine torque (N·m) over engine speed (rpm), linear between the points, flat beyond the ends.
class TorqueCurve {
 public:
  TorqueCurve() = default;
  // Points are sorted by rpm; an empty list gives a curve of 0 everywhere.
  explicit TorqueCurve(std::vector<std::pair<float, float>> rpmTorque);
  float Evaluate(float rpm) const;
  float PeakTorque() const;
  float PeakTorqueRpm() const;
  const std::vector<std::pair<float, float>>& points() const { return points_; }

 private:
  std::vector<std::pair<float, float>> points_;
};

// A combustion engine reduced to what driving needs: how fast it turns and how much torque it
// gives at the throttle asked for. The rev limiter cuts the torque for a moment at maximum speed.
class Engine {
 public:
  float idleRpm = 800;
  float maxRpm = 2600;
  TorqueCurve torque{{{600, 500}, {1400, 800}, {2000, 780}, {2600, 600}}};
  float revUpRate = 2500;    // rpm per second the free engine gains at full throttle
  float revDownRate = 1800;  // rpm per second it loses with the throttle shut
  float limiterCutTime = 0.08f;
  // Drag torque with the throttle shut at maximum speed, as a share of the peak torque: engine braking.
  float engineBrakeShare = 0.25f;
  // Share of the speed range above idle the slipping clutch holds the engine at, at full throttle.
  float launchShare = 0.45f;

  bool running = true;
  float rpm = 800;

  // The free engine (clutch open or no gear) moves towards the speed the throttle asks for.
  void StepFree(float throttle, float dt);
  // The coupled engine turns with the wheels, but never below the speed the clutch slips at.
  void StepCoupled(float drivenRpm, float throttle, float engagement, float dt);
  // Torque at the flywheel for this throttle and engine speed, after the limiter; negative when
  // the shut throttle lets the engine brake.
  float Torque(float throttle) const;
  bool limiterActive() const { return limiterTimer_ > 0; }
  float rpmFraction() const { return maxRpm > 0 ? rpm / maxRpm : 0; }
  void Start() {
    running = true;
    if (rpm < idleRpm) rpm = idleRpm;
  }

 private:
  void UpdateLimiter(float dt);
  float limiterTimer_ = 0;
  bool slipping_ = false;
};

// Clutch pedal 0 = released (drive connected), 1 = pressed (disconnected). The plate follows the
// pedal at a finite speed so that closing it does not jolt the truck.
class Clutch {
 public:
  float engageRate = 4.0f;      // engagement per second while closing
  float disengageRate = 12.0f;  // opening is quick, like a foot coming down
  float engagement = 1.0f;      // 0 open .. 1 closed

  void Step(float clutchInput, float dt);
};

}  // namespace engine::vehicle
