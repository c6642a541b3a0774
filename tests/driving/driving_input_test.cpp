#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/vehicle/drivetrain.h"
#include "game/session/game_system.h"
#include "game/vehicle/axis_car_controller.h"
#include "game/vehicle/truck_drivetrain.h"
#include "support/world_fixture.h"

namespace {

using engine::Input;
using engine::vehicle::Drivetrain;
using engine::vehicle::Gearbox;

struct Inputs {
  float throttle = 0, brake = 0, steer = 0, handbrake = 0, clutch = 0;
  bool startEngine = false;
  int gear = 0;
};

// The input provider on a truck of its own, asked directly: its own ticks are switched off so
// nothing but the test consumes the one-shot requests.
class DrivingInput : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    engine::Object* truck = world().CreateObject("Truck");
    truck->AddComponent<TruckDrivetrain>();
    provider = truck->AddComponent<AxisCarController>();
    provider->SetEnabled(false);
    drivetrain = provider->drivetrain();
    ASSERT_NE(drivetrain, nullptr);
  }

  // Applies queued device input with one frame, then asks the provider.
  Inputs Ask(bool frame = true) {
    if (frame) world().Frame();
    Inputs in;
    provider->GetInput(in.throttle, in.brake, in.steer, in.handbrake, in.clutch, in.startEngine, in.gear);
    return in;
  }

  AxisCarController* provider = nullptr;
  Drivetrain* drivetrain = nullptr;
};

TEST_F(DrivingInput, DeviceAxesAndTouchChannelsAddUpWithinTheirRange) {
  struct Case {
    float device, touch;
    float sensitivity;  // only for steering
    float throttle, brake, steer;
  };
  const Case cases[] = {
      {1, 1, 0.5f, 1, 1, 1},   // 1 + 1 is still 1
      {-1, 1, 0.5f, 0, 0, 0},  // the touch pedal cancels the device's opposite
      {0, 0.6f, 0.5f, 0.6f, 0.6f, 0.6f},
      {0, 0.6f, 1.0f, 0.6f, 0.6f, 1.0f},  // 0.6 x 2 x 1 = 1.2, clamped
      {0, 0.6f, 0.0f, 0.6f, 0.6f, 0.0f},  // no sensitivity, no touch steering
      {-0.5f, -1, 0.5f, -1, -1, -1},
  };
  for (const Case& c : cases) {
    Input::QueueNamedAxis("Throttle", c.device);
    Input::QueueNamedAxis("Brake", c.device);
    Input::QueueNamedAxis("Horizontal", c.device);
    GameSystem::TouchThrottleGS = GameSystem::TouchBrakeGS = GameSystem::TouchSteerGS = c.touch;
    GameSystem::Sensitivity = c.sensitivity;
    const Inputs in = Ask();
    EXPECT_FLOAT_EQ(in.throttle, c.throttle) << c.device << " + " << c.touch;
    EXPECT_FLOAT_EQ(in.brake, c.brake) << c.device << " + " << c.touch;
    EXPECT_FLOAT_EQ(in.steer, c.steer) << c.device << " + " << c.touch << " at sensitivity " << c.sensitivity;
  }
}

TEST_F(DrivingInput, ClutchIsReleasedOnlyAboveThirtyPercentThrottleOrFourKmh) {
  struct Case {
    float throttle, kmh, clutch;
  };
  const Case cases[] = {{0.2f, 0, 1}, {0.2f, 5, 0}, {0.31f, 0, 0}, {0.2f, 4, 1}, {0.3f, 0, 1}, {0.3f, 4.01f, 0}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(AxisCarController::ClutchFor(c.throttle, c.kmh), c.clutch) << c.throttle << " at " << c.kmh;
  // The provider compares the smoothed throttle, not the pedal: a full pedal on a standing
  // truck whose throttle has not opened yet still gives a pressed clutch.
  GameSystem::TouchThrottleGS = 1;
  provider->smoothing.throttle = 0.2f;
  EXPECT_FLOAT_EQ(Ask().clutch, 1.0f);
  provider->smoothing.throttle = 0.31f;
  EXPECT_FLOAT_EQ(Ask().clutch, 0.0f);
}

TEST_F(DrivingInput, AHeldTruckGetsHandbrakeAndNothingElseWhateverTheControlsSay) {
  Input::QueueNamedAxis("Throttle", 1);
  Input::QueueNamedAxis("Brake", 0.5f);
  Input::QueueNamedAxis("Horizontal", -1);
  Input::QueueNamedAxis("Handbrake", 0);
  GameSystem::TouchThrottleGS = 1;
  GameSystem::TouchSteerGS = 1;
  GameSystem::Sensitivity = 0.5f;
  GameSystem::IsCarStoped = true;
  provider->smoothing.throttle = 0.9f;
  const Inputs in = Ask();
  EXPECT_FLOAT_EQ(in.handbrake, 0.6f);
  EXPECT_FLOAT_EQ(in.throttle, 0);
  EXPECT_FLOAT_EQ(in.brake, 0);
  EXPECT_FLOAT_EQ(in.steer, 0);
  EXPECT_FLOAT_EQ(in.clutch, 0) << "the clutch rule still runs";
}

TEST_F(DrivingInput, OnScreenGearRequestsMoveTheTargetOnceAndAreConsumed) {
  struct Case {
    bool up, down;
    bool shiftUpKey;
    int gear;
    int target;
  };
  const Case cases[] = {
      {true, false, false, 2, 3},  {false, true, false, 2, 1}, {true, true, false, 4, 4},  // both at once cancel out
      {true, false, true, 2, 4},    // key and button in one frame: two gears
      {false, true, false, 0, -1},  // below reverse; the vehicle refuses it
  };
  for (const Case& c : cases) {
    drivetrain->EngageGear(c.gear);
    GameSystem::GearUp = c.up;
    GameSystem::GearDown = c.down;
    Input::QueueNamedButton("ShiftUp", c.shiftUpKey);
    const Inputs in = Ask();
    EXPECT_EQ(in.gear, c.target) << "from gear " << c.gear;
    EXPECT_FALSE(GameSystem::GearUp);
    EXPECT_FALSE(GameSystem::GearDown);
    Input::QueueNamedButton("ShiftUp", false);
    world().Frame();
  }
  EXPECT_EQ(drivetrain->RequestShift(-1), Gearbox::Shift::BelowTable);
}

TEST_F(DrivingInput, HPatternTakesTheFirstHeldGearButtonOrNeutral) {
  drivetrain->hPatternShifter = true;
  GameSystem::GearUp = true;
  EXPECT_EQ(Ask().gear, Gearbox::kNeutral);
  EXPECT_FALSE(GameSystem::GearUp) << "the request is used up all the same";
  Input::QueueNamedButton("third", true);
  Input::QueueNamedButton("fifth", true);
  EXPECT_EQ(Ask().gear, 4);
  Input::QueueNamedButton("reverse", true);
  EXPECT_EQ(Ask().gear, Gearbox::kReverse);
}

TEST_F(DrivingInput, StartEngineFollowsItsButton) {
  EXPECT_FALSE(Ask().startEngine);
  Input::QueueNamedButton("StartEngine", true);
  EXPECT_TRUE(Ask().startEngine);
}

}  // namespace
