/*
 * Checks that a light pulse rumbles on the connected pads and is recorded with their number, and
 * that it is merely counted as skipped while pulses are switched off.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "outside/haptics.h"
#include "support/world_fixture.h"

namespace {

using outside::Haptics;

class HapticFeedback : public testsupport::WorldFixture {};

TEST_F(HapticFeedback, APulseIsALightRumbleOnEveryPadAndIsRecorded) {
  engine::Input::QueueGamepadAdded(0, "Pad A");
  engine::Input::QueueGamepadAdded(1, "Pad B");
  // Queued pads become connected with a frame; without it the pulse would find none.
  world().Frame();
  Haptics::LightPulse();
  ASSERT_EQ(Haptics::pulses().size(), 1u);
  EXPECT_EQ(Haptics::pulses()[0].devices, 2);
  const engine::RumbleRequest r = engine::Input::lastRumble();
  EXPECT_FLOAT_EQ(r.strength, outside::GamepadHaptics::kLightStrength);
  EXPECT_FLOAT_EQ(r.seconds, outside::GamepadHaptics::kLightSeconds);
}

TEST_F(HapticFeedback, WithoutAPadThePulseIsStillCountedButReachesNothing) {
  Haptics::LightPulse();
  ASSERT_EQ(Haptics::pulses().size(), 1u);
  EXPECT_EQ(Haptics::pulses()[0].devices, 0);
}

TEST_F(HapticFeedback, SwitchedOffPulsesAreSkippedAndOnIsTheDefault) {
  EXPECT_TRUE(Haptics::enabled());
  Haptics::SetEnabled(false);
  Haptics::LightPulse();
  EXPECT_TRUE(Haptics::pulses().empty());
  EXPECT_EQ(Haptics::skippedPulses(), 1);
  EXPECT_EQ(engine::Input::lastRumble().gamepads, 0) << "no pad was asked";
  // Switching on again does not make up for the skipped pulse: one new call gives one record.
  Haptics::SetEnabled(true);
  Haptics::LightPulse();
  EXPECT_EQ(Haptics::pulses().size(), 1u);
}

}  // namespace
