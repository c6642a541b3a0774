/*
 * Exercises the on-screen driving controls by calling their handlers directly, without pointer
 * events, and reads the outcome from static fields of GameSystem and Drivetrain and from the tint
 * of each button's image. Make puts each button on an object of its own and keeps its image by
 * name for ColorOf. Steering, gear requests and the chosen gear are read right after the call,
 * while pedal values are read after a frame. Tilt steering and the fading pedals have no handler
 * called: a frame alone must write their values.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "engine/vehicle/drivetrain.h"
#include "game/session/game_system.h"
#include "game/vehicle/touch_controls.h"
#include "support/world_fixture.h"

namespace {

using engine::Color;
using engine::vehicle::Drivetrain;

class TouchControls : public testsupport::WorldFixture {
 protected:
  // A control on an image of its own, started.
  template <class T> T* Make(const char* name) {
    engine::Object* o = world().CreateObject(name);
    images[name] = o->AddComponent<engine::ui::Image>();
    T* c = o->AddComponent<T>();
    world().Frame();
    return c;
  }
  // The name must have gone through Make: for an unknown one operator[] inserts a null image,
  // which is then read.
  Color ColorOf(const char* name) { return images[name]->color; }
  std::map<std::string, engine::ui::Image*> images;
  const Color pressed{0.7f, 0.7f, 0.7f, 1};
};

TEST_F(TouchControls, PedalsGiveAllOrNothingAndNothingOnceTheFinishMenuIsDue) {
  auto* throttle = Make<MoveUpUI>("Throttle");
  auto* brake = Make<MoveDownUI>("Brake");
  throttle->MoveUp();
  brake->MoveDown();
  world().Frame();
  EXPECT_FLOAT_EQ(GameSystem::TouchThrottleGS, 1);
  EXPECT_FLOAT_EQ(GameSystem::TouchBrakeGS, 1);
  EXPECT_EQ(ColorOf("Throttle"), pressed);
  GameSystem::LevelFinishedGS = 1;
  world().Frame();
  EXPECT_FLOAT_EQ(GameSystem::TouchThrottleGS, 0);
  EXPECT_FLOAT_EQ(GameSystem::TouchBrakeGS, 0);
  EXPECT_EQ(ColorOf("Throttle"), pressed) << "the held pedal stays tinted";
  GameSystem::LevelFinishedGS = 0;
  // The finish flag is cleared first, so the zero read after the next frame comes from the release
  // and not from the finished level.
  throttle->NoMove();
  world().Frame();
  EXPECT_FLOAT_EQ(GameSystem::TouchThrottleGS, 0);
  EXPECT_EQ(ColorOf("Throttle"), Color::White());
}

TEST_F(TouchControls, ReleasingEitherSteeringButtonCentresTheSteering) {
  auto* left = Make<SteerLeftUI>("Left");
  auto* right = Make<SteerRightUI>("Right");
  left->SteerLeft();
  EXPECT_FLOAT_EQ(GameSystem::TouchSteerGS, -1);
  right->SteerRight();
  EXPECT_FLOAT_EQ(GameSystem::TouchSteerGS, 1);
  // Steering is one shared value, not a sum over the held buttons, so the last call wins: -1, then
  // 1, then 0. The tints stay separate for each button.
  left->NoSteer();
  EXPECT_FLOAT_EQ(GameSystem::TouchSteerGS, 0) << "although right is still held";
  EXPECT_EQ(ColorOf("Right"), pressed);
  EXPECT_EQ(ColorOf("Left"), Color::White());
}

TEST_F(TouchControls, AGearButtonRaisesOneRequestUntilItIsTakenAndReleaseWithdrawsIt) {
  auto* up = Make<GearUpUI>("Up");
  auto* down = Make<GearDownUI>("Down");
  up->GearUp();
  // A second press with the request still waiting leaves the flag set; it does not toggle it off.
  up->GearUp();
  EXPECT_TRUE(GameSystem::GearUp);
  GameSystem::GearUp = false;  // what the input provider does when it takes it
  up->NoGearUp();
  EXPECT_EQ(ColorOf("Up"), Color::White());
  down->GearDown();
  EXPECT_EQ(ColorOf("Down"), pressed);
  down->NoGearDown();
  EXPECT_FALSE(GameSystem::GearDown) << "let go before it was taken: no request";
}

TEST_F(TouchControls, DirectionButtonsSetTheGearUnlessAGearDownIsWaiting) {
  auto* forward = Make<GearsDirectionForward>("Forward");
  auto* backward = Make<GearsDirectionBackward>("Backward");
  // After the start the forward button shows tinted and the backward one white (nextGear 2).
  EXPECT_EQ(ColorOf("Forward"), pressed);
  EXPECT_EQ(ColorOf("Backward"), Color::White());

  backward->GearBackward();
  EXPECT_EQ(Drivetrain::nextGear, 0);
  world().Frame();
  EXPECT_EQ(ColorOf("Backward"), pressed);
  EXPECT_EQ(ColorOf("Forward"), Color::White());

  // nextGear is 0 here, so a press that got through would show as 2.
  GameSystem::GearDown = true;
  forward->GearForward();
  EXPECT_EQ(Drivetrain::nextGear, 0) << "a waiting gear-down request blocks both direction buttons";
  EXPECT_EQ(ColorOf("Forward"), Color::White());
  GameSystem::GearDown = false;
  forward->GearForward();
  EXPECT_EQ(Drivetrain::nextGear, 2);
  world().Frame();
  EXPECT_EQ(ColorOf("Backward"), Color::White());
}

TEST_F(TouchControls, TiltSteeringFlipsWithTheWayTheDeviceFaces) {
  auto* tilt = world().CreateObject("Tilt")->AddComponent<SteerAccelerationMobileCarControl>();
  struct Case {
    float x, y, multiplier, steer;
  };
  // The expected steer is x, held to at most 1, times the multiplier, and negated unless y is
  // below zero: in the fourth row 2.0 becomes 1 and 1 * 1.5 gives 1.5, in the second 0.5 turns to
  // -0.5.
  const Case cases[] = {
      {0.5f, -0.8f, 1, 0.5f},     // held up, facing the player
      {0.5f, 0.3f, 1, -0.5f},     // upside down: the other way
      {0.5f, 0.0f, 1, -0.5f},     // flat counts as upside down
      {2.0f, -1.0f, 1.5f, 1.5f},  // x clamped to 1, the result not clamped here
      {0.5f, -0.8f, 0, 0},
  };
  for (const Case& c : cases) {
    tilt->SteerMultiplier = c.multiplier;
    engine::Input::QueueAcceleration(engine::Vec3(c.x, c.y, -0.5f));
    world().Frame();
    EXPECT_FLOAT_EQ(GameSystem::TouchSteerGS, c.steer) << c.x << ", " << c.y << " x " << c.multiplier;
  }
}

TEST_F(TouchControls, TheFadingPedalsOnlyEverWriteNothing) {
  world().CreateObject("Pedals")->AddComponent<MoveMobileCarControl>();
  // Both start at 1, so the zeros below must be written during the frame.
  GameSystem::TouchThrottleGS = 1;
  GameSystem::TouchBrakeGS = 1;
  world().Frame();
  EXPECT_FLOAT_EQ(GameSystem::TouchThrottleGS, 0);
  EXPECT_FLOAT_EQ(GameSystem::TouchBrakeGS, 0);
}

}  // namespace
