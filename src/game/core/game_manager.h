#pragma once
// Sets the level's clock when a level scene is created: the countdown from the remote level time
// (300 seconds when there is none) and the cargo at 100 %.
#include "engine/core/behaviour.h"

class GameManager : public engine::Behaviour {
 public:
  // The level time when the remote settings have none; a constant, not an editor value.
  static constexpr float kLevelTime = 300;
  float m_levelTime = kLevelTime;

  void OnCreate() override;
  void OnStart() override;
};
