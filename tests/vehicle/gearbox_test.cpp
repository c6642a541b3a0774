/*
 * Drives the gearbox, the drivetrain around it and the automatic gear chooser through requests and
 * small time steps, with no vehicle. Gears are table indices: 0 is reverse, 1 neutral, 2 first. A
 * request either finishes at once, is refused, or starts a shift that only Step carries on, so
 * tests run time forward between request and check. The chooser merely returns a gear; the box
 * stays where ForceGear put it.
 */
#include <gtest/gtest.h>

#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/gearbox.h"

namespace engine::vehicle {
namespace {

using Shift = Gearbox::Shift;

// Runs the gearbox for `share` of its shift time in small steps.
void RunFor(Gearbox& box, float share) {
  // The half rounds to the nearest step. As floats 0.65 - 0.34 comes to just under 0.31, and
  // cutting off would run 309 steps instead of 310.
  const int steps = static_cast<int>(share * 1000.0f + 0.5f);
  for (int i = 0; i < steps; ++i) box.Step(box.shiftTime / 1000.0f);
}

TEST(Gearbox, RequestsBelowTheTableBeyondItAndDuringAShiftAreRefused) {
  Gearbox box;  // reverse, neutral, six forward gears: indices 0..7
  ASSERT_EQ(box.lastIndex(), 7);
  EXPECT_EQ(box.RequestShift(-1), Shift::BelowTable);
  EXPECT_EQ(box.RequestShift(8), Shift::BeyondTable);
  EXPECT_EQ(box.gear(), Gearbox::kFirst);

  ASSERT_EQ(box.RequestShift(3), Shift::Started);
  EXPECT_EQ(box.RequestShift(4), Shift::ShiftUnderWay);
  // Neutral is refused as well, though from a resting gear it would be reached at once.
  EXPECT_EQ(box.RequestShift(1), Shift::ShiftUnderWay);
  EXPECT_EQ(box.shiftTarget(), 3);
}

TEST(Gearbox, ATimedShiftPassesNeutralFromAThirdAndEngagesFromTwoThirds) {
  Gearbox box;
  ASSERT_EQ(box.RequestShift(3), Shift::Started);
  struct Point {
    float at;
    int gear;
    bool shifting;
  };
  // The marks lie just on either side of one third and two thirds. The new gear is in at 0.67, yet
  // the shift counts as under way until the full time has passed.
  const Point points[] = {{0.32f, 2, true}, {0.34f, 1, true}, {0.65f, 1, true}, {0.67f, 3, true}, {1.0f, 3, false}};
  float done = 0;
  for (const Point& p : points) {
    RunFor(box, p.at - done);
    done = p.at;
    EXPECT_EQ(box.gear(), p.gear) << "at " << p.at << " of the shift time";
    EXPECT_EQ(box.shifting(), p.shifting) << "at " << p.at << " of the shift time";
  }
  EXPECT_EQ(box.RequestShift(4), Shift::Started) << "a finished shift frees the gearbox";
}

TEST(Gearbox, ShiftsIntoAndOutOfNeutralAndHPatternShiftsCompleteAtOnce) {
  struct Case {
    int from;
    int to;
    bool hPattern;
    Shift expected;
  };
  const Case cases[] = {
      {4, 1, false, Shift::Completed},                                   // into neutral
      {0, 1, false, Shift::Completed}, {1, 2, false, Shift::Completed},  // neutral to first
      {1, 0, false, Shift::Completed},                                   // neutral to first reverse
      {1, 3, false, Shift::Started},                                     // neutral to second is an ordinary shift
      {2, 0, false, Shift::Started},                                     // first to reverse goes through neutral
      {2, 3, false, Shift::Started},   {2, 6, true, Shift::Completed},
      {5, 0, true, Shift::Completed},  {3, 3, false, Shift::Unchanged},
  };
  for (const Case& c : cases) {
    Gearbox box;
    box.ForceGear(c.from);
    EXPECT_EQ(box.RequestShift(c.to, c.hPattern), c.expected) << c.from << " -> " << c.to;
    // Only a completed request promises the new gear without any Step; a started one still sits in
    // the old gear here.
    if (c.expected == Shift::Completed) {
      EXPECT_EQ(box.gear(), c.to) << c.from << " -> " << c.to;
    }
  }
}

TEST(Gearbox, ForcingAGearEndsTheShiftUnderWay) {
  Gearbox box;
  box.ForceGear(5);
  ASSERT_EQ(box.RequestShift(6), Shift::Started);
  RunFor(box, 0.5f);
  ASSERT_EQ(box.gear(), Gearbox::kNeutral);
  box.ForceGear(Gearbox::kReverse);
  EXPECT_FALSE(box.shifting());
  // A whole shift time, long enough for the dropped shift to sixth index to engage if it were
  // still pending.
  RunFor(box, 1.0f);
  EXPECT_EQ(box.gear(), Gearbox::kReverse) << "the dropped shift must not come back";
}

TEST(Gearbox, DriveFadesOutBeforeNeutralAndBackInAfterTheNewGear) {
  Gearbox box;
  EXPECT_FLOAT_EQ(box.driveShare(), 1.0f);
  box.RequestShift(3);
  // 0.16 is about the middle of the first third, where drive is fading. The next run ends at 0.5,
  // inside neutral, and the last one at 1.0, with the shift over.
  RunFor(box, 0.16f);
  EXPECT_GT(box.driveShare(), 0.0f);
  EXPECT_LT(box.driveShare(), 1.0f);
  RunFor(box, 0.34f);
  EXPECT_FLOAT_EQ(box.driveShare(), 0.0f);
  RunFor(box, 0.5f);
  EXPECT_FLOAT_EQ(box.driveShare(), 1.0f);
  box.ForceGear(Gearbox::kNeutral);
  EXPECT_FLOAT_EQ(box.driveShare(), 0.0f);
}

TEST(Drivetrain, StartsInFirstGearAndSharesTheGearItIsShiftingInto) {
  // nextGear is static and shared by all drivetrains. It and the box start on other gears so that
  // OnCreate's return to first can be seen, and the reset at the end keeps the value from later
  // tests.
  Drivetrain::nextGear = 5;
  Drivetrain d;
  d.gearbox.ForceGear(6);
  d.OnCreate();
  EXPECT_EQ(d.currentGear(), Gearbox::kFirst);
  EXPECT_EQ(Drivetrain::nextGear, Gearbox::kFirst);

  ASSERT_EQ(d.RequestShift(3), Shift::Started);
  EXPECT_EQ(Drivetrain::nextGear, 3) << "nextGear follows at the start of the shift";
  EXPECT_EQ(d.currentGear(), 2);
  EXPECT_EQ(d.RequestShift(4), Shift::ShiftUnderWay);
  EXPECT_EQ(d.RequestShift(-1), Shift::BelowTable);
  EXPECT_EQ(Drivetrain::nextGear, 3) << "a refused request leaves nextGear alone";
  Drivetrain::ResetStatics();
}

// The box stays in 3 throughout, so each answer is relative to 3: up at 95 % of the maximum revs,
// down at 30 %, unchanged at 60 %. With the clutch open even 95 % changes nothing.
TEST(AutomaticGearbox, ShiftsUpHighAndDownLowButHoldsAfterAChange) {
  Gearbox box;
  AutomaticGearbox a;
  const float max = 2600;
  box.ForceGear(3);
  // The first call notices the gear and starts the hold.
  EXPECT_EQ(a.Choose(box, 0.95f * max, max, 1, true, 0.02f), 3);
  EXPECT_EQ(a.Choose(box, 0.95f * max, max, 1, true, a.holdTime * 0.5f), 3) << "still holding";
  EXPECT_EQ(a.Choose(box, 0.95f * max, max, 1, true, a.holdTime), 4);
  EXPECT_EQ(a.Choose(box, 0.60f * max, max, 1, true, 0.02f), 3) << "mid-range: no change";
  EXPECT_EQ(a.Choose(box, 0.30f * max, max, 0, true, 0.02f), 2);
  EXPECT_EQ(a.Choose(box, 0.95f * max, max, 1, false, 0.02f), 3) << "an open clutch is left alone";
}

TEST(AutomaticGearbox, LeavesReverseAloneAndTakesFirstOutOfNeutralUnderThrottle) {
  AutomaticGearbox a;
  Gearbox box;
  box.ForceGear(Gearbox::kReverse);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(a.Choose(box, 2500, 2600, 1, true, 0.02f), Gearbox::kReverse);
  box.ForceGear(Gearbox::kNeutral);
  // The result is ignored: this call only lets the chooser notice that the gear has changed.
  a.Choose(box, 800, 2600, 0, true, 0.02f);
  EXPECT_EQ(a.Choose(box, 800, 2600, 0, true, 0.02f), Gearbox::kNeutral);
  EXPECT_EQ(a.Choose(box, 800, 2600, 0.5f, true, 0.02f), Gearbox::kFirst);
}

TEST(AutomaticGearbox, NeverPicksAGearOutsideTheForwardRange) {
  AutomaticGearbox a;
  Gearbox box;
  box.ForceGear(box.lastIndex());
  // Revs far above the maximum call for an index past the table, and zero revs in first would lead
  // down into neutral; both must be held over 200 calls, well beyond a single decision.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(a.Choose(box, 5000, 2600, 1, true, 0.02f), box.lastIndex());
  box.ForceGear(Gearbox::kFirst);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(a.Choose(box, 0, 2600, 0, true, 0.02f), Gearbox::kFirst);
}

}  // namespace
}  // namespace engine::vehicle
