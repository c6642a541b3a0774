/*
 * Places trucks from their prefabs on flat ground and checks how they stand, pull away, sound and
 * change gear. SetUp sets the transmission options and loads the ground before any truck is
 * placed, and a test that needs another option at the start sets it before calling Place. The
 * throttle is pressed through the static GameSystem::TouchThrottleGS, and its effect is read from
 * speed, gear and pitch after some frames. Being static, it outlives a truck, so the loop over the
 * trucks clears it before the next one.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/collider.h"
#include "engine/prefs/prefs.h"
#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/vehicle_setup.h"
#include "engine/vehicle/wheel.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"
#include "game/vehicle/axis_car_controller.h"
#include "game/vehicle/truck_sound.h"
#include "support/world_fixture.h"

namespace {

using engine::vehicle::Gearbox;

class TruckRoster : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    engine::Prefs::SetInt("AutoTransmission", 1);
    engine::Prefs::SetInt("AutoRevers", 1);
    // Two triangles make a square reaching 3000 to each side at y = 0. Their vertex order makes
    // the edge products point up: (0, 0, 6000) x (6000, 0, 6000) has only a positive y.
    LoadScene("Flat", R"({"objects": [{"name": "Ground", "layer": "Terrain", "components": [{"type": "MeshCollider",
        "vertices": [[-3000, 0, -3000], [-3000, 0, 3000], [3000, 0, 3000], [3000, 0, -3000]],
        "triangles": [0, 1, 2, 0, 2, 3]}]}]})");
  }
  // Passes on a null instance for the caller to check; otherwise the truck's origin starts 0.05
  // above the ground.
  engine::Object* Place(int n) {
    engine::Object* t = world().InstantiatePrefab("Truck" + std::to_string(n));
    if (t) t->transform().SetPosition(engine::Vec3(0, 0.05f, 0));
    return t;
  }
};

// Every truck of the garage, from its prefab: it stands level on its wheels, its bed trigger
// covers its bed, and it pulls away to 40 km/h on the flat well within the time a level allows.
TEST_F(TruckRoster, EveryTruckStandsOnItsWheelsFitsItsBedTriggerAndDrives) {
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE("truck " + std::to_string(n));
    engine::Object* truck = Place(n);
    ASSERT_NE(truck, nullptr);
    auto* controller = truck->GetComponent<AxisCarController>();
    ASSERT_NE(controller, nullptr);
    engine::vehicle::VehicleSetup setup;
    std::string error;
    ASSERT_TRUE(engine::vehicle::VehicleSetup::Load(controller->setupFile, setup, error)) << error;

    // Find may give null for a missing child, so it is tested before the dereference and the
    // ASSERT below reports it.
    engine::Object* trigger =
        truck->transform().Find("BedTrigger") ? &truck->transform().Find("BedTrigger")->object() : nullptr;
    ASSERT_NE(trigger, nullptr);
    auto* box = trigger->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger());
    EXPECT_FLOAT_EQ(box->size().x, setup.bed.width);
    EXPECT_FLOAT_EQ(box->size().z, setup.bed.length);

    world().RunSeconds(2);
    for (auto* w : controller->wheels()) EXPECT_TRUE(w->grounded) << w->object().name();
    // A y of 0.999 allows a tilt of about 2.6 degrees.
    EXPECT_GT(truck->transform().up().y, 0.999f) << "level";
    EXPECT_LT(controller->speedKmh(), 0.2f);

    GameSystem::TouchThrottleGS = 1;
    float t = 0;
    // The 20 second cap ends the loop for a truck that never gets there, and the check below then
    // fails with about 20 against 15.
    while (controller->speedKmh() < 40 && t < 20) {
      world().Frame();
      t += 1.0f / 60;
    }
    EXPECT_LT(t, 15.0f) << "seconds to 40 km/h";
    GameSystem::TouchThrottleGS = 0;
    world().Destroy(truck);
    world().Frame();
  }
}

TEST_F(TruckRoster, SoundVolumesAreScaledOnceByTheSoundEffectsVolume) {
  SaveData::SetSoundVolume(0.5f);
  engine::Object* truck = Place(1);
  ASSERT_NE(truck, nullptr);
  auto* sound = truck->GetComponent<TruckSound>();
  ASSERT_NE(sound, nullptr);
  const TruckSound defaults;  // the class's own volumes, as the prefab leaves them
  EXPECT_FLOAT_EQ(sound->engineThrottleVolume, defaults.engineThrottleVolume * 0.5f);
  EXPECT_FLOAT_EQ(sound->crashHighVolume, defaults.crashHighVolume * 0.5f);
  EXPECT_FLOAT_EQ(sound->windVolume, defaults.windVolume * 0.5f);
  EXPECT_FLOAT_EQ(sound->transmissionReverseVolume, defaults.transmissionReverseVolume) << "not scaled";
  EXPECT_FLOAT_EQ(sound->skidVolume, defaults.skidVolume) << "not scaled";

  // Volumes worked out afresh from the defaults would now double, from half to full.
  SaveData::SetSoundVolume(1.0f);
  world().RunSeconds(0.5);
  EXPECT_FLOAT_EQ(sound->engineThrottleVolume, defaults.engineThrottleVolume * 0.5f)
      << "a new setting waits for the next truck";
  engine::Object* next = Place(2);
  EXPECT_FLOAT_EQ(next->GetComponent<TruckSound>()->engineThrottleVolume, defaults.engineThrottleVolume);
}

TEST_F(TruckRoster, TheGearboxOptionIsTakenUpMidDrive) {
  engine::Prefs::SetInt("AutoTransmission", 0);
  engine::Object* truck = Place(1);
  auto* controller = truck->GetComponent<AxisCarController>();
  GameSystem::TouchThrottleGS = 1;
  world().RunSeconds(5);
  ASSERT_EQ(controller->drivetrain()->currentGear(), Gearbox::kFirst) << "manual: first gear all the way";
  // The pref is changed without telling the controller, which has to notice it while the throttle
  // stays held.
  engine::Prefs::SetInt("AutoTransmission", 1);
  world().RunSeconds(3);
  EXPECT_GT(controller->drivetrain()->currentGear(), Gearbox::kFirst);
}

TEST_F(TruckRoster, EnginePitchFollowsEngineSpeed) {
  engine::Object* truck = Place(1);
  auto* sound = truck->GetComponent<TruckSound>();
  world().RunSeconds(1);
  const float idle = sound->engineThrottleSource()->pitch;
  GameSystem::TouchThrottleGS = 1;
  // The automatic transmission is on from SetUp, and a shift up in a longer run would lower the
  // engine speed and the pitch with it.
  world().RunSeconds(1.3);  // high in first gear
  const float revving = sound->engineThrottleSource()->pitch;
  EXPECT_GT(revving, idle + 0.3f);
  EXPECT_TRUE(sound->engineThrottleSource()->isPlaying());
}

}  // namespace
