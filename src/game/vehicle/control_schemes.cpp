/*
 * Keeps three sets of values in step: the preferences hold the player's scheme and transmission
 * options, GameSystem holds the values in force, and ControlChanger's members hold what was last
 * applied. The settings handlers write the first two; ControlChanger then finds on a tick that
 * GameSystem differs from its members and shows the matching objects. The components that display
 * the settings read the preferences instead. Outside tilt, both transmission options are forced to
 * 1.
 */
#include "game/vehicle/control_schemes.h"

#include "engine/audio/audio_source.h"
#include "engine/prefs/prefs.h"
#include "game/monetization/analytics_events.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"

VARNOK_COMPONENT(ControlChanger, engine::Behaviour) {
  t.Field("ButtonControl", &ControlChanger::ButtonControl)
      .Field("AccControl", &ControlChanger::AccControl)
      .Field("SteeringWheelControl", &ControlChanger::SteeringWheelControl)
      .Field("GearsButtons", &ControlChanger::GearsButtons)
      .Field("GearsDirectionsButtons", &ControlChanger::GearsDirectionsButtons)
      .Field("CurrentControl", &ControlChanger::CurrentControl)
      .Field("AutoTransmission", &ControlChanger::AutoTransmission)
      .Field("AutoRevers", &ControlChanger::AutoRevers);
}

VARNOK_COMPONENT(ControlRoundSwitcher, engine::Behaviour) {
  t.Handler("NextControl", &ControlRoundSwitcher::NextControl)
      .Handler("PrevControl", &ControlRoundSwitcher::PrevControl)
      .Handler("CheckValues", &ControlRoundSwitcher::CheckValues);
}

VARNOK_COMPONENT(ControlCheckerChanger, engine::Behaviour) {
  t.Field("Buttons", &ControlCheckerChanger::Buttons)
      .Field("Accelerometer", &ControlCheckerChanger::Accelerometer)
      .Field("SteeringWheel", &ControlCheckerChanger::SteeringWheel)
      .Field("SteerSensitivitySlider", &ControlCheckerChanger::SteerSensitivitySlider)
      .Field("SensitivityText", &ControlCheckerChanger::SensitivityText);
}

VARNOK_COMPONENT(ChangeAutoTransmission, engine::Behaviour) {
  t.Handler("AutoTransmissionEnable", &ChangeAutoTransmission::AutoTransmissionEnable)
      .Handler("AutoTransmissionDisable", &ChangeAutoTransmission::AutoTransmissionDisable);
}

VARNOK_COMPONENT(ChangeAutoRevers, engine::Behaviour) {
  t.Handler("AutoReversEnable", &ChangeAutoRevers::AutoReversEnable)
      .Handler("AutoReversDisable", &ChangeAutoRevers::AutoReversDisable);
}

VARNOK_COMPONENT(AutoTransmissionChanger, engine::Behaviour) {
  t.Field("AutoTransmissionOn", &AutoTransmissionChanger::AutoTransmissionOn)
      .Field("AutoTransmissionOff", &AutoTransmissionChanger::AutoTransmissionOff);
}

VARNOK_COMPONENT(AutoReversChanger, engine::Behaviour) {
  t.Field("AutoReversOn", &AutoReversChanger::AutoReversOn).Field("AutoReversOff", &AutoReversChanger::AutoReversOff);
}

VARNOK_COMPONENT(HideRevesTransButtonsInOptions, engine::Behaviour) {
  t.Field("Revers", &HideRevesTransButtonsInOptions::Revers)
      .Field("Transmission", &HideRevesTransButtonsInOptions::Transmission);
}

VARNOK_COMPONENT(GearSettingResetter, engine::Behaviour) {}

namespace {

// Skips a missing object and one already in the wanted state, so callers can run it every frame
// and SetActive is called only on a real change.
void Show(engine::Object* o, bool shown) {
  if (o && o->activeSelf() != shown) o->SetActive(shown);
}

int Stored(std::string_view key) { return engine::Prefs::GetInt(key, 0); }

// Written only on a change: these run every frame, and every write through SaveDataCore is a
// flush to disk.
void StoreIfChanged(std::string_view key, int value) {
  // HasKey is needed because an absent key reads as 0: without it, storing 0 for the first time
  // would look unchanged and be skipped.
  if (!engine::Prefs::HasKey(key) || Stored(key) != value) SaveDataCore::SetInt(key, value);
}

}  // namespace

// ---- ControlChanger ----

void ControlChanger::OnStart() {
  // A level opened without the entry scene (--scene) finds none of these stored yet: it drives
  // with the defaults a first start writes, buttons and an automatic gearbox, not with no controls.
  GameSystem::ControlType = engine::Prefs::GetInt(SaveKeys::kControlType, ControlScheme::kButtons);
  GameSystem::AutoTransmission = engine::Prefs::GetInt(SaveKeys::kAutoTransmission, 1);
  GameSystem::AutoRevers = engine::Prefs::GetInt(SaveKeys::kAutoRevers, 1);
  CurrentControl = GameSystem::ControlType;
  AutoTransmission = GameSystem::AutoTransmission;
  AutoRevers = GameSystem::AutoRevers;
  // Reads the scheme and options from GameSystem, so it must follow the loads above. It is called
  // outright because the copies just made already match, and OnTick would see no change.
  ApplyScheme();
}

void ControlChanger::ApplyScheme() {
  // In the order of the scheme numbers, kButtons first.
  engine::Object* const schemes[] = {ButtonControl, AccControl, SteeringWheelControl};
  static const char* const kEventNames[] = {"buttons", "accelerator", "wheel"};
  const int scheme = GameSystem::ControlType;
  // A number outside 1 to 3 switches no controls and reports no event. Scheme 2 gives index 1,
  // which selects AccControl and the event name "accelerator".
  if (scheme >= ControlScheme::kButtons && scheme <= ControlScheme::kWheel) {
    engine::ShowOnly(schemes, scheme - ControlScheme::kButtons);
    AnalyticsEvents::ContolType(kEventNames[scheme - ControlScheme::kButtons]);
  }
  // Recorded even for an unknown scheme, otherwise OnTick would apply it again every frame.
  CurrentControl = GameSystem::ControlType;
  ApplyTransmission();
}

void ControlChanger::ApplyTransmission() {
  if (GameSystem::ControlType == ControlScheme::kTilt) {
    const int at = GameSystem::AutoTransmission;
    const int ar = GameSystem::AutoRevers;
    // GearsButtons show whenever AutoTransmission is 0, whatever AutoRevers says;
    // GearsDirectionsButtons show only for AutoTransmission 1 with AutoRevers 0. A value other
    // than 0 or 1 leaves both as they were.
    if (at == 0 && ar == 0) {
      Show(GearsButtons, true);
      Show(GearsDirectionsButtons, false);
    } else if (at == 1 && ar == 0) {
      Show(GearsButtons, false);
      Show(GearsDirectionsButtons, true);
    } else if (at == 0 && ar == 1) {
      Show(GearsButtons, true);
      Show(GearsDirectionsButtons, false);
    } else if (at == 1 && ar == 1) {
      Show(GearsButtons, false);
      Show(GearsDirectionsButtons, false);
    }
  } else {
    // Buttons and wheel drive with the automatic gearbox; the stored choice is left as it is.
    Show(GearsButtons, false);
    Show(GearsDirectionsButtons, false);
    // Only the values in force change here. An option switched to 0 under these schemes differs
    // from the members on the next tick and is set back to 1.
    GameSystem::AutoTransmission = 1;
    GameSystem::AutoRevers = 1;
  }
  // Copied after the forcing above, so the members match what is now in force and OnTick does not
  // react to this method's own change.
  AutoTransmission = GameSystem::AutoTransmission;
  AutoRevers = GameSystem::AutoRevers;
}

void ControlChanger::OnTick() {
  if (GameSystem::ControlType != CurrentControl) ApplyScheme();
  // After a scheme change this test finds nothing left to do, since ApplyScheme has already run
  // ApplyTransmission and refreshed both members.
  if (GameSystem::AutoTransmission != AutoTransmission || GameSystem::AutoRevers != AutoRevers) ApplyTransmission();
}

// ---- settings screen ----

void ControlRoundSwitcher::Click() {
  if (auto* click = GetComponent<engine::AudioSource>()) click->Play();
}

void ControlRoundSwitcher::NextControl() {
  // The stored number may leave the range for a moment. CheckValues wraps it and only then hands
  // it to GameSystem: from 3, 4 is stored first and then 1.
  SaveDataCore::SetInt(SaveKeys::kControlType, Stored(SaveKeys::kControlType) + 1);
  Click();
  CheckValues();
}

void ControlRoundSwitcher::PrevControl() {
  SaveDataCore::SetInt(SaveKeys::kControlType, Stored(SaveKeys::kControlType) - 1);
  Click();
  CheckValues();
}

void ControlRoundSwitcher::CheckValues() {
  int value = Stored(SaveKeys::kControlType);
  // Stepping past either end comes round to the other: 4 becomes 1, and 0 becomes 3.
  if (value > MaxControlType) value = 1;
  if (value < 1) value = MaxControlType;
  StoreIfChanged(SaveKeys::kControlType, value);
  GameSystem::ControlType = value;
}

void ControlCheckerChanger::OnTick() {
  // With nothing stored yet the game drives by the buttons, so that is the scheme the screen names.
  switch (engine::Prefs::GetInt(SaveKeys::kControlType, ControlScheme::kButtons)) {
    case ControlScheme::kButtons:
      Show(Buttons, true);
      Show(Accelerometer, false);
      Show(SteeringWheel, false);
      // Sensitivity is offered for tilt and wheel only, so its slider and text go away with the
      // button scheme.
      Show(SteerSensitivitySlider, false);
      Show(SensitivityText, false);
      break;
    case ControlScheme::kTilt:
      Show(Accelerometer, true);
      Show(SteerSensitivitySlider, true);
      Show(SensitivityText, true);
      Show(Buttons, false);
      Show(SteeringWheel, false);
      break;
    case ControlScheme::kWheel:
      Show(SteeringWheel, true);
      Show(SteerSensitivitySlider, true);
      Show(SensitivityText, true);
      Show(Buttons, false);
      Show(Accelerometer, false);
      break;
    default: break;
  }
}

void ChangeAutoTransmission::AutoTransmissionEnable() {
  // Written to both places: the preference is what the settings screen shows and what the next
  // start loads, while GameSystem is what a running ControlChanger reacts to.
  SaveDataCore::SetInt(SaveKeys::kAutoTransmission, 1);
  GameSystem::AutoTransmission = 1;
}

void ChangeAutoTransmission::AutoTransmissionDisable() {
  SaveDataCore::SetInt(SaveKeys::kAutoTransmission, 0);
  GameSystem::AutoTransmission = 0;
}

void ChangeAutoRevers::AutoReversEnable() {
  SaveDataCore::SetInt(SaveKeys::kAutoRevers, 1);
  GameSystem::AutoRevers = 1;
}

void ChangeAutoRevers::AutoReversDisable() {
  SaveDataCore::SetInt(SaveKeys::kAutoRevers, 0);
  GameSystem::AutoRevers = 0;
}

void AutoTransmissionChanger::OnTick() {
  const int v = Stored(SaveKeys::kAutoTransmission);
  if (v == 1) {
    Show(AutoTransmissionOn, true);
    Show(AutoTransmissionOff, false);
  } else if (v == 0) {
    Show(AutoTransmissionOn, false);
    Show(AutoTransmissionOff, true);
  }
}

void AutoReversChanger::OnTick() {
  const int v = Stored(SaveKeys::kAutoRevers);
  if (v == 1) {
    Show(AutoReversOn, true);
    Show(AutoReversOff, false);
  } else if (v == 0) {
    Show(AutoReversOn, false);
    Show(AutoReversOff, true);
  }
}

void HideRevesTransButtonsInOptions::OnTick() {
  // Under tilt each object is shown while its stored option is not 0; under any other scheme both
  // are hidden.
  if (Stored(SaveKeys::kControlType) == ControlScheme::kTilt) {
    Show(Revers, Stored(SaveKeys::kAutoRevers) != 0);
    Show(Transmission, Stored(SaveKeys::kAutoTransmission) != 0);
  } else {
    Show(Revers, false);
    Show(Transmission, false);
  }
}

void GearSettingResetter::OnTick() {
  // Under tilt the stored options stand. For any other scheme both are set to 1, so a 0 chosen
  // under tilt does not outlast a change of scheme while this component ticks.
  if (Stored(SaveKeys::kControlType) == ControlScheme::kTilt) return;
  StoreIfChanged(SaveKeys::kAutoTransmission, 1);
  StoreIfChanged(SaveKeys::kAutoRevers, 1);
}
