#include "game/garage/car_prefab_changer.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/vehicle_setup.h"
#include "game/cameras/cab_cameras.h"
#include "game/cameras/chase_cameras.h"
#include "game/core/cargo_counter.h"
#include "game/core/level_outcome.h"
#include "game/session/save_data.h"
#include "game/vehicle/instruments.h"

VARNOK_COMPONENT(CarPrefabChanger, engine::Behaviour) {
  t.Field("CarNum1", &CarPrefabChanger::CarNum1)
      .Field("CarNum2", &CarPrefabChanger::CarNum2)
      .Field("CarNum3", &CarPrefabChanger::CarNum3)
      .Field("CarNum4", &CarPrefabChanger::CarNum4)
      .Field("CarNum5", &CarPrefabChanger::CarNum5)
      .Field("CarNum6", &CarPrefabChanger::CarNum6)
      .Field("CarNum7", &CarPrefabChanger::CarNum7)
      .Field("CarNum8", &CarPrefabChanger::CarNum8)
      .Field("CarNum9", &CarPrefabChanger::CarNum9)
      .Field("CarNum10", &CarPrefabChanger::CarNum10)
      .Field("Loads", &CarPrefabChanger::Loads);
}

namespace {

using engine::Vec3;

// Where the driver's eye sits relative to the cab box: above its middle, a little behind its centre.
constexpr float kEyeAboveCabCentre = 0.76f;
constexpr float kEyeBehindCabCentre = 0.645f;

bool InsideTruck(const engine::Object& o) {
  return o.GetComponentInParent<engine::vehicle::VehicleController>() != nullptr;
}

}  // namespace

int CarPrefabChanger::TruckFor(int storedCarNum) {
  return storedCarNum >= 1 && storedCarNum <= kMaxCars ? storedCarNum : 1;
}

std::array<engine::Object*, 10> CarPrefabChanger::Templates() const {
  return {CarNum1, CarNum2, CarNum3, CarNum4, CarNum5, CarNum6, CarNum7, CarNum8, CarNum9, CarNum10};
}

void CarPrefabChanger::OnStart() {
  // Read directly: an absent key is 0, which is no truck, and the free truck drives.
  const int stored = engine::Prefs::GetInt(SaveKeys::kCarNum, 0);
  carNum_ = TruckFor(stored);
  if (carNum_ != stored)
    engine::Log::Write("CarPrefabChanger: stored CarNum " + std::to_string(stored) +
                       " is no truck (1 to 7); truck 1 drives");
  // However the number got into the store, a truck not bought never drives: the free one does.
  if (carNum_ != 1 && SaveData::GetCarLock(carNum_) >= 1) {
    engine::Log::Write("CarPrefabChanger: stored CarNum " + std::to_string(carNum_) +
                       " is a locked truck; truck 1 drives");
    carNum_ = 1;
  }

  engine::World& world = engine::World::Get();
  const auto templates = Templates();
  engine::Object* chosenTemplate = templates[static_cast<size_t>(carNum_ - 1)];
  engine::Object* built = nullptr;
  if (chosenTemplate) {
    built = world.Instantiate(*chosenTemplate, transform().position(), transform().rotation());
  } else {
    built = world.InstantiatePrefab("Truck" + std::to_string(carNum_));
    if (built) {
      built->transform().SetPosition(transform().position());
      built->transform().SetRotation(transform().rotation());
    }
  }
  for (engine::Object* unused : templates)
    if (unused) world.Destroy(unused);
  if (!built) {
    engine::Log::Write("CarPrefabChanger on " + object().Path() + ": truck " + std::to_string(carNum_) +
                       " could not be built; the level has no truck");
    return;
  }
  built->SetName(kTruckName);
  built->SetActive(true);
  truck_ = built;
  HandOver(*built);
}

void CarPrefabChanger::HandOver(engine::Object& truck) {
  engine::World& world = engine::World::Get();
  engine::vehicle::VehicleSetup setup;
  auto* controller = truck.GetComponent<engine::vehicle::VehicleController>();
  std::string error;
  if (!controller || controller->setupFile.empty() ||
      !engine::vehicle::VehicleSetup::Load(controller->setupFile, setup, error))
    engine::Log::Write("CarPrefabChanger: truck " + std::to_string(carNum_) + " has no readable truck data (" + error +
                       "); the load goes on a default bed");

  // The loads are laid out for a bed, not for a place in the level: trucks differ in bed height
  // and position, so each load goes where this truck's bed floor is.
  const engine::Transform& tt = truck.transform();
  for (engine::Object* load : Loads) {
    if (!load) continue;
    load->transform().SetPosition(tt.TransformPoint(setup.bed.floor));
    load->transform().SetRotation(tt.rotation());
  }

  // The counter of the load counts what lies on this truck's bed.
  std::vector<TrigerCounter*> volumes = truck.GetComponentsInChildren<TrigerCounter>(true);
  for (Timer_and_Cargo_Counter* counter : world.FindObjectsOfType<Timer_and_Cargo_Counter>(true)) {
    bool hasVolume = false;
    for (TrigerCounter* v : counter->TrigerCounter) hasVolume = hasVolume || v != nullptr;
    if (!hasVolume) counter->TrigerCounter = volumes;
  }

  for (CamSmoothFollow* cam : world.FindObjectsOfType<CamSmoothFollow>(true))
    if (!cam->target) cam->target = &truck;
  for (SmoothFollowCS* cam : world.FindObjectsOfType<SmoothFollowCS>(true))
    if (!cam->target) cam->target = &truck;

  // The driver's view rides in the cab of whichever truck was built.
  Vec3 eye(0, 2.2f, 0.8f);
  for (const auto& box : setup.body)
    if (box.name == "Cab")
      eye = Vec3(box.center.x, box.center.y + kEyeAboveCabCentre, box.center.z - kEyeBehindCabCentre);
  for (POV* pov : world.FindObjectsOfType<POV>(true)) {
    engine::Object& pivot = pov->object();
    if (InsideTruck(pivot)) continue;
    pivot.transform().SetParent(&truck.transform(), false);
    pivot.transform().SetLocalPosition(eye);
    pivot.transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  }

  // The tachometer reads the drivetrain of the truck it sits on; the water sensor is the truck's
  // body (every collider on it reports to the root), not its wheels.
  if (!truck.GetComponent<TachomertoGS>()) truck.AddComponent<TachomertoGS>();
  if (!truck.GetComponent<CarUnderWaterCheck>()) truck.AddComponent<CarUnderWaterCheck>();
}
