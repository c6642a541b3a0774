#pragma once
// How a level attempt ends: the finish trigger, the truck's water sensor, and the outcome
// controller on the level canvas that turns the session state into the finish menu, the fail
// screen and the overlays before them, and runs their buttons.
#include <cstdint>

#include "engine/core/behaviour.h"

namespace engine::ui {
class Text;
}

// The finish volume: anything that enters it finishes the level, one second later the finish
// menu is due.
class OnFinishTriggerEnter : public engine::Behaviour {
 public:
  static constexpr float kMenuDelay = 1;
  bool m_forceFinish = false;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTick() override;
  void FinishMenuDue();
};

// On the truck: notices the first touch of a volume tagged "Water".
class CarUnderWaterCheck : public engine::Behaviour {
 public:
  static constexpr const char* kWaterTag = "Water";
  void OnTriggerEnter(engine::Collider& other) override;
};
