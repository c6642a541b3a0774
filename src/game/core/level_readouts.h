#pragma once
// What the player reads during a level: the countdown as minutes and seconds, the cargo percent,
// the stars of the finish screen, and an object revealed a few seconds into the level.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"

namespace engine::ui {
class Text;
}

class DisplayTimerPlayerPref : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> TimerText;
  float minutes = 0;
  float seconds = 0;
  std::string minutesText;
  std::string secondsText;

  // "05:00" for 300 whole seconds.
  static std::string Format(int wholeSeconds);
  void OnTick() override;
};

class DisplayCargoText : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Text> CargoText;
  float RoundCargoText = 0;

  // "88%" for 87.5: the nearest whole number, halves to the even neighbour.
  static std::string Format(float percentage);
  void OnTick() override;
};

class FinishStarSwitcher : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> win1;
  engine::Ref<engine::Object> win2;
  engine::Ref<engine::Object> win3;

  void OnStart() override;
  void OnTick() override;
};

class TimerEnableObj : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> EnableObj;
  float Timer = 3;
  engine::Ref<engine::Object> FailScreen;

  void OnTick() override;
};

// A row of buttons that stays centred on its own x: the shown ones are spread `Spacing` apart
// around it, so a screen offering one button of two shows it in the middle, not off to a side.
class CentredRow : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::Object>> Items;  // left to right
  float Spacing = 300;                 // between the centres of neighbours

  void OnLateTick() override;
};
