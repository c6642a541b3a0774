#include "game/garage/car_prefab_changer.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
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

// Where the driver's eye sits in the cab box, as fractions of its size from its centre: high in
// the windscreen's band and well behind the glass, the way a driver sits.
constexpr float kEyeUp = 0.3f;
constexpr float kEyeForward = 0.1f;

// The driver's view looks out through a frame of its own: a dashboard across the bottom of the
// picture, the header rail along the top and the two windscreen pillars. It rides on the lens, so
// it shows only while that camera is the one in use; the cab's panels themselves are left out of
// that camera's picture (from inside they would fill the lens).
void FitCockpit(engine::Camera& lens) {
  engine::Object& eye = lens.object();
  if (eye.transform().Find("Cockpit")) return;
  engine::World& world = eye.world();
  engine::Object* cockpit = world.CreateObject("Cockpit", &eye);
  struct Part {
    const char* name;
    Vec3 center, size;
    float shade;
  };
  // In the lens's own space, 0.7 m ahead (the near plane is at 0.1 m): the dashboard takes the
  // bottom sixth of the picture, the header and the pillars a thin edge.
  const Part parts[] = {
      {"Dashboard", {0, -0.5f, 0.7f}, {2.6f, 0.34f, 0.1f}, 0.11f},
      {"Header", {0, 0.5f, 0.7f}, {2.6f, 0.12f, 0.06f}, 0.15f},
      {"PillarLeft", {-0.87f, 0.09f, 0.7f}, {0.12f, 0.84f, 0.06f}, 0.15f},
      {"PillarRight", {0.87f, 0.09f, 0.7f}, {0.12f, 0.84f, 0.06f}, 0.15f},
  };
  for (const Part& p : parts) {
    engine::Object* o = world.CreateObject(p.name, cockpit);
    o->SetLayer(eye.layer());
    o->transform().SetLocalPosition(p.center);
    o->transform().SetLocalScale(p.size);
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->mesh = "box";
    r->material = engine::Json{{"colors", {{"_Color", {p.shade, p.shade, p.shade * 1.1f}}}},
                               {"floats", {{"_Glossiness", 0.15}}}};
    r->castShadows = false;
  }
}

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
    if (!hasVolume) counter->TrigerCounter.assign(volumes.begin(), volumes.end());
  }

  for (CamSmoothFollow* cam : world.FindObjectsOfType<CamSmoothFollow>(true))
    if (!cam->target) cam->target = &truck;
  for (SmoothFollowCS* cam : world.FindObjectsOfType<SmoothFollowCS>(true))
    if (!cam->target) cam->target = &truck;

  // The driver's view rides in the cab of whichever truck was built.
  engine::vehicle::VehicleSetup::Box cab;
  cab.center = Vec3(0, 1.44f, 1.445f);
  cab.size = Vec3(1.8f, 1.18f, 1.75f);
  for (const auto& box : setup.body)
    if (box.name == "Cab") cab = box;
  const Vec3 eye(cab.center.x, cab.center.y + cab.size.y * kEyeUp, cab.center.z + cab.size.z * kEyeForward);
  const int ownBody = engine::Layers::NameToLayer("Car");
  for (POV* pov : world.FindObjectsOfType<POV>(true)) {
    engine::Object& pivot = pov->object();
    if (InsideTruck(pivot)) continue;
    pivot.transform().SetParent(&truck.transform(), false);
    pivot.transform().SetLocalPosition(eye);
    pivot.transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
    for (engine::Camera* lens : pivot.GetComponentsInChildren<engine::Camera>(true)) {
      if (ownBody >= 0) lens->cullingMask &= ~(1 << ownBody);
      FitCockpit(*lens);
    }
  }

  // The tachometer reads the drivetrain of the truck it sits on; the water sensor is the truck's
  // body (every collider on it reports to the root), not its wheels.
  if (!truck.GetComponent<TachomertoGS>()) truck.AddComponent<TachomertoGS>();
  if (!truck.GetComponent<CarUnderWaterCheck>()) truck.AddComponent<CarUnderWaterCheck>();
}
