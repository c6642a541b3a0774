#pragma once
// The on-screen driving controls besides the wheel: pedals, steering buttons, gear buttons,
// driving-direction buttons and tilt steering. None of them talks to the truck: they write the
// touch channels and one-shot requests of GameSystem, or the shared nextGear, and the input
// provider takes it from there. Buttons are tinted with `colorimage` while pressed.
#include "engine/core/behaviour.h"

namespace engine::ui {
class Image;
}

// Shared by the button components: the image of their own object and its tint.
class TouchButton : public engine::Behaviour {
 public:
  engine::Color colorimage{0.7f, 0.7f, 0.7f, 1};
  void OnStart() override;

 protected:
  void Tint();
  void White();
  engine::Ref<engine::ui::Image> image_;
};

class MoveUpUI : public TouchButton {
 public:
  float buttonpress = 0;
  void MoveUp();
  void NoMove();
  void OnTick() override;
};

class MoveDownUI : public TouchButton {
 public:
  float buttonpress = 0;
  void MoveDown();
  void NoMove();
  void OnTick() override;
};

class SteerLeftUI : public TouchButton {
 public:
  void SteerLeft();
  void NoSteer();
};

class SteerRightUI : public TouchButton {
 public:
  void SteerRight();
  void NoSteer();
};

class GearUpUI : public TouchButton {
 public:
  void GearUp();
  void NoGearUp();
};

class GearDownUI : public TouchButton {
 public:
  void GearDown();
  void NoGearDown();
};

class GearsDirectionForward : public TouchButton {
 public:
  void OnStart() override;
  void GearForward();
  void OnTick() override;
};

class GearsDirectionBackward : public TouchButton {
 public:
  void OnStart() override;
  void GearBackward();
  void OnTick() override;
};

// Steering by tilting the device.
class SteerAccelerationMobileCarControl : public engine::Behaviour {
 public:
  float SteerMultiplier = 0;
  float rotator = -1;
  void OnTick() override;
};

// Pedal values that only ever fade towards 0: while active it writes 0 to both pedal channels.
class MoveMobileCarControl : public engine::Behaviour {
 public:
  float Throttle = 0;
  float Brake = 0;
  void OnTick() override;
};
