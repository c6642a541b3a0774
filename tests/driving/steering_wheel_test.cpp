/*
 * Tests the on-screen steering wheels from the bare angle arithmetic up to pointer events.
 * TouchAngle and Turn are checked as plain functions; the SteeringWheel fixture then feeds
 * SteeringWheelControl by hand, a drag followed by a physics step, and reads the wheel's angle,
 * its fade and the steering value in GameSystem. That value trails the angle by one step, so
 * several tests take an extra step before reading it. The last test drives SteerByWheel, which
 * returns to the centre with world time instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_dispatcher.h"
#include "engine/ui/rect_transform.h"
#include "game/session/game_system.h"
#include "game/vehicle/steering_wheel.h"
#include "support/world_fixture.h"

namespace {

using engine::Vec2;
using engine::ui::PointerEventData;

TEST(TouchAngle, MeasuresFromStraightUpTheSameOnBothSides) {
  const Vec2 c(400, 300);  // screen pixels, y down
  struct Case {
    Vec2 p;
    float angle;
  };
  // The result is unsigned, from 0 to 180: points straight right and straight left of the centre
  // both give 90. A touch exactly on the centre has no direction and gives 0.
  const Case cases[] = {{{400, 200}, 0},  {{500, 300}, 90}, {{400, 400}, 180},
                        {{300, 300}, 90}, {{300, 200}, 45}, {{400, 300}, 0}};
  for (const Case& k : cases) EXPECT_NEAR(steering::TouchAngle(k.p, c), k.angle, 1e-3f) << k.p.x << ", " << k.p.y;
}

// The turn rule both wheels share, one finger movement at a time.
TEST(WheelTurn, ClockwiseSteersRightOnBothSidesWithinTheLimitAndNotInTheDeadZone) {
  const Vec2 c(400, 300);
  struct Case {
    const char* what;
    float angle;
    Vec2 touch;
    float from, to;
    float expected;
  };
  // Right of the centre the change in touch angle is added, left of it subtracted: on the left,
  // 100 to 90 is -10 and turns the wheel by +10. The sum is then clamped, so 95 + 10 stops at 100.
  // A touch 20 px out still lies in the dead zone, 21 px does not.
  const Case cases[] = {
      {"right half, sweeping clockwise", 0, {500, 300}, 80, 90, 10},
      {"right half, sweeping back", 30, {500, 300}, 90, 80, 20},
      {"left half, sweeping clockwise (touch angle falls)", 0, {300, 300}, 100, 90, 10},
      {"left half, sweeping anticlockwise", 0, {300, 300}, 80, 90, -10},
      {"stopped at the limit", 95, {500, 300}, 80, 90, 100},
      {"stopped at the left limit", -95, {300, 300}, 80, 90, -100},
      {"inside the dead zone nothing turns", 5, {405, 300}, 0, 90, 5},
      {"on the dead zone's edge nothing turns", 5, {420, 300}, 0, 90, 5},
      {"just outside it the finger turns", 5, {421, 300}, 0, 10, 15},
  };
  for (const Case& k : cases)
    EXPECT_FLOAT_EQ(steering::Turn(k.angle, k.touch, c, k.from, k.to, 20, 100), k.expected) << k.what;
}

// The wheel on an image of its own, driven by handing it pointer events and physics steps.
class SteeringWheel : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    engine::Object* image = world().CreateObject("Wheel");
    image->AddComponent<engine::ui::RectTransform>();
    auto* picture = image->AddComponent<engine::ui::Image>();
    group = image->AddComponent<engine::ui::CanvasGroup>();
    dispatcher = image->AddComponent<engine::ui::PointerEventDispatcher>();
    wheel = world().CreateObject("Control")->AddComponent<SteeringWheelControl>();
    wheel->steeringWheel = picture;
    // Called by hand once the image is assigned, since the fixture runs no frame here. The centre
    // is set afterwards, so the tests' own value stands whatever OnStart did.
    wheel->OnStart();
    wheel->wheelCenter = center;
  }

  Vec2 At(float degreesClockwiseFromTop, float radius = 100) const {
    const float a = degreesClockwiseFromTop * engine::math::kDeg2Rad;
    // Screen y points down, hence the minus before the cosine: At(0) is (400, 200), At(90) is
    // (500, 300).
    return center + Vec2(std::sin(a), -std::cos(a)) * radius;
  }
  void Down(Vec2 p) {
    PointerEventData e;
    e.position = p;
    wheel->OnPointerDown(e);
  }
  void DragTo(Vec2 p) {
    PointerEventData e;
    e.position = p;
    wheel->OnDrag(e);
    // The step has to follow the drag, as it is the step that turns the wheel towards the new
    // finger position.
    wheel->OnPhysicsStep();
  }
  void EndDrag() {
    PointerEventData e;
    wheel->OnEndDrag(e);
  }
  // Moves the finger around the centre in 5-degree steps, one physics step each.
  void Wind(float from, float to) {
    const float step = to > from ? 5.0f : -5.0f;
    // Starts one step past from, where the finger already is. The 1e-3 margin keeps rounding in
    // the running sum from dropping the last position.
    for (float a = from + step; step > 0 ? a <= to + 1e-3f : a >= to - 1e-3f; a += step) DragTo(At(a));
  }

  const Vec2 center{400, 300};
  SteeringWheelControl* wheel = nullptr;
  engine::ui::CanvasGroup* group = nullptr;
  engine::ui::PointerEventDispatcher* dispatcher = nullptr;
};

TEST_F(SteeringWheel, AQuarterTurnClockwiseOnTheRightSteersRightAndTheChannelLagsAStep) {
  Down(At(0));
  Wind(0, 90);
  EXPECT_NEAR(wheel->wheelAngle, 90, 1e-3f);
  // Full lock is 500 degrees. The last step wrote the channel from the 85 degrees it found, 85 /
  // 500 = 0.17, and then turned to 90; the next step writes 0.18.
  EXPECT_NEAR(GameSystem::TouchSteerGS, 0.17f, 1e-6f) << "written before this step's turn";
  wheel->OnPhysicsStep();
  EXPECT_FLOAT_EQ(GameSystem::TouchSteerGS, 0.18f);
  EXPECT_FLOAT_EQ(group->alpha, wheel->activeAlpha);
  EXPECT_EQ(wheel->GetAngle(), 90);
}

TEST_F(SteeringWheel, ClockwiseOnTheLeftSteersRightToo) {
  Down(At(180));
  Wind(180, 270);
  EXPECT_NEAR(wheel->wheelAngle, 90, 1e-3f);
  // 70 degrees back from 90 leaves 20.
  Wind(270, 200);
  EXPECT_NEAR(wheel->wheelAngle, 20, 1e-3f) << "anticlockwise winds it back";
}

TEST_F(SteeringWheel, WindingStopsAtTheLimitAndComesBackAtOnce) {
  // Off the vertical through the centre, where a step's side is a matter of rounding.
  Down(At(2.5f));
  Wind(2.5f, 737.5f);  // two full turns and a bit
  EXPECT_FLOAT_EQ(wheel->wheelAngle, wheel->maxAngle);
  wheel->OnPhysicsStep();
  EXPECT_FLOAT_EQ(wheel->GetInput(), 1.0f);
  // Winding past the limit is not stored up: 10 degrees back take effect at once instead of first
  // undoing the excess.
  Wind(737.5f, 727.5f);
  EXPECT_NEAR(wheel->wheelAngle, wheel->maxAngle - 10, 1e-3f);
  Wind(727.5f, -1442.5f);
  EXPECT_FLOAT_EQ(wheel->wheelAngle, -wheel->maxAngle);
}

TEST_F(SteeringWheel, TheDeadZoneHoldsTheWheelButTheReferenceFollowsTheFinger) {
  Down(At(0));
  Wind(0, 30);
  ASSERT_NEAR(wheel->wheelAngle, 30, 1e-3f);
  const Vec2 inside = center + Vec2(3, 3);  // 4.2 px from the centre, at 135 degrees
  DragTo(inside);
  EXPECT_NEAR(wheel->wheelAngle, 30, 1e-3f);
  EXPECT_NEAR(wheel->wheelTempAngle, 135, 1e-2f);
  // The reference moved to 135 inside the zone, so this drag adds 140 - 135 = 5. Had it stayed at
  // 30, the wheel would jump by 110.
  DragTo(At(140));
  EXPECT_NEAR(wheel->wheelAngle, 35, 1e-2f) << "only the 5 degrees outside the zone count";
}

TEST_F(SteeringWheel, ReleasedItReturnsAtItsSpeedAndLandsOnTheCentre) {
  Down(At(0));
  Wind(0, 15);
  EndDrag();
  wheel->OnPhysicsStep();
  // The wheel returns 10 degrees a step: 15 becomes 5, then 0 and not -5. The channel lags, so its
  // zero is read after a third step.
  EXPECT_NEAR(wheel->wheelAngle, 5, 1e-3f);
  EXPECT_FLOAT_EQ(group->alpha, wheel->defaultAlpha);
  wheel->OnPhysicsStep();
  EXPECT_FLOAT_EQ(wheel->wheelAngle, 0) << "10 is more than the 5 left";
  wheel->OnPhysicsStep();
  EXPECT_FLOAT_EQ(GameSystem::TouchSteerGS, 0);
}

TEST_F(SteeringWheel, HalfHundredthsRoundToTheEvenHundredth) {
  struct Case {
    float angle, value;
  };
  // With 500 as full lock, 62.5 is 0.125 and 187.5 is 0.375. Both are exact in binary, so they are
  // true ties: 12.5 hundredths go to 12, 37.5 to 38.
  const Case cases[] = {{62.5f, 0.12f}, {187.5f, 0.38f}, {-62.5f, -0.12f}, {90, 0.18f}, {500, 1}, {2.4f, 0}};
  for (const Case& c : cases) {
    wheel->wheelAngle = c.angle;
    EXPECT_FLOAT_EQ(wheel->GetInput(), c.value) << c.angle;
  }
}

TEST_F(SteeringWheel, ATapWithoutADragKeepsTheWheelHeld) {
  Down(At(0));
  wheel->OnPhysicsStep();
  // No end of drag ever arrives here, so passing steps alone must not release the wheel.
  for (int i = 0; i < 10; ++i) wheel->OnPhysicsStep();
  EXPECT_TRUE(wheel->isPressed());
  EXPECT_FLOAT_EQ(group->alpha, wheel->activeAlpha);
}

TEST_F(SteeringWheel, WhileNotInteractableAHeldWheelNeitherTurnsNorFades) {
  Down(At(0));
  wheel->OnPhysicsStep();
  wheel->Interactable = false;
  // A marker value: a step that still wrote the alpha would replace it.
  group->alpha = 0.7f;
  Wind(0, 60);
  EXPECT_FLOAT_EQ(wheel->wheelAngle, 0);
  EXPECT_FLOAT_EQ(group->alpha, 0.7f);
}

TEST_F(SteeringWheel, ListensOnTheImagesDispatcherOnce) {
  EXPECT_EQ(dispatcher->listenerCount(), 3u);
  // SetUp has already attached the three listeners through OnStart; a second call must not add
  // them again, or each event would be handled twice.
  wheel->SetupListeners();
  EXPECT_EQ(dispatcher->listenerCount(), 3u);
  PointerEventData e;
  e.position = At(0);
  // Goes through the dispatcher and not straight to the wheel, so it tests the wiring as well.
  dispatcher->OnPointerDown(e);
  EXPECT_TRUE(wheel->isPressed());
  EXPECT_TRUE(e.used);
  dispatcher->OnEndDrag(e);
  EXPECT_FALSE(wheel->isPressed());
}

TEST_F(SteeringWheel, SteerByWheelClampsAndReturnsByTime) {
  auto* image = world().CreateObject("Small")->AddComponent<engine::ui::Image>();
  auto* s = world().CreateObject("SmallControl")->AddComponent<SteerByWheel>();
  s->UI_Element = image;
  s->centerPoint = center;
  PointerEventData e;
  e.position = At(2.5f);
  s->PressEvent(e);
  for (float a = 7.5f; a <= 357.5f; a += 5) {
    e.position = At(a);
    s->DragEvent(e);
  }
  EXPECT_FLOAT_EQ(s->GetAngle(), s->maximumSteeringAngle);
  EXPECT_FLOAT_EQ(s->GetClampedValue(), 1.0f);
  s->ReleaseEvent(e);
  EXPECT_FALSE(s->wheelBeingHeld);
  world().RunSeconds(0.5);  // 200 degrees a second
  // The wheel was at its 200-degree limit, so half a second leaves about 100. The tolerance covers
  // a frame more or less, about 3.3 degrees at 60 frames a second.
  EXPECT_NEAR(s->GetAngle(), 100, 5);
  // Another second would be worth 200 degrees with only about 100 left, so the return has to stop
  // at the centre.
  world().RunSeconds(1.0);
  EXPECT_FLOAT_EQ(s->GetAngle(), 0);
}

}  // namespace
