#pragma once
// The gearbox and the automatic that drives it. The table puts first reverse at index 0, neutral
// at 1 and first gear at 2; the forward gears follow upwards.
#include <vector>

namespace engine::vehicle {

class Gearbox {
 public:
  static constexpr int kReverse = 0;
  static constexpr int kNeutral = 1;
  static constexpr int kFirst = 2;

  // Ratio per gear index: negative for reverse, 0 for neutral.
  std::vector<float> ratios{-4.6f, 0.0f, 5.2f, 3.3f, 2.2f, 1.55f, 1.12f, 0.85f};
  float finalDrive = 4.1f;
  float shiftTime = 0.45f;  // seconds; the gear is neutral from a third of it, the new gear from two thirds

  enum class Shift { Started, Completed, Unchanged, BelowTable, BeyondTable, ShiftUnderWay };
  static bool Accepted(Shift s) { return s == Shift::Started || s == Shift::Completed; }

  // Asks for `target`. Refused below index 0, beyond the table and while a shift is under way.
  // A shift into neutral, out of neutral into first or first reverse, or any shift when
  // `instant` is set completes at once; the others take `shiftTime`.
  Shift RequestShift(int target, bool instant = false);
  // Puts the gearbox in `gear` at once and drops any shift under way.
  void ForceGear(int gear);
  void Step(float dt);

  int gear() const { return gear_; }
  bool shifting() const { return shifting_; }
  int shiftTarget() const { return shifting_ ? target_ : gear_; }
  int lastIndex() const { return static_cast<int>(ratios.size()) - 1; }
  int forwardGearCount() const { return static_cast<int>(ratios.size()) - kFirst; }
  bool InTable(int g) const { return g >= 0 && g <= lastIndex(); }
  float Ratio(int g) const { return InTable(g) ? ratios[g] : 0.0f; }
  // Engine turns per wheel turn in the engaged gear, signed; 0 in neutral.
  float TotalRatio() const { return Ratio(gear_) * finalDrive; }
  // Share of the drive let through: the gearbox takes it away while it changes gear.
  float driveShare() const;

 private:
  int gear_ = kFirst;
  int from_ = kFirst;
  int target_ = kFirst;
  bool shifting_ = false;
  float elapsed_ = 0;
};

// Picks the forward gear for an automatic gearbox from engine speed. It holds each gear for a
// moment after a change and only shifts when the next gear lands in a sensible engine speed,
// so it does not hunt between two gears.
class AutomaticGearbox {
 public:
  float upshiftFraction = 0.86f;  // of maximum engine speed
  float downshiftFraction = 0.42f;
  float holdTime = 0.9f;  // seconds after a shift before the next one

  // The gear the automatic wants now; the current gear when it wants no change. Reverse and an
  // open clutch are left alone; neutral under throttle asks for first.
  int Choose(const Gearbox& box, float rpm, float maxRpm, float throttle, bool clutchClosed, float dt);
  void Reset() { sinceShift_ = 0; }

 private:
  float sinceShift_ = 0;
  int lastGear_ = -1;
};

}  // namespace engine::vehicle
