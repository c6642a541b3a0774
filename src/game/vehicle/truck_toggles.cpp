/*
 * Turns the stored truck number and the shared light, gear and finish state into visible objects,
 * a button picture and a horn. The light button never touches the lamps: it flips
 * GameSystem::CarLightOn, and CarLightSwitcher picks that up on its own tick. The horn polls the
 * finish flag the same way, with its clip already chosen in OnStart.
 */
#include "game/vehicle/truck_toggles.h"

#include "engine/audio/audio_source.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/graphic.h"
#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/gearbox.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"

VARNOK_COMPONENT(CarStartSwitcher, engine::Behaviour) {
  t.Field("CarNum1", &CarStartSwitcher::CarNum1);
  t.Field("CarNum2", &CarStartSwitcher::CarNum2);
  t.Field("CarNum3", &CarStartSwitcher::CarNum3);
  t.Field("CarNum4", &CarStartSwitcher::CarNum4);
  t.Field("CarNum5", &CarStartSwitcher::CarNum5);
  t.Field("CarNum6", &CarStartSwitcher::CarNum6);
  t.Field("CarNum7", &CarStartSwitcher::CarNum7);
  t.Handler("CheckCar", &CarStartSwitcher::CheckCar);
}

VARNOK_COMPONENT(CarLightSwitchButton, engine::Behaviour) {
  t.Field("TurnOnImage", &CarLightSwitchButton::TurnOnImage);
  t.Field("TurnOffImage", &CarLightSwitchButton::TurnOffImage);
  t.Handler("SwitchLight", &CarLightSwitchButton::SwitchLight);
  t.Handler("SwitchImage", &CarLightSwitchButton::SwitchImage);
}

VARNOK_COMPONENT(CarLightSwitcher, engine::Behaviour) {
  t.Field("HeadLight", &CarLightSwitcher::HeadLight);
  t.Field("RearLight", &CarLightSwitcher::RearLight);
}

VARNOK_COMPONENT(BeepSoundChanger, engine::Behaviour) {
  t.Field("AudioClip1", &BeepSoundChanger::AudioClip1);
  t.Field("AudioClip2", &BeepSoundChanger::AudioClip2);
  t.Field("AudioClip3", &BeepSoundChanger::AudioClip3);
}

// ---- CarStartSwitcher ----

engine::Object* CarStartSwitcher::Car(int n) const {
  switch (n) {
    case 1: return CarNum1;
    case 2: return CarNum2;
    case 3: return CarNum3;
    case 4: return CarNum4;
    case 5: return CarNum5;
    case 6: return CarNum6;
    case 7: return CarNum7;
    default: return nullptr;
  }
}

void CarStartSwitcher::OnCreate() {
  // Read directly: an absent number shows no truck rather than guessing one.
  engine::Object* const cars[] = {Car(1), Car(2), Car(3), Car(4), Car(5), Car(6), Car(7)};
  // Truck numbers start at 1 and array positions at 0: truck 3 gives index 2, and an absent number
  // gives -1, which matches no entry.
  engine::ShowOnly(cars, engine::Prefs::GetInt(std::string(SaveKeys::kCarNum), 0) - 1);
}

void CarStartSwitcher::OnStart() {
  CheckCar();
  // The time scale is shared by the whole game, so a value left by earlier code would otherwise
  // carry on here.
  engine::Time::timeScale = 1;
}

// Only switches an object on; hiding the other trucks is left to OnCreate, which must run first.
void CarStartSwitcher::CheckCar() {
  // Read directly: an absent number shows no truck rather than guessing one.
  if (engine::Object* car = Car(engine::Prefs::GetInt(std::string(SaveKeys::kCarNum), 0))) car->SetActive(true);
}

// ---- CarLightSwitchButton ----

void CarLightSwitchButton::OnStart() {
  ThisImage = GetComponent<engine::ui::Image>();
  SwitchImage();
}

void CarLightSwitchButton::SwitchLight() {
  GameSystem::CarLightOn = !GameSystem::CarLightOn;
  SwitchImage();
}

void CarLightSwitchButton::SwitchImage() {
  // Empty until OnStart has run, or when the object has no Image; SwitchLight still flips the
  // lights then.
  if (!ThisImage) return;
  ThisImage->sprite = GameSystem::CarLightOn ? TurnOnImage : TurnOffImage;
}

// ---- CarLightSwitcher ----

void CarLightSwitcher::OnTick() {
  const bool on = GameSystem::CarLightOn;
  const bool reversing = engine::vehicle::Drivetrain::nextGear == engine::vehicle::Gearbox::kReverse;
  // Comparing with activeSelf first limits SetActive to real changes instead of calling it on each
  // tick. The rear lamp needs both conditions: in reverse with the lights off it stays dark.
  if (HeadLight && HeadLight->activeSelf() != on) HeadLight->SetActive(on);
  if (RearLight && RearLight->activeSelf() != (on && reversing)) RearLight->SetActive(on && reversing);
}

// ---- BeepSoundChanger ----

void BeepSoundChanger::OnStart() {
  Sound = GetComponent<engine::AudioSource>();
  if (!Sound) return;
  switch (engine::Prefs::GetInt(std::string(SaveKeys::kCarNum), 0)) {
    case 1:
    case 2: Sound->clip = AudioClip1; break;
    case 3:
    case 4: Sound->clip = AudioClip2; break;
    case 5:
    case 6: Sound->clip = AudioClip3; break;
    default: break;  // the big truck keeps the horn its source was given
  }
}

void BeepSoundChanger::OnTick() {
  if (GameSystem::FinishCrossedGS == 1 && FirtsPlay) {
    if (Sound) Sound->Play();
    // The finish flag may stay 1 over many ticks, so this latch keeps the horn from restarting. It
    // clears even without an audio source.
    FirtsPlay = false;
  }
}
