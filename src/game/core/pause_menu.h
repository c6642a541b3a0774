#pragma once
// The pause of a level: Escape, the gamepad's Start or the canvas's pause button stop the game's
// clock and its physics and open a small menu with resume, restart and main menu.
#include <vector>

#include "engine/core/behaviour.h"

class PauseMenu : public engine::Behaviour {
 public:
  static constexpr const char* kPauseButton = "Pause";
  static constexpr const char* kCancelButton = "Cancel";
  static constexpr const char* kMainMenuScene = "MainMenu";

  // ---- editor-set ----
  engine::Ref<engine::Object> Menu;         // the pause panel
  engine::Ref<engine::Object> PauseButton;  // the on-screen pause button, hidden while paused

  bool paused() const { return paused_; }

  void Pause();
  void Resume();
  void TogglePause();
  void Restart();
  void MainMenu();

  void OnStart() override;
  void OnTick() override;
  void OnDestroy() override;

 private:
  // Pausing makes sense while driving only: on the finish menu or the fail screen the attempt is
  // over and their own buttons lead on.
  static bool AttemptRunning();
  void Leave();
  // The truck's controllers read the keys in frame ticks, which run while paused: the arrows that
  // move through the pause menu would otherwise brake it into reverse or shift its gears.
  void HoldTruck();
  void ReleaseTruck();
  bool paused_ = false;
  std::vector<engine::Ref<const engine::Component>> held_;
};

// On a screen of the level canvas (pause, finish menu, fail screen): when the screen is shown,
// the first of its buttons that is shown and can be pressed gets the keyboard and gamepad focus,
// so the arrows and Enter act on that screen rather than on controls hidden behind it.
class FocusOnShow : public engine::Behaviour {
 public:
  // ---- editor-set ----
  std::vector<engine::Ref<engine::Object>> Buttons;  // in order of preference

  void OnEnable() override;
  void OnTick() override;

 private:
  // Chosen in the tick after the screen appears: the code that shows a screen may show or hide
  // its buttons right after it (the continue offer of the fail screen).
  bool pending_ = false;
};

// On a screen of the level canvas: Escape or the gamepad's B presses the screen's back button,
// as on every menu.
class PressOnCancel : public engine::Behaviour {
 public:
  static constexpr const char* kCancelButton = "Cancel";
  // ---- editor-set ----
  engine::Ref<engine::Object> Button;

  void OnTick() override;
};
