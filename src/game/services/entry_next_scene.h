#pragma once
// Moves on from the entry scene once start-up has run. Until the menus exist the game continues
// to the driving range, so a player who starts the game has a truck to drive.
#include <string>

#include "engine/core/behaviour.h"

class EntryNextScene : public engine::Behaviour {
 public:
  std::string sceneName;
  void OnStart() override;
};
