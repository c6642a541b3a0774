#pragma once
// The difficulty choice, stored under "Difficult": 1 easy, 2 hard, 0 (absent) never chosen.
#include "engine/core/behaviour.h"

// The previous / next buttons; the stored value wraps between 1 and 2, and the first visit makes it 2.
class SwitchDifficulty : public engine::Behaviour {
 public:
  void NextDifficult();
  void PrevDifficult();
  void OnTick() override;
};

// The name of the chosen difficulty on this object's label.
class SwitchDifficultyModeText : public engine::Behaviour {
 public:
  void OnTick() override;
};

// A fixed hint on this object's label that the choice can be changed later.
class YouCanChangeDiffycultyLater : public engine::Behaviour {
 public:
  void OnCreate() override;
};
