#pragma once
// The way back from a settings screen by keyboard or gamepad: the "Cancel" button (Escape, the
// gamepad's B) clicks the screen's back button, as a press on it would.
#include "engine/core/behaviour.h"

namespace engine::ui { class Button; }

class CancelClicksButton : public engine::Behaviour {
 public:
  engine::ui::Button* button = nullptr;
  void OnTick() override;
};
