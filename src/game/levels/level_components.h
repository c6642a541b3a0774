#pragma once
// The catalogue's two scene components: the finish menu's star saver, and a starter that sends
// a scene straight on to a catalogue level through the loading scene.
#include <string>

#include "engine/core/behaviour.h"

// On the finish menu: when the menu is first shown, stores the star grade for the level and, with
// at least one star, unlocks the next level of its group.
class LevelManager_SetStarsOnEnable : public engine::Behaviour {
 public:
  void OnStart() override;
};

// Loads the catalogue level named LevelName through the loading scene as soon as it starts.
class LevelManager_LoadLevelOnStart : public engine::Behaviour {
 public:
  std::string LevelName;
  void OnStart() override;
};
