#include "engine/vehicle/powertrain.h"

#include <algorithm>

#include "engine/core/math.h"

namespace engine::vehicle {

TorqueCurve::TorqueCurve(std::vector<std::pair<float, float>> rpmTorque) : points_(std::move(rpmTorque)) {
  std::sort(points_.begin(), points_.end());
}

float TorqueCurve::Evaluate(float rpm) const {
  if (points_.empty()) return 0;
  // Not above the first point, and an engine speed that is not a number at all: the first point.
  if (!(rpm > points_.front().first)) return points_.front().second;
  if (rpm >= points_.back().first) return points_.back().second;
  auto hi = std::upper_bound(points_.begin(), points_.end(), rpm,
                             [](float r, const std::pair<float, float>& p) { return r < p.first; });
  auto lo = hi - 1;
  const float span = hi->first - lo->first;
  const float t = span > 0 ? (rpm - lo->first) / span : 0;
  return lo->second + (hi->second - lo->second) * t;
}

float TorqueCurve::PeakTorque() const {
  float peak = 0;
  for (const auto& p : points_) peak = std::max(peak, p.second);
  return peak;
}

float TorqueCurve::PeakTorqueRpm() const {
  float peak = 0, at = 0;
  for (const auto& p : points_)
    if (p.second > peak) {
      peak = p.second;
      at = p.first;
    }
  return at;
}

void Engine::UpdateLimiter(float dt) {
  limiterTimer_ = std::max(0.0f, limiterTimer_ - dt);
  if (rpm >= maxRpm) limiterTimer_ = limiterCutTime;
}

void Engine::StepFree(float throttle, float dt) {
  throttle = math::Clamp01(throttle);
  slipping_ = false;
  if (!running) {
    rpm = math::MoveTowards(rpm, 0, revDownRate * dt);
    return;
  }
  const float wanted = limiterActive() ? idleRpm : idleRpm + throttle * (maxRpm - idleRpm);
  rpm = math::MoveTowards(rpm, wanted, (wanted > rpm ? revUpRate : revDownRate) * dt);
  UpdateLimiter(dt);
}

void Engine::StepCoupled(float drivenRpm, float throttle, float engagement, float dt) {
  throttle = math::Clamp01(throttle);
  engagement = math::Clamp01(engagement);
  if (!running) {
    // A dead engine turned by the wheels still reads their speed on the tachometer.
    rpm = std::max(0.0f, drivenRpm * engagement);
    slipping_ = false;
    return;
  }
  // While the wheels turn the engine slower than this, the clutch slips and holds the engine
  // here: the truck pulls away instead of stalling.
  const float slipRpm = idleRpm + throttle * launchShare * (maxRpm - idleRpm);
  const float coupled = std::max(drivenRpm, slipRpm);
  slipping_ = drivenRpm < slipRpm;
  if (engagement >= 0.999f) {
    rpm = coupled;
  } else {
    const float free = limiterActive() ? idleRpm : idleRpm + throttle * (maxRpm - idleRpm);
    const float wanted = free + (coupled - free) * engagement;
    const float rate = (wanted > rpm ? revUpRate : revDownRate) * (1.0f + 3.0f * engagement);
    rpm = math::MoveTowards(rpm, wanted, rate * dt);
  }
  UpdateLimiter(dt);
}

float Engine::Torque(float throttle) const {
  if (!running) return 0;
  throttle = math::Clamp01(throttle);
  if (limiterActive()) throttle = 0;
  float t = torque.Evaluate(rpm) * throttle;
  // A slipping clutch hands over the engine's push, never its drag.
  if (!slipping_) t -= (1.0f - throttle) * engineBrakeShare * torque.PeakTorque() * math::Clamp01(rpmFraction());
  return t;
}

void Clutch::Step(float clutchInput, float dt) {
  const float wanted = 1.0f - math::Clamp01(clutchInput);
  engagement = math::MoveTowards(engagement, wanted, (wanted > engagement ? engageRate : disengageRate) * dt);
}

}  // namespace engine::vehicle
