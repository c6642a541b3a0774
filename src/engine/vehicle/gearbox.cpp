/*
 * Runs timed gear changes and decides when the automatic wants one. A request only records the
 * target; `Step` then moves the gear through neutral to it, and `driveShare` derives the drive
 * from the same elapsed time. The automatic just returns an index, and the caller must request it.
 */
#include "engine/vehicle/gearbox.h"

#include <algorithm>
#include <cmath>

namespace engine::vehicle {

namespace {
constexpr float kNeutralFrom = 0.33f;
constexpr float kNewGearFrom = 0.66f;
// A shift time that is a whole number of physics steps should end on its last step, not one
// later because the summed steps fell a hair short.
constexpr float kSlack = 1e-4f;
}  // namespace

Gearbox::Shift Gearbox::RequestShift(int target, bool instant) {
  if (target < 0) return Shift::BelowTable;
  if (target > lastIndex()) return Shift::BeyondTable;
  if (shifting_) return Shift::ShiftUnderWay;
  if (target == gear_) return Shift::Unchanged;
  // Leaving neutral for second or higher still takes the timed path.
  const bool outOfNeutral = gear_ == kNeutral && (target == kFirst || target == kReverse);
  if (instant || target == kNeutral || outOfNeutral || shiftTime <= 0) {
    gear_ = target;
    return Shift::Completed;
  }
  from_ = gear_;
  target_ = target;
  shifting_ = true;
  elapsed_ = 0;
  return Shift::Started;
}

void Gearbox::ForceGear(int gear) {
  if (!InTable(gear)) return;
  gear_ = gear;
  shifting_ = false;
  elapsed_ = 0;
}

void Gearbox::Step(float dt) {
  if (!shifting_) return;
  elapsed_ += dt;
  // `RequestShift` starts a timed shift only with `shiftTime` above zero, which this division
  // relies on. At 0.45 s, neutral comes at about 0.15 s and the new gear at about 0.30 s.
  const float f = elapsed_ / shiftTime + kSlack;
  // The later threshold is tested first, so a long step can go straight to the new gear.
  if (f >= kNewGearFrom) gear_ = target_;
  else if (f >= kNeutralFrom) gear_ = kNeutral;
  if (f >= 1.0f) shifting_ = false;
}

float Gearbox::driveShare() const {
  if (!shifting_) return gear_ == kNeutral ? 0.0f : 1.0f;
  const float f = elapsed_ / shiftTime + kSlack;
  if (f < kNeutralFrom) return 1.0f - f / kNeutralFrom;  // the foot comes off
  if (f < kNewGearFrom) return 0.0f;
  return std::min(1.0f, (f - kNewGearFrom) / (1.0f - kNewGearFrom));
}

int AutomaticGearbox::Choose(const Gearbox& box, float rpm, float maxRpm, float throttle, bool clutchClosed, float dt) {
  const int g = box.gear();
  // A gear changed from outside restarts the hold time too, and the first call lands here because
  // `lastGear_` starts at -1.
  if (box.shifting() || g != lastGear_) {
    sinceShift_ = 0;
    lastGear_ = g;
    return g;
  }
  sinceShift_ += dt;
  if (g == Gearbox::kReverse) return g;
  if (g == Gearbox::kNeutral) return throttle > 0 ? Gearbox::kFirst : g;
  if (!clutchClosed || sinceShift_ < holdTime) return g;

  const float up = upshiftFraction * maxRpm;
  const float down = downshiftFraction * maxRpm;
  const float ratio = std::fabs(box.Ratio(g));
  if (ratio <= 0) return g;
  if (g < box.lastIndex() && rpm > up) {
    // With `maxRpm` 2000, 1800 rpm in second becomes 1800 * 2.2 / 3.3 = 1200 in third, above 924,
    // so it shifts up. The margin keeps the new gear clear of the downshift point.
    const float after = rpm * std::fabs(box.Ratio(g + 1)) / ratio;
    if (after > down * 1.1f) return g + 1;
  }
  if (g > Gearbox::kFirst && rpm < down) {
    const float after = rpm * std::fabs(box.Ratio(g - 1)) / ratio;
    if (after < up * 0.9f) return g - 1;
  }
  return g;
}

}  // namespace engine::vehicle
