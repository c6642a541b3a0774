#include "game/vehicle/truck_sound.h"

#include "engine/core/reflection.h"
#include "game/session/save_data.h"
#include "outside/haptics.h"

VARNOK_COMPONENT(TruckSound, engine::vehicle::VehicleSound) {}

void TruckSound::OnCreate() {
  VehicleSound::OnCreate();
  // Once per truck: a change of the setting is heard from the next truck on. The reverse
  // transmission and the skid keep their own volumes.
  const float v = SaveData::SoundVolume();
  for (float* volume :
       {&engineThrottleVolume, &engineNoThrottleVolume, &engineStartVolume, &transmissionVolume, &brakeNoiseVolume,
        &crashHighVolume, &crashLowVolume, &scrapeVolume, &absTriggerVolume, &shiftTriggerVolume, &windVolume})
    *volume *= v;
}

void TruckSound::OnHighSpeedCrash(float) { outside::Haptics::LightPulse(); }
