#pragma once
// The three on-screen control schemes (1 buttons, 2 tilt, 3 wheel) and the two transmission
// options. In a level ControlChanger shows the chosen scheme's controls and the gear buttons that
// fit the options; on the settings screen small components step through the schemes, switch the
// options and show their state.
#include "engine/core/behaviour.h"

namespace ControlScheme {
inline constexpr int kButtons = 1;
inline constexpr int kTilt = 2;
inline constexpr int kWheel = 3;
}  // namespace ControlScheme

class ControlChanger : public engine::Behaviour {
 public:
  // ---- editor-set ----
  engine::Ref<engine::Object> ButtonControl;
  engine::Ref<engine::Object> AccControl;
  engine::Ref<engine::Object> SteeringWheelControl;
  engine::Ref<engine::Object> GearsButtons;
  engine::Ref<engine::Object> GearsDirectionsButtons;
  // ---- the values last applied ----
  int CurrentControl = 0;
  int AutoTransmission = 0;
  int AutoRevers = 0;

  void OnStart() override;
  void OnTick() override;

 private:
  void ApplyScheme();
  void ApplyTransmission();
};

class ControlRoundSwitcher : public engine::Behaviour {
 public:
  static constexpr int MaxControlType = 3;
  void NextControl();
  void PrevControl();
  void CheckValues();

 private:
  void Click();
};

class ControlCheckerChanger : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> Buttons;
  engine::Ref<engine::Object> Accelerometer;
  engine::Ref<engine::Object> SteeringWheel;
  engine::Ref<engine::Object> SteerSensitivitySlider;
  engine::Ref<engine::Object> SensitivityText;
  void OnTick() override;
};

class ChangeAutoTransmission : public engine::Behaviour {
 public:
  void AutoTransmissionEnable();
  void AutoTransmissionDisable();
};

class ChangeAutoRevers : public engine::Behaviour {
 public:
  void AutoReversEnable();
  void AutoReversDisable();
};

class AutoTransmissionChanger : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> AutoTransmissionOn;
  engine::Ref<engine::Object> AutoTransmissionOff;
  void OnTick() override;
};

class AutoReversChanger : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> AutoReversOn;
  engine::Ref<engine::Object> AutoReversOff;
  void OnTick() override;
};

class HideRevesTransButtonsInOptions : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> Revers;
  engine::Ref<engine::Object> Transmission;
  void OnTick() override;
};

class GearSettingResetter : public engine::Behaviour {
 public:
  void OnTick() override;
};
