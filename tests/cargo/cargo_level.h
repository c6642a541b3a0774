#pragma once
// Small level scenes for the cargo count and the level clock: the session objects, a truck-like kinematic
// body with a counting volume on its bed, the ground, and loose crates that really fall.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/physics/physics.h"
#include "engine/platform/remote_settings.h"
#include "game/core/cargo_counter.h"
#include "game/session/game_system.h"
#include "support/world_fixture.h"

namespace cargotest {

using engine::Json;
using engine::Vec3;

// The bed's floor tops out at y = 1.1; its volume spans y 1.1 to 2.1, x -1 to 1, z -1.5 to 1.5.
inline constexpr float kBedTop = 1.1f;

inline Json Crate(const std::string& name, Vec3 at, Json children = Json::array()) {
  return Json{
      {"name", name},
      {"position", {at.x, at.y, at.z}},
      {"components", {{{"type", "Rigidbody"}, {"mass", 20}}, {{"type", "BoxCollider"}, {"size", {0.4, 0.4, 0.4}}}}},
      {"children", children}};
}

// A load of crates under one root; TagGiver on the root when `tagged`. Nothing carries a tag in
// the file itself, so only TagGiver can make them cargo.
inline Json Load(const std::string& name, Json crates, bool tagged = true) {
  Json components = Json::array();
  if (tagged) components.push_back({{"type", "TagGiver"}});
  return Json{{"name", name}, {"components", components}, {"children", crates}};
}

// Four crates just above the bed, in the volume's footprint.
inline Json FourCrates(float y = kBedTop + 0.6f) {
  Json crates = Json::array();
  int n = 0;
  for (float x : {-0.5f, 0.5f})
    for (float z : {-0.75f, 0.75f}) crates.push_back(Crate("Crate" + std::to_string(++n), Vec3(x, y, z)));
  return crates;
}

inline Json Volume(const std::string& name, float startCount = 0) {
  return Json{{"name", name},
              {"layer", "Trigger"},
              {"position", {0, 0.6, 0}},
              {"components",
               {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {2, 1, 3}}},
                {{"type", "TrigerCounter"}, {"TrigerCount", startCount}}}}};
}

// The truck as the prefabs build it: the body on the root, the counting volumes on children.
inline Json Truck(Json volumes) {
  return Json{{"name", "Truck"},
              {"position", {0, 1, 0}},
              {"components",
               {{{"type", "Rigidbody"}, {"mass", 3000}, {"isKinematic", true}},
                {{"type", "BoxCollider"}, {"size", {2, 0.2, 3}}}}},
              {"children", volumes}};
}

inline Json Ground() {
  return Json{{"name", "Ground"},
              {"position", {0, -0.5, 0}},
              {"components", {{{"type", "BoxCollider"}, {"size", {40, 1, 40}}}}}};
}

struct LevelPlan {
  float trigersOnStart = 4;
  std::vector<std::string> volumePaths{"Truck/BedTrigger"};
  Json truckVolumes = Json::array({Volume("BedTrigger")});
  Json extra = Json::array();  // loads and anything else
};

inline Json Level(const LevelPlan& plan) {
  Json paths = Json::array();
  for (const auto& p : plan.volumePaths) paths.push_back(p);
  Json objects = Json::array({
      Json{{"name", "GameSystem"}, {"components", {{{"type", "GameSystem"}}}}},
      Json{{"name", "GameManager"}, {"components", {{{"type", "GameManager"}}}}},
      Json{
          {"name", "Counter"},
          {"components",
           {{{"type", "Timer_and_Cargo_Counter"}, {"TrigerCounter", paths}, {"TrigersOnStart", plan.trigersOnStart}}}}},
      Ground(),
      Truck(plan.truckVolumes),
  });
  for (const auto& o : plan.extra) objects.push_back(o);
  return Json{{"objects", objects}};
}

// Puts a remote settings answer where the service keeps its copy, as a fetch from an earlier run
// would have left it; null removes it.
inline void KeepRemoteSettings(const Json& values) {
  engine::RemoteSettings::ResetStatics();
  const std::string path = engine::RemoteSettings::CachePath();
  if (values.is_null()) {
    std::remove(path.c_str());
    return;
  }
  std::ofstream(path, std::ios::trunc) << values.dump();
}

class CargoLevel : public testsupport::WorldFixture {
 protected:
  void Start(const LevelPlan& plan) { LoadScene("CargoLevel", Level(plan).dump()); }
  Timer_and_Cargo_Counter* Counter() { return world().Find("Counter")->GetComponent<Timer_and_Cargo_Counter>(); }
  TrigerCounter* VolumeAt(const std::string& path) { return world().Find(path)->GetComponent<TrigerCounter>(); }
  engine::Rigidbody* Body(const std::string& path) { return world().Find(path)->GetComponent<engine::Rigidbody>(); }
  // Throws a crate off the nearer side of the bed, clear of the others; it lands on the ground
  // beside the truck.
  void ThrowOff(const std::string& path) {
    engine::Rigidbody* rb = Body(path);
    const float side = rb->position().x < 0 ? -1.0f : 1.0f;
    rb->WakeUp();
    rb->SetVelocity(Vec3(7 * side, 2, 0));
  }
  void Run(double seconds) { world().RunSeconds(seconds); }
};

}  // namespace cargotest
