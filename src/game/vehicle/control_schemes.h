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
  engine::Object* ButtonControl = nullptr;
  engine::Object* AccControl = nullptr;
  engine::Object* SteeringWheelControl = nullptr;
  engine::Object* GearsButtons = nullptr;
  engine::Object* GearsDirectionsButtons = nullptr;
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
  engine::Object* Buttons = nullptr;
  engine::Object* Accelerometer = nullptr;
  engine::Object* SteeringWheel = nullptr;
  engine::Object* SteerSensitivitySlider = nullptr;
  engine::Object* SensitivityText = nullptr;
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
  engine::Object* AutoTransmissionOn = nullptr;
  engine::Object* AutoTransmissionOff = nullptr;
  void OnTick() override;
};

class AutoReversChanger : public engine::Behaviour {
 public:
  engine::Object* AutoReversOn = nullptr;
  engine::Object* AutoReversOff = nullptr;
  void OnTick() override;
};

class HideRevesTransButtonsInOptions : public engine::Behaviour {
 public:
  engine::Object* Revers = nullptr;
  engine::Object* Transmission = nullptr;
  void OnTick() override;
};

class GearSettingResetter : public engine::Behaviour {
 public:
  void OnTick() override;
};
