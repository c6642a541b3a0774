/*
 * Feeds queued finger events to a steering wheel and a throttle pedal on a canvas and checks the
 * steering and throttle values they leave in GameSystem. SetUp loads the scene, runs the first
 * frame and only then reads the wheel's centre, from which At works out the points on the wheel.
 * Finger queues one event and runs a frame. The test keeps finger 1 on the pedal while finger 0
 * turns the wheel and lets go, so each control is checked against the other's events.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"
#include "game/session/game_system.h"
#include "game/vehicle/steering_wheel.h"
#include "support/world_fixture.h"

namespace {

using engine::Input;
using engine::PointerEvent;
using engine::Vec2;

// The wheel and a throttle pedal on a real canvas, fed with finger events through the input
// module the way a touch screen feeds them: two fingers, each on its own control.
class TouchScreen : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    LoadScene("Controls", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas", "uiScaleMode": 0}, {"type": "RectTransform"}],
       "children": [
        {"name": "Wheel", "components": [
          {"type": "RectTransform", "sizeDelta": [240, 240]},
          {"type": "Image"}, {"type": "CanvasGroup"}, {"type": "PointerEventDispatcher"}]},
        {"name": "Throttle", "components": [
          {"type": "RectTransform", "sizeDelta": [120, 160], "anchoredPosition": [480, -220]},
          {"type": "Image"},
          {"type": "Button", "transition": 0,
           "onPress": [{"target": "Canvas/Throttle", "component": "MoveUpUI", "method": "MoveUp"}],
           "onRelease": [{"target": "Canvas/Throttle", "component": "MoveUpUI", "method": "NoMove"}]},
          {"type": "MoveUpUI"}]}
       ]},
      {"name": "Control", "components": [{"type": "SteeringWheelControl", "steeringWheel": "Canvas/Wheel"}]}
    ]})");
    wheelObject = world().Find("Canvas/Wheel");
    throttleObject = world().Find("Canvas/Throttle");
    wheel = world().Find("Control")->GetComponent<SteeringWheelControl>();
    ASSERT_NE(wheel, nullptr);
    world().Frame();  // starts everything
    center = wheelObject->GetComponent<engine::ui::RectTransform>()->screenPosition();
  }
  Vec2 At(float degreesClockwiseFromTop, float radius = 90) const {
    const float a = degreesClockwiseFromTop * engine::math::kDeg2Rad;
    // Screen y grows downward, so the minus sign puts 0 degrees at the top: At(0) lies 90 above
    // the centre and At(90) lies 90 to its right.
    return center + Vec2(std::sin(a), -std::cos(a)) * radius;
  }
  // One finger event, applied with a frame of its own.
  void Finger(int id, PointerEvent::Kind kind, Vec2 p, engine::Object* on) {
    Input::QueuePointer(id, kind, p, on->id());
    world().Frame();
  }

  engine::Object* wheelObject = nullptr;
  engine::Object* throttleObject = nullptr;
  SteeringWheelControl* wheel = nullptr;
  Vec2 center{0, 0};
};

TEST_F(TouchScreen, OneFingerWindsTheWheelWhileAnotherHoldsThePedal) {
  EXPECT_NEAR(center.x, engine::Screen::width / 2.0f, 0.5f);
  // The pedal's offset from the middle of a 1280 x 720 screen gives this point: 640 + 480 = 1120,
  // and 360 + 220 = 580 because the offset of -220 points down.
  Finger(1, PointerEvent::Kind::Down, Vec2(1120, 580), throttleObject);
  Finger(0, PointerEvent::Kind::Down, At(0), wheelObject);
  // Eighteen moves of 5 degrees, each with a frame of its own, build the quarter turn up in small
  // steps instead of one jump.
  for (float a = 5; a <= 90; a += 5) Finger(0, PointerEvent::Kind::Move, At(a), wheelObject);
  world().RunFrames(40);
  EXPECT_NEAR(wheel->wheelAngle, 90, 1.0f);
  EXPECT_NEAR(GameSystem::TouchSteerGS, 0.18f, 0.011f);
  EXPECT_FLOAT_EQ(GameSystem::TouchThrottleGS, 1) << "the other finger still holds the pedal";

  Finger(0, PointerEvent::Kind::Up, At(90), wheelObject);
  world().RunSeconds(1);
  EXPECT_FALSE(wheel->isPressed());
  EXPECT_FLOAT_EQ(wheel->wheelAngle, 0) << "let go, it has come back";
  EXPECT_FLOAT_EQ(GameSystem::TouchSteerGS, 0);
  EXPECT_FLOAT_EQ(GameSystem::TouchThrottleGS, 1);

  Finger(1, PointerEvent::Kind::Up, Vec2(1120, 580), throttleObject);
  world().RunFrames(2);
  EXPECT_FLOAT_EQ(GameSystem::TouchThrottleGS, 0);
}

}  // namespace
