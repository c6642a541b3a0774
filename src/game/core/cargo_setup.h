#pragma once
// The cargo of a level: TagGiver marks every collider of a load as cargo so the bed volumes count
// it; CargoRandomChanger picks one of several loads at random.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"

class TagGiver : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::Object>> Objects;     // the object and everything below it, filled at start
  std::string Tag = "PlayerPrefToDisable";  // the cargo tag; fixed

  void OnCreate() override;
  void OnStart() override;

 private:
  void TagSubtree(engine::Object& root);
};

class CargoRandomChanger : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::Object>> Cargos;  // editor-set: the alternative loads of the level

  void OnCreate() override;
};
