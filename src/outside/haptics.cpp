/*
 * Passes each light pulse to a replaceable device and keeps its time and device count, or only
 * counts it as skipped while haptics are off.
 */
#include "outside/haptics.h"

#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace outside {

VARNOK_STATICS_FROM_LIST(Haptics, VARNOK_HAPTICS_STATICS)

int GamepadHaptics::LightPulse() { return engine::Input::RumbleGamepads(kLightStrength, kLightSeconds); }

HapticFeedback& Haptics::device() {
  // Also fills the slot again after SetDevice was given null.
  if (!device_) device_ = std::make_unique<GamepadHaptics>();
  return *device_;
}

void Haptics::LightPulse() {
  if (!enabled_) {
    ++skipped_;
    return;
  }
  pulses_.push_back({engine::Time::time, device().LightPulse()});
}

void Haptics::SetDevice(std::unique_ptr<HapticFeedback> device) { device_ = std::move(device); }

}  // namespace outside
