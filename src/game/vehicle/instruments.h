#pragma once
// The dashboard of a level: speed and gear readouts, the tachometer needle and its feed from the
// truck, and a readout of the steering wheel for tuning the controls on a device. They only read
// the shared driving state and never write back into the vehicle.
#include <string>

#include "engine/core/behaviour.h"

namespace engine::ui {
class Text;
class RectTransform;
}  // namespace engine::ui

class SteeringWheelControl;

// Speed in whole km/h on the label of its own object. Refreshed every 8th frame tick so the
// digits stay readable while the truck bounces over rough ground.
class ShowSpeed : public engine::Behaviour {
 public:
  static constexpr int kFramesPerRefresh = 8;

  float Speed = 0;                        // last value shown
  engine::Ref<engine::ui::Text> SpeedText;  // taken from the own object when started
  int timer = 0;

  void OnStart() override;
  void OnTick() override;

 private:
  std::string shown_;
};

// Selected gear ("R", "N", "1".."6") and the gearbox mode ("AUTO" / "MANUAL"). The mode is looked
// at once a second; it only changes from the options screen.
class ShowGearNum : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> gearnumText;
  engine::Ref<engine::ui::Text> gearMode;

  int gearnum = 0;
  std::string gearnumtotext;
  std::string gearmode;
  float Timer = 0;

  void OnTick() override;
};

// Sits on the truck next to its drivetrain and hands the engine speed, as a share of the
// engine's maximum, to the tachometer through GameSystem::rpmrate.
class TachomertoGS : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> Car;  // kept for scene compatibility; the own object's drivetrain is read

  void OnTick() override;
};

// Turns the tachometer needle clockwise, 200 degrees at the engine's maximum speed. Past the
// maximum the needle keeps turning, so an over-revving engine is visible.
class TachomertUI : public engine::Behaviour {
 public:
  static constexpr float kDegreesAtMaxRpm = 200;
  static constexpr float kMaxRate = 99;

  engine::Ref<engine::ui::RectTransform> Arrow;

  void OnTick() override;
};

// Development readout of the on-screen steering wheel: its value, its angle and whether it is held.
class DebugInfo : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> debugText;
  engine::Ref<SteeringWheelControl> steeringWheelController;

  void OnTick() override;

 private:
  std::string line_;
};
