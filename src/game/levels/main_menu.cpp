#include "game/levels/main_menu.h"

#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "engine/core/reflection.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/text.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/vehicle_sound.h"
#include "game/levels/level_operations.h"
#include "game/services/save_data.h"

VARNOK_COMPONENT(MenuCoinBalance, engine::Behaviour) { t.Field("suffix", &MenuCoinBalance::suffix); }
VARNOK_COMPONENT(MenuTruckDisplay, engine::Behaviour) { t.Field("Truck", &MenuTruckDisplay::Truck); }
VARNOK_COMPONENT(MenuBackOnCancel, engine::Behaviour) { t.Field("target", &MenuBackOnCancel::target); }
VARNOK_COMPONENT(ApplicationManager, engine::Behaviour) { t.Handler("Quit", &ApplicationManager::Quit); }

void MenuCoinBalance::OnTick() {
  // Checked every tick: the balance changes under the menu when a rewarded advertisement pays out.
  const int coins = SaveData::Coins();
  if (written_ && coins == shown_) return;
  if (auto* label = object().GetComponent<engine::ui::Text>()) {
    label->text = std::to_string(coins) + suffix;
    shown_ = coins;
    written_ = true;
  }
}

void MenuTruckDisplay::OnStart() {
  engine::Object& truck = Truck ? *Truck : object();
  if (auto* body = truck.GetComponent<engine::Rigidbody>()) body->isKinematic = true;
  for (auto* c : truck.GetComponentsInChildren<engine::vehicle::VehicleController>(true)) c->SetEnabled(false);
  for (auto* s : truck.GetComponentsInChildren<engine::vehicle::VehicleSound>(true)) s->SetEnabled(false);
  for (auto* a : truck.GetComponentsInChildren<engine::AudioSource>(true)) a->SetEnabled(false);
}

void MenuBackOnCancel::OnTick() {
  if (engine::Input::GetButtonDown("Cancel")) LevelManager_Functions::LoadLevel(target);
}

void ApplicationManager::Quit() { engine::Application::Quit(); }
