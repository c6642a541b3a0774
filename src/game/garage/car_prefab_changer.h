#pragma once
// Puts the truck chosen in the garage into a level: built at the spawn object's pose from its
// prefab, with the level's cargo moved onto its bed and the level's counter and cameras handed to it.
#include <array>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "game/session/game_system.h"

class CarPrefabChanger : public engine::Behaviour {
 public:
  static constexpr int kMaxCars = 7;
  static constexpr const char* kTruckName = GameSystem::kTruckName;

  // ---- editor-set ----
  // Optional templates by truck number (CarNum1 is truck 1); left empty, truck N is built from the
  // prefab "TruckN". Templates that are not chosen are removed.
  engine::Ref<engine::Object> CarNum1;
  engine::Ref<engine::Object> CarNum2;
  engine::Ref<engine::Object> CarNum3;
  engine::Ref<engine::Object> CarNum4;
  engine::Ref<engine::Object> CarNum5;
  engine::Ref<engine::Object> CarNum6;
  engine::Ref<engine::Object> CarNum7;
  engine::Ref<engine::Object> CarNum8;
  engine::Ref<engine::Object> CarNum9;
  engine::Ref<engine::Object> CarNum10;
  // The level's loads: each one's pieces are laid out around the centre of the bed floor's top
  // face, in the truck's frame; the load root is put there when the truck is built.
  std::vector<engine::Ref<engine::Object>> Loads;

  // The truck built; nullptr before start or when it could not be built.
  engine::Object* truck() const { return truck_; }
  int carNum() const { return carNum_; }

  // The truck number a stored value gives: itself when it is a truck, truck 1 otherwise.
  static int TruckFor(int storedCarNum);

  void OnStart() override;

 private:
  std::array<engine::Object*, 10> Templates() const;
  void HandOver(engine::Object& truck);
  engine::Ref<engine::Object> truck_;
  int carNum_ = 0;
};
