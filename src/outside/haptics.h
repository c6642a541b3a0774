#pragma once
// The haptic feedback service: one light pulse on request. On this platform a pulse is a short
// gamepad rumble on every pad that can rumble; without one it is only recorded. The player may
// switch haptics off (they are on by default); pulses asked for while off are skipped.
#include <memory>
#include <vector>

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
  static void ResetStatics();

 private:
  static HapticFeedback& device();
  static inline bool enabled_ = true;
  static inline std::vector<Pulse> pulses_;
  static inline int skipped_ = 0;
  static inline std::unique_ptr<HapticFeedback> device_;
};

}  // namespace outside
