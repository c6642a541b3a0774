#include "game/core/pause_menu.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/core/level_outcome.h"
#include "game/levels/level_operations.h"
#include "game/session/game_system.h"

VARNOK_COMPONENT(PauseMenu, engine::Behaviour) {
  t.Field("Menu", &PauseMenu::Menu)
      .Field("PauseButton", &PauseMenu::PauseButton)
      .Handler("Pause", &PauseMenu::Pause)
      .Handler("Resume", &PauseMenu::Resume)
      .Handler("TogglePause", &PauseMenu::TogglePause)
      .Handler("Restart", &PauseMenu::Restart)
      .Handler("MainMenu", &PauseMenu::MainMenu);
}

VARNOK_COMPONENT(FocusOnShow, engine::Behaviour) { t.Field("Buttons", &FocusOnShow::Buttons); }
VARNOK_COMPONENT(PressOnCancel, engine::Behaviour) { t.Field("Button", &PressOnCancel::Button); }

namespace {
void Show(engine::Object* o, bool shown) {
  if (o && o->activeSelf() != shown) o->SetActive(shown);
}
}  // namespace

bool PauseMenu::AttemptRunning() {
  return GameSystem::FinishCrossedGS != 1 && GameSystem::LevelFinishedGS != 1 && !GameSystem::IsGameOver;
}

void PauseMenu::OnStart() {
  paused_ = false;
  Show(Menu, false);
  Show(PauseButton, true);
}

void PauseMenu::OnTick() {
  // The button is read here while paused too: frame ticks run with the clock stopped.
  if (engine::Input::GetButtonDown(kPauseButton)) TogglePause();
  // Back out of the pause as out of any menu: the gamepad's B (Escape is the pause key itself).
  else if (paused_ && engine::Input::HasInput(kCancelButton) && engine::Input::GetButtonDown(kCancelButton)) Resume();
  if (!paused_) Show(PauseButton, AttemptRunning());
}

void PauseMenu::TogglePause() {
  if (paused_) Resume();
  else Pause();
}

void PauseMenu::Pause() {
  if (paused_ || !AttemptRunning()) return;
  paused_ = true;
  // Time scale 0 stands the countdown, the physics steps and every delayed step still.
  engine::Time::timeScale = 0;
  HoldTruck();
  Show(Menu, true);
  Show(PauseButton, false);
}

void PauseMenu::Resume() {
  if (!paused_) return;
  paused_ = false;
  engine::Time::timeScale = 1;
  ReleaseTruck();
  Show(Menu, false);
  Show(PauseButton, AttemptRunning());
}

void PauseMenu::Leave() {
  // The next scene starts its clock itself, but nothing may stay frozen if it fails to load.
  paused_ = false;
  engine::Time::timeScale = 1;
  ReleaseTruck();
  Show(Menu, false);
}

void PauseMenu::Restart() {
  Leave();
  if (GameCanvasController* outcome = GameCanvasController::Current()) outcome->OnClickRestart();
}

void PauseMenu::MainMenu() {
  Leave();
  LevelManager_Functions::LoadLevel(kMainMenuScene);
}

void PauseMenu::HoldTruck() {
  held_.clear();
  engine::Object* truck = engine::World::Get().Find(GameSystem::kTruckName);
  if (!truck) return;
  for (auto* c : truck->GetComponentsInChildren<engine::vehicle::VehicleController>(true)) {
    if (!c->enabled()) continue;
    c->SetEnabled(false);
    held_.push_back(c);
  }
}

void PauseMenu::ReleaseTruck() {
  // Looked up again rather than kept: only controllers still on the truck are switched back on.
  engine::Object* truck = held_.empty() ? nullptr : engine::World::Get().Find(GameSystem::kTruckName);
  if (truck)
    for (auto* c : truck->GetComponentsInChildren<engine::vehicle::VehicleController>(true))
      if (std::find(held_.begin(), held_.end(), c) != held_.end()) c->SetEnabled(true);
  held_.clear();
}

void PauseMenu::OnDestroy() {
  if (paused_) engine::Time::timeScale = 1;
}

void FocusOnShow::OnEnable() { pending_ = true; }

void FocusOnShow::OnTick() {
  if (!pending_) return;
  pending_ = false;
  for (engine::Object* button : Buttons) {
    if (!button || !button->activeInHierarchy()) continue;
    auto* selectable = button->GetComponent<engine::ui::Selectable>();
    if (!selectable || !selectable->IsInteractable()) continue;
    selectable->Select();
    return;
  }
}

void PressOnCancel::OnTick() {
  if (!Button || !Button->activeInHierarchy()) return;
  if (!engine::Input::HasInput(kCancelButton) || !engine::Input::GetButtonDown(kCancelButton)) return;
  auto* selectable = Button->GetComponent<engine::ui::Button>();
  if (selectable && selectable->IsInteractable()) selectable->Click();
}
