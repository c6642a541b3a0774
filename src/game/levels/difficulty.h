#pragma once
// The difficulty choice, stored under "Difficult": 1 easy, 2 hard, 0 (absent) never chosen.
#include "engine/core/behaviour.h"

namespace engine::ui {
class Text;
}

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

// The difficulty row of the settings screen: the same two choices under the same stored key.
// Unlike the difficulty screen it stores only what the player picks, so a visit of the settings
// does not count as the first choice: until one is stored the row shows the initial one, hard.
class DifficultySettingsRow : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> Value;  // editor-set: the name of the choice

  // The choice in force: 1 easy, 2 hard (also when none was stored yet).
  static int Choice();
  void NextDifficult();
  void PrevDifficult();
  void OnTick() override;
};
