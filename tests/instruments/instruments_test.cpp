/*
 * These tests write the values the gauges read, run frames, and compare the label texts or the
 * needle's rotation. Engine speed takes two steps: the feed on the truck stores rpm divided by the
 * maximum in GameSystem::rpmrate, and the needle turns 200 degrees for a rate of 1. The readouts
 * refresh at different paces, so the number of frames or seconds run before a check matters: the
 * gear needs one frame, the speed eight ticks, and the gearbox mode about a second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/math.h"
#include "engine/ui/text.h"
#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/session/game_system.h"
#include "game/vehicle/instruments.h"
#include "game/vehicle/steering_wheel.h"
#include "support/world_fixture.h"

namespace {

using engine::vehicle::Drivetrain;
using engine::vehicle::Gearbox;
using engine::vehicle::VehicleController;

// A dashboard canvas wired the way a level wires it, and a truck body carrying only its
// drivetrain and the tachometer feed, so engine speeds can be set exactly.
class Dashboard : public testsupport::WorldFixture {
 protected:
  // The base SetUp must run first, as the scene is loaded into its world. If the drivetrain is
  // missing, the fatal assertion makes gtest skip the test body, so tests can use the pointer
  // unchecked.
  void SetUp() override {
    WorldFixture::SetUp();
    LoadScene("Dashboard", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
       "children": [
        {"name": "Speed", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "-"}, {"type": "ShowSpeed"}]},
        {"name": "Gear", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
        {"name": "Mode", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
        {"name": "Gauges", "components": [
          {"type": "ShowGearNum", "gearnumText": "Canvas/Gear", "gearMode": "Canvas/Mode"},
          {"type": "TachomertUI", "Arrow": "Canvas/Needle"}]},
        {"name": "Needle", "components": [{"type": "RectTransform", "sizeDelta": [8, 120]}]},
        {"name": "Debug", "components": [{"type": "RectTransform"}, {"type": "Text"},
          {"type": "DebugInfo", "debugText": "Canvas/Debug", "steeringWheelController": "Wheel"}]}
       ]},
      {"name": "Truck", "components": [{"type": "Drivetrain"}, {"type": "TachomertoGS", "Car": "Truck"}]},
      {"name": "Wheel", "components": [{"type": "SteeringWheelControl"}]}
    ]})");
    drivetrain = world().Find("Truck")->GetComponent<Drivetrain>();
    ASSERT_NE(drivetrain, nullptr);
    world().Frame();  // starts everything
  }

  std::string Label(const char* path) { return world().Find(path)->GetComponent<engine::ui::Text>()->text; }

  // The needle's clockwise turn in degrees, read from where its "up" points on the canvas.
  float NeedleClockwiseDegrees() {
    // Swapping the usual atan2 arguments measures from straight up and clockwise: up = (1,0) gives
    // 90. Results past 180 come back negative, so 240 arrives as -120 and is wrapped by adding
    // 360.
    const engine::Vec3 up = world().Find("Canvas/Needle")->transform().rotation() * engine::Vec3(0, 1, 0);
    EXPECT_NEAR(up.z, 0, 1e-4f) << "the needle left the screen plane";
    float a = std::atan2(up.x, up.y) * engine::math::kRad2Deg;  // clockwise from straight up
    return a < 0 ? a + 360 : a;
  }

  // Points into the scene's Truck, so it must not be used once that object is destroyed.
  Drivetrain* drivetrain = nullptr;
};

TEST_F(Dashboard, GearReadoutShowsReverseNeutralAndEachGearInBothGearboxModes) {
  // The last row checks that -1 also reads as reverse.
  const struct {
    int nextGear;
    const char* shown;
  } gears[] = {{Gearbox::kReverse, "R"},   {Gearbox::kNeutral, "N"},   {Gearbox::kFirst, "1"},
               {Gearbox::kFirst + 1, "2"}, {Gearbox::kFirst + 2, "3"}, {Gearbox::kFirst + 3, "4"},
               {Gearbox::kFirst + 4, "5"}, {Gearbox::kFirst + 5, "6"}, {-1, "R"}};
  const struct {
    int autoTransmission;
    const char* mode;
  } modes[] = {{0, "MANUAL"}, {1, "AUTO"}};
  for (const auto& m : modes) {
    GameSystem::AutoTransmission = m.autoTransmission;
    // The mode label lags by up to about a second, so one wait per mode is enough for the whole
    // gear loop below.
    world().RunSeconds(1.1);
    for (const auto& g : gears) {
      Drivetrain::nextGear = g.nextGear;
      world().Frame();
      EXPECT_EQ(Label("Canvas/Gear"), g.shown) << "nextGear " << g.nextGear;
      EXPECT_EQ(Label("Canvas/Mode"), m.mode) << "nextGear " << g.nextGear;
    }
  }
}

TEST_F(Dashboard, GearboxModeAppearsJustAfterTheFirstSecondAndIgnoresUnknownValues) {
  GameSystem::AutoTransmission = 1;
  world().RunSeconds(0.9);
  EXPECT_EQ(Label("Canvas/Mode"), "");
  EXPECT_EQ(Label("Canvas/Gear"), "1");  // the gear shows from the first tick
  world().RunSeconds(0.2);
  EXPECT_EQ(Label("Canvas/Mode"), "AUTO");

  // An unknown value must leave the last label alone. The wait is long enough for more than one
  // refresh, so a late change would be caught.
  GameSystem::AutoTransmission = 2;
  world().RunSeconds(2.5);
  EXPECT_EQ(Label("Canvas/Mode"), "AUTO");
  GameSystem::AutoTransmission = 0;
  world().RunSeconds(1.1);
  EXPECT_EQ(Label("Canvas/Mode"), "MANUAL");
}

TEST_F(Dashboard, SpeedRoundsHalvesToEvenAndRefreshesEveryEighthTick) {
  // Line the refresh up first: the readout changes on the tick that completes a count of eight.
  VehicleController::Speed = 99;
  // Up to sixteen frames, two full refresh periods, are allowed to find the refresh tick. The loop
  // stops right on it, so the counts below start from zero.
  for (int i = 0; i < 2 * ShowSpeed::kFramesPerRefresh && Label("Canvas/Speed") != "99"; ++i) world().Frame();
  ASSERT_EQ(Label("Canvas/Speed"), "99");

  // Ties go to the even neighbour: 12.5 and 2.5 drop while 13.5 rises to 14, and -0.4 must not
  // show a minus sign. Neighbouring rows need different texts, or an early refresh would go
  // unnoticed.
  const struct {
    float kmh;
    const char* shown;
  } cases[] = {{12.5f, "12"}, {13.5f, "14"}, {0.4f, "0"}, {37.2f, "37"}, {2.5f, "2"}, {-0.4f, "0"}};
  std::string before = "99";
  for (const auto& c : cases) {
    VehicleController::Speed = c.kmh;
    world().RunFrames(ShowSpeed::kFramesPerRefresh - 1);
    EXPECT_EQ(Label("Canvas/Speed"), before) << "changed before the eighth tick at " << c.kmh;
    world().Frame();
    EXPECT_EQ(Label("Canvas/Speed"), c.shown) << c.kmh << " km/h";
    before = c.shown;
  }
}

TEST_F(Dashboard, NeedleTurnsClockwiseWithEngineSpeed) {
  const float maxRpm = drivetrain->maxEngineRpm();
  // The turn is linear and not clamped at the maximum: a rate of 1.2 gives 1.2 * 200 = 240
  // degrees.
  const struct {
    float rpm;
    float degrees;
  } cases[] = {{0, 0}, {maxRpm / 2, 100}, {maxRpm, 200}, {maxRpm * 1.2f, 240}};
  for (const auto& c : cases) {
    drivetrain->engine.rpm = c.rpm;
    world().Frame();
    world().Frame();  // the needle may tick before the feed within a frame
    EXPECT_NEAR(GameSystem::rpmrate, c.rpm / maxRpm, 1e-5f);
    EXPECT_NEAR(NeedleClockwiseDegrees(), c.degrees, 0.05f) << c.rpm << " rpm";
  }

  drivetrain->engine.rpm = drivetrain->engine.idleRpm;
  world().RunFrames(2);
  EXPECT_NEAR(NeedleClockwiseDegrees(), 200 * drivetrain->engine.idleRpm / maxRpm, 0.05f);
  // Keeps the check above from passing trivially with an idle speed of zero and a needle that
  // doesn't move.
  EXPECT_GT(NeedleClockwiseDegrees(), 1);
}

TEST_F(Dashboard, NeedleKeepsItsLastAngleWhenTheTruckIsGoneOrHasNoMaximum) {
  // A quarter of the maximum gives 0.25 * 200 = 50 degrees, an angle distinct from the needle's
  // rest position.
  drivetrain->engine.rpm = drivetrain->maxEngineRpm() / 4;
  world().RunFrames(2);
  ASSERT_NEAR(NeedleClockwiseDegrees(), 50, 0.05f);

  drivetrain->engine.maxRpm = 0;  // a broken truck file must not send the needle to infinity
  world().RunFrames(2);
  // With no maximum the feed must skip its division and leave the previous rate standing.
  EXPECT_NEAR(GameSystem::rpmrate, 0.25f, 1e-5f);

  // From here on the drivetrain pointer is left alone, and the needle has just the last stored
  // rate to go by.
  world().Destroy(world().Find("Truck"));
  world().RunFrames(2);
  EXPECT_NEAR(NeedleClockwiseDegrees(), 50, 0.05f);
}

TEST_F(Dashboard, DebugReadoutShowsTheWheelValueAngleAndHold) {
  auto* wheel = world().Find("Wheel")->GetComponent<SteeringWheelControl>();
  wheel->isHold = true;
  // The fraction is dropped, not rounded: 125.5 shows as 125, where the speed readout's rule would
  // give 126.
  wheel->wheelAngle = 125.5f;
  world().Frame();
  EXPECT_EQ(Label("Canvas/Debug"), "Input value: 0.25 Angle value: 125 Pressed: True");
  wheel->isHold = false;
  wheel->wheelAngle = 0;
  world().Frame();
  EXPECT_EQ(Label("Canvas/Debug"), "Input value: 0 Angle value: 0 Pressed: False");
}

}  // namespace
