#include "game/vehicle/truck_drivetrain.h"

#include "engine/core/reflection.h"
#include "engine/prefs/prefs.h"
#include "game/session/save_data.h"

using engine::vehicle::Gearbox;

VARNOK_COMPONENT(TruckDrivetrain, engine::vehicle::Drivetrain) {}

void TruckDrivetrain::BeforeStep() {
  // The direction buttons write nextGear directly; reverse and first follow without a shift,
  // and stay pinned there until a later shift moves nextGear on. A shift under way towards the
  // pinned gear is over too: finishing it later would pass through neutral again.
  if (nextGear == Gearbox::kReverse && (gearbox.gear() != Gearbox::kReverse || gearbox.shifting()))
    gearbox.ForceGear(Gearbox::kReverse);
  if (nextGear == Gearbox::kFirst && (gearbox.gear() != Gearbox::kFirst || gearbox.shifting()))
    gearbox.ForceGear(Gearbox::kFirst);

  // Read on every step, so a change in the options counts from the next step, mid-level too.
  automaticGearbox = engine::Prefs::GetInt(SaveKeys::kAutoTransmission, 0) == 1;
  automaticReverse = engine::Prefs::GetInt(SaveKeys::kAutoRevers, 0) == 1;
}
