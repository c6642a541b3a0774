#pragma once
// The pause of a level: Escape, the gamepad's Start or the canvas's pause button stop the game's
// clock and its physics and open a small menu with resume, restart and main menu.
#include "engine/core/behaviour.h"

class PauseMenu : public engine::Behaviour {
 public:
  static constexpr const char* kPauseButton = "Pause";
  static constexpr const char* kMainMenuScene = "MainMenu";

  // ---- editor-set ----
  engine::Object* Menu = nullptr;         // the pause panel
  engine::Object* PauseButton = nullptr;  // the on-screen pause button, hidden while paused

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
  bool paused_ = false;
};
