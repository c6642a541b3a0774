/*
 * Each request is either counted as skipped or passed to the current device and stored with the
 * game time, even when no device took it.
 */
#include "outside/haptics.h"

#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace outside {

VARNOK_STATICS(Haptics) { s.Reset(&Haptics::ResetStatics); }

int GamepadHaptics::LightPulse() { return engine::Input::RumbleGamepads(kLightStrength, kLightSeconds); }

HapticFeedback& Haptics::device() {
  // Also runs after SetDevice(nullptr) or a reset, so the gamepads come back on the next pulse.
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

void Haptics::ResetStatics() {
  enabled_ = true;
  pulses_.clear();
  skipped_ = 0;
  device_.reset();
}

}  // namespace outside
