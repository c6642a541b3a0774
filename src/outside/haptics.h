#pragma once
// The haptic feedback service: one light pulse on request. On this platform a pulse is a short
// gamepad rumble on every pad that can rumble; without one it is only recorded. The player may
// switch haptics off (they are on by default); pulses asked for while off are skipped.
#include <memory>
#include <vector>

#include "engine/core/static_fields.h"

namespace outside {

// What a device does with one light pulse.
class HapticFeedback {
 public:
  virtual ~HapticFeedback() = default;
  // Returns how many devices took the pulse (0 when none can).
  virtual int LightPulse() = 0;
};

// Light pulses as short rumbles of the connected gamepads.
class GamepadHaptics : public HapticFeedback {
 public:
  static constexpr float kLightStrength = 0.35f;
  static constexpr float kLightSeconds = 0.06f;
  int LightPulse() override;
};

class Haptics {
 public:
  struct Pulse {
    double time = 0;  // game seconds when it was asked for
    int devices = 0;  // how many devices took it
    bool operator==(const Pulse&) const = default;
  };

  // One light pulse, unless haptics are switched off.
  static void LightPulse();
  static bool enabled() { return enabled_; }
  static void SetEnabled(bool on) { enabled_ = on; }

  // Every pulse given since the start (or the last reset), oldest first, and the ones skipped.
  static const std::vector<Pulse>& pulses() { return pulses_; }
  static int skippedPulses() { return skipped_; }

  // The device behind the service; null goes back to the gamepads.
  static void SetDevice(std::unique_ptr<HapticFeedback> device);
  VARNOK_STATICS_MEMBERS();

 private:
  static HapticFeedback& device();
#define VARNOK_HAPTICS_STATICS(F, K) \
  K(bool, enabled_, true) K(std::vector<Pulse>, pulses_) K(int, skipped_, 0) K(std::unique_ptr<HapticFeedback>, device_)
  VARNOK_STATIC_FIELDS(VARNOK_HAPTICS_STATICS)
};

}  // namespace outside
