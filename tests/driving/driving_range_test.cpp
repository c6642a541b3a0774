/*
 * Drives the truck of the DrivingRange scene through whole manoeuvres and checks its gears,
 * speeds, crash feedback and cargo. A test calls Load, which stores the gearbox options before the
 * scene comes up, then writes pedals and steering into static GameSystem fields and lets virtual
 * time run. A manoeuvre is a sequence of such writes with runs between them. Results are read back
 * from the controller, the drivetrain, the truck's sound, the haptic pulses and the bed trigger,
 * while ContactLog reports a collision from the obstacle's side.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/wheel.h"
#include "game/core/cargo_counter.h"
#include "game/session/game_system.h"
#include "game/vehicle/axis_car_controller.h"
#include "game/vehicle/touch_controls.h"
#include "game/vehicle/truck_sound.h"
#include "outside/haptics.h"
#include "support/world_fixture.h"

namespace {

using engine::Vec3;
using engine::vehicle::Drivetrain;
using engine::vehicle::Gearbox;

// Notes every new contact on the object it sits on (a kerb, a wall).
class ContactLog : public engine::Behaviour {
 public:
  std::vector<int> otherLayers;
  void OnCollisionEnter(const engine::Collision& c) override {
    // A contact without a point or a collider is still logged, as -1, so the number of entries
    // matches the number of collisions begun.
    otherLayers.push_back(
        c.contacts.empty() || !c.contacts[0].otherCollider ? -1 : c.contacts[0].otherCollider->object().layer());
  }
};
VARNOK_COMPONENT(ContactLog, engine::Behaviour) {}

// The driving range, headless on the virtual clock, with the gearbox options as stored.
class DrivingRange : public testsupport::WorldFixture {
 protected:
  // Returns void because gtest's ASSERT macros need that. The members below are null until this
  // has run, and anything that must exist before the scene loads has to be set ahead of the call.
  void Load(int autoTransmission, int autoRevers) {
    engine::Prefs::SetInt("AutoTransmission", autoTransmission);
    engine::Prefs::SetInt("AutoRevers", autoRevers);
    ASSERT_TRUE(world().LoadSceneNow("DrivingRange"));
    truck = world().Find("Truck");
    ASSERT_NE(truck, nullptr);
    controller = truck->GetComponent<AxisCarController>();
    ASSERT_NE(controller, nullptr);
    drivetrain = controller->drivetrain();
    sound = truck->GetComponent<TruckSound>();
    ASSERT_NE(sound, nullptr);
  }
  // Puts the truck (without its cargo) at the start of another lane, facing along +z.
  void MoveTruckTo(const Vec3& p) { truck->transform().SetPosition(p); }
  // Moves the truck and the cargo on its bed together, before the first step.
  void MoveLoadedTruckBy(const Vec3& d) {
    truck->transform().SetPosition(truck->transform().position() + d);
    // The crates hang under Cargo and not under the truck, so they get the same offset one by one
    // and keep their places on the bed.
    for (const auto& crate : world().Find("Cargo")->children())
      crate->transform().SetPosition(crate->transform().position() + d);
  }
  // The game's own counting volume on the truck's bed.
  TrigerCounter* CounterOnBed() {
    TrigerCounter* c = world().Find("Truck/BedTrigger")->GetComponent<TrigerCounter>();
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
    // Callers therefore check the pointer again before using it.
    EXPECT_NE(c, nullptr) << "every truck's bed trigger counts its cargo";
    return c;
  }

  // Counts physics steps, not frames: a frame can pass without a step, so a test that needs the
  // next step has to watch this number.
  int64_t Steps() const { return engine::PhysicsWorld::Current()->stepCount(); }

  engine::Object* truck = nullptr;
  AxisCarController* controller = nullptr;
  Drivetrain* drivetrain = nullptr;
  TruckSound* sound = nullptr;
};

TEST_F(DrivingRange, TheTruckStartsInFirstGearWhateverTheLastOneEndedIn) {
  // nextGear is static and outlives a scene, so the leftover value has to be planted before Load
  // for the test to show that loading replaces it.
  Drivetrain::nextGear = 0;  // the previous level ended reversing
  Load(1, 1);
  EXPECT_EQ(Drivetrain::nextGear, Gearbox::kFirst);
  EXPECT_EQ(drivetrain->currentGear(), Gearbox::kFirst);
  RunFor(1);
  EXPECT_EQ(drivetrain->currentGear(), Gearbox::kFirst);
  EXPECT_LT(controller->speedKmh(), 0.5f) << "it stands still on the flat";
}

TEST_F(DrivingRange, FullThrottleWithTheAutomaticPassesFortyWithinFifteenSecondsShiftingUpTwice) {
  Load(1, 1);
  GameSystem::TouchThrottleGS = 1;
  int ups = 0, last = Gearbox::kFirst;
  bool passed40 = false;
  RunFor(15, [&] {
    const int g = drivetrain->currentGear();
    // Readings below first gear, such as neutral in the middle of a shift, are skipped. Were
    // neutral stored in last, coming out of it into the same or a lower gear would count as an
    // upshift.
    if (g >= Gearbox::kFirst) {
      if (g > last) ++ups;
      last = g;
    }
    // Latched with |=, so one reading above 40 is enough even if the speed drops again during a
    // later shift.
    passed40 |= engine::vehicle::VehicleController::Speed > 40;  // the shared reading, km/h
  });
  EXPECT_TRUE(passed40);
  EXPECT_GE(ups, 2);
  // 3.6 turns m/s into km/h: 10 m/s is 36 km/h.
  EXPECT_FLOAT_EQ(engine::vehicle::VehicleController::Speed, controller->speedMs() * 3.6f);
}

TEST_F(DrivingRange, BothOptionsOnTheBrakeAtAStandstillEngagesReverseAndDrivesBackwards) {
  Load(1, 1);
  // One second to settle first, because the rule under test applies to a standing truck.
  RunFor(1);
  GameSystem::TouchBrakeGS = 1;
  RunFor(0.1f);
  EXPECT_EQ(drivetrain->currentGear(), Gearbox::kReverse);
  EXPECT_EQ(Drivetrain::nextGear, Gearbox::kReverse);
  RunFor(4);
  // Forward speed is signed, so driving backwards reads below zero; -1.5 m/s is 5.4 km/h in
  // reverse.
  EXPECT_LT(controller->forwardSpeedMs(), -1.5f) << "the held brake pedal drives the truck backwards";
  EXPECT_LT(truck->transform().position().z, -3.0f);

  // The throttle pedal stops it, then takes it forwards.
  GameSystem::TouchBrakeGS = 0;
  GameSystem::TouchThrottleGS = 1;
  EXPECT_TRUE(RunUntil([&] { return controller->forwardSpeedMs() > 2.0f; }, 10));
  EXPECT_GE(drivetrain->currentGear(), Gearbox::kFirst);
}

TEST_F(DrivingRange, AutomaticWithoutAutomaticReverseOnlyBrakesAtAStandstill) {
  // The same pedal as in the reverse test, with only the second option changed to 0, so the gear
  // staying in first comes down to that option.
  Load(1, 0);
  RunFor(1);
  GameSystem::TouchBrakeGS = 1;
  RunFor(3);
  EXPECT_EQ(drivetrain->currentGear(), Gearbox::kFirst);
  EXPECT_LT(controller->speedKmh(), 0.5f);
}

TEST_F(DrivingRange, ManualGearUpMovesOneGearPerRequestAndTwoPressesBeforeATickMoveOne) {
  Load(0, 0);
  auto* button = world().CreateObject("GearUp")->AddComponent<GearUpUI>();
  RunFor(0.5f);
  // The truck starts in first gear, which is 2, so one gear up is 3 and the next round reaches 4.
  // If the two presses were counted separately, the first round would already give 4.
  for (int target : {3, 4}) {
    button->GearUp();
    button->GearUp();
    world().Frame();
    EXPECT_EQ(Drivetrain::nextGear, target);
    button->NoGearUp();
    // The current gear is compared only once the shift is over; nextGear above shows the target
    // straight after the frame.
    ASSERT_TRUE(RunUntil([&] { return !drivetrain->shifting(); }, 2));
    EXPECT_EQ(drivetrain->currentGear(), target);
    RunFor(0.5f);
    EXPECT_EQ(drivetrain->currentGear(), target) << "and it stays there";
  }
}

TEST_F(DrivingRange, AStoredGearboxOptionOtherThanOneMeansManual) {
  // Full throttle for 8 seconds would give an automatic reason to shift up, so staying in first
  // shows that 2 is not read as on.
  Load(2, 1);
  GameSystem::TouchThrottleGS = 1;
  RunFor(8, [&] { ASSERT_EQ(drivetrain->currentGear(), Gearbox::kFirst); });
}

TEST_F(DrivingRange, TheReverseButtonAtSpeedSelectsReverseAtTheNextStepWithoutNeutral) {
  Load(1, 0);
  auto* backward = world().CreateObject("Backward")->AddComponent<GearsDirectionBackward>();
  GameSystem::TouchThrottleGS = 1;
  // Waiting until no shift is running matters: a shift already in progress could pass through
  // neutral by itself and spoil the check below.
  ASSERT_TRUE(RunUntil([&] { return controller->speedKmh() > 30 && !drivetrain->shifting(); }, 15));
  ASSERT_GT(drivetrain->currentGear(), Gearbox::kFirst);
  backward->GearBackward();
  const int64_t pressedAt = Steps();
  // Runs frame by frame up to the first one that brings a physics step. Frames that leave the
  // count at pressedAt may still show the old gear but not neutral; the frame that raises it ends
  // the loop, and reverse must be in by then.
  while (Steps() == pressedAt) {
    world().Frame();
    if (Steps() == pressedAt) {
      ASSERT_NE(drivetrain->currentGear(), Gearbox::kNeutral);
    }
  }
  EXPECT_EQ(drivetrain->currentGear(), Gearbox::kReverse);
  EXPECT_FALSE(drivetrain->shifting());
  RunFor(0.5f, [&] { ASSERT_EQ(drivetrain->currentGear(), Gearbox::kReverse) << "pinned there"; });
}

TEST_F(DrivingRange, AHeldTruckGetsTheHandbrakeAndComesToRest) {
  Load(1, 1);
  GameSystem::TouchThrottleGS = 1;
  ASSERT_TRUE(RunUntil([&] { return controller->speedKmh() > 30; }, 15));
  // The throttle pedal is still fully down here, so the zero throttle below shows that the hold
  // overrides it.
  GameSystem::IsCarStoped = true;
  world().Frame();
  EXPECT_FLOAT_EQ(controller->input().handbrake, 0.6f);
  EXPECT_FLOAT_EQ(controller->input().throttle, 0);
  EXPECT_TRUE(RunUntil([&] { return controller->speedKmh() < 0.1f; }, 10));
  const Vec3 rest = truck->transform().position();
  RunFor(3, [&] { ASSERT_FLOAT_EQ(controller->input().handbrake, 0.6f); });
  EXPECT_LT(glm::length(truck->transform().position() - rest), 0.05f) << "and stays there";
}

TEST_F(DrivingRange, AKerbMetByTheWheelsAloneGivesNoCrashSoundAndNoPulse) {
  Load(1, 1);
  // The log sits on the kerb, so it records which part of the truck touched it, by layer.
  auto* kerbLog = world().Find("Kerb")->AddComponent<ContactLog>();
  MoveTruckTo(Vec3(80, 0, 10));
  GameSystem::TouchThrottleGS = 1;
  float impact = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        // Updated before the condition is tested, so it ends up holding the speed from the frame
        // that saw the first contact.
        impact = controller->speedKmh();
        return !kerbLog->otherLayers.empty();
      },
      20));
  // Two more seconds let later contacts reach the log before its layers are checked.
  RunFor(2);
  EXPECT_GT(impact, 36) << "fast enough that a body hit would count as a crash";
  const int wheel = engine::Layers::NameToLayer("Wheel");
  for (int layer : kerbLog->otherLayers) EXPECT_EQ(layer, wheel) << "only the wheels touched the kerb";
  EXPECT_EQ(sound->highCrashes(), 0);
  EXPECT_FALSE(sound->crashHighSource()->isPlaying());
  EXPECT_TRUE(outside::Haptics::pulses().empty());
}

TEST_F(DrivingRange, DrivingIntoTheWallAtSpeedGivesTheCrashSoundAndOnePulse) {
  Load(1, 1);
  MoveTruckTo(Vec3(40, 0, 10));
  GameSystem::TouchThrottleGS = 1;
  float impact = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        impact = controller->speedKmh();
        return sound->highCrashes() > 0;
      },
      20));
  EXPECT_GT(impact, 36);
  EXPECT_TRUE(sound->crashHighSource()->isPlaying());
  // Checked right after the first crash sound. More impacts may follow, so the later check
  // compares pulses with sounds instead of expecting one.
  ASSERT_EQ(outside::Haptics::pulses().size(), 1u);
  RunFor(0.5f);
  EXPECT_EQ(outside::Haptics::pulses().size(), static_cast<size_t>(sound->highCrashes()))
      << "one pulse with every crash sound started";
}

TEST_F(DrivingRange, TheBedTriggerCountsTheTenPiecesAndKeepsThemThroughGentleDriving) {
  Load(1, 1);
  TrigerCounter* bed = CounterOnBed();
  ASSERT_NE(bed, nullptr);
  RunFor(1);
  EXPECT_EQ(bed->TrigerCount, 10);
  // Pull away, cruise with a slow bend, and stop again, the way a careful driver would.
  GameSystem::TouchThrottleGS = 0.4f;
  // Touch steering is scaled by twice the sensitivity, so at 0.5 the 0.3 set below arrives as 0.3
  // x 2 x 0.5 = 0.3.
  GameSystem::Sensitivity = 0.5f;
  RunFor(6);
  GameSystem::TouchSteerGS = 0.3f;
  RunFor(3);
  GameSystem::TouchSteerGS = 0;
  GameSystem::TouchThrottleGS = 0;
  GameSystem::TouchBrakeGS = 0.3f;
  // The truck has to be almost at rest before the final count, so that cargo still sliding under
  // braking is not missed.
  ASSERT_TRUE(RunUntil([&] { return controller->speedKmh() < 0.5f; }, 10));
  EXPECT_GT(glm::length(truck->transform().position()), 20.0f) << "it did go somewhere";
  RunFor(1);
  EXPECT_EQ(bed->TrigerCount, 10);
}

TEST_F(DrivingRange, DrivingHardIntoTheRampThrowsCargoOff) {
  Load(1, 1);
  TrigerCounter* bed = CounterOnBed();
  ASSERT_NE(bed, nullptr);
  // Lined up so that the left wheels take the ramp and the right ones miss it.
  MoveLoadedTruckBy(Vec3(-36.3f, 0, -60));
  RunFor(1);
  // The load is counted again after the move; without a full bed here, a lower count at the end
  // would prove nothing.
  ASSERT_EQ(bed->TrigerCount, 10);
  GameSystem::TouchThrottleGS = 1;
  float atRamp = 0;
  RunFor(14, [&] {
    // Zero means not yet recorded, so only the first reading past z = 52 is kept. If the truck
    // never gets there, atRamp stays 0 and the speed check fails.
    if (atRamp == 0 && truck->transform().position().z > 52) atRamp = controller->speedKmh();
  });
  EXPECT_GT(atRamp, 45) << "hard means fast";
  EXPECT_LT(bed->TrigerCount, 10);
}

}  // namespace
