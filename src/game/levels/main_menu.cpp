/*
 * Runs a menu scene's coin label, its truck on display and its cancel button. The label and the
 * cancel check poll on each tick, while the truck is set up once at start: swapped for the stored
 * truck's prefab if asked, then made inert. Balance, truck number and lock flags come from
 * SaveData.
 */
#include "game/levels/main_menu.h"

#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/text.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/vehicle_sound.h"
#include "game/garage/car_prefab_changer.h"
#include "game/levels/level_operations.h"
#include "game/session/save_data.h"

VARNOK_COMPONENT(MenuCoinBalance, engine::Behaviour) { t.Field("suffix", &MenuCoinBalance::suffix); }
VARNOK_COMPONENT(MenuTruckDisplay, engine::Behaviour) {
  t.Field("Truck", &MenuTruckDisplay::Truck).Field("ShowStoredTruck", &MenuTruckDisplay::ShowStoredTruck);
}
VARNOK_COMPONENT(MenuBackOnCancel, engine::Behaviour) {
  t.Field("target", &MenuBackOnCancel::target).Field("overlay", &MenuBackOnCancel::overlay);
}
VARNOK_COMPONENT(ApplicationManager, engine::Behaviour) { t.Handler("Quit", &ApplicationManager::Quit); }

void MenuCoinBalance::OnTick() {
  // Checked every tick: the balance changes under the menu when a rewarded advertisement pays out.
  const int coins = SaveData::Coins();
  // written_ forces the first write, as the balance may equal the value shown_ starts with.
  if (written_ && coins == shown_) return;
  if (auto* label = object().GetComponent<engine::ui::Text>()) {
    label->text = std::to_string(coins) + suffix;
    shown_ = coins;
    written_ = true;
  }
}

// Stored 0 is logged and gives 1; stored 3 gives 3 with lock flag 0, but 1 with flag 1, without a
// log line.
int MenuTruckDisplay::StoredTruck() {
  const int stored = SaveData::CarNum();
  if (stored < 1 || stored > CarPrefabChanger::kMaxCars) {
    engine::Log::Write("menu: stored CarNum " + std::to_string(stored) + " is no truck (1 to 7); truck 1 is shown");
    return 1;
  }
  // A lock flag of 1 or more is a locked truck; absent or 0 is unlocked, and truck 1 is free.
  return stored == 1 || SaveData::GetCarLock(stored) < 1 ? stored : 1;
}

void MenuTruckDisplay::ReplaceWithStoredTruck() {
  // With no Truck set, the stand is this component's own object, which is kept below because
  // destroying it would take this component along.
  engine::Object& stand = Truck ? *Truck : object();
  const std::string prefab = "Truck" + std::to_string(StoredTruck());
  engine::World& world = engine::World::Get();
  engine::Object* built = world.InstantiatePrefab(prefab);
  // Nothing has been changed yet, so a failed build leaves the stand on display.
  if (!built) {
    engine::Log::Write("menu: truck prefab " + prefab + " could not be built; " + stand.name() + " stays");
    return;
  }
  if (engine::Transform* parent = stand.transform().parent()) built->transform().SetParent(parent, false);
  built->transform().SetPosition(stand.transform().position());
  built->transform().SetRotation(stand.transform().rotation());
  built->SetName(stand.name());
  // Hidden at once: the destruction waits for the end of the frame, and this frame is drawn.
  if (&stand != &object()) {
    stand.SetActive(false);
    world.Destroy(&stand);
  }
  // OnStart reads Truck again after this, so it makes the new truck inert and not the one awaiting
  // destruction.
  Truck = built;
}

void MenuTruckDisplay::OnStart() {
  if (ShowStoredTruck) ReplaceWithStoredTruck();
  engine::Object& truck = Truck ? *Truck : object();
  // Kinematic, so gravity and collisions no longer move the truck.
  if (auto* body = truck.GetComponent<engine::Rigidbody>()) body->SetIsKinematic(true);
  for (auto* c : truck.GetComponentsInChildren<engine::vehicle::VehicleController>(true)) c->SetEnabled(false);
  for (auto* s : truck.GetComponentsInChildren<engine::vehicle::VehicleSound>(true)) s->SetEnabled(false);
  for (auto* a : truck.GetComponentsInChildren<engine::AudioSource>(true)) a->SetEnabled(false);
}

void MenuBackOnCancel::OnTick() {
  const bool overlayOpen = overlay && overlay->activeInHierarchy();
  const bool wasOpen = overlayWasOpen_;
  // Stored before the return, so the tick that first sees the overlay closed is skipped too: the
  // Cancel press that closed it must not also leave the menu. Open at tick 5 and closed at 6,
  // Cancel counts again from tick 7.
  overlayWasOpen_ = overlayOpen;
  if (overlayOpen || wasOpen) return;
  if (engine::Input::GetButtonDown("Cancel")) LevelManager_Functions::LoadLevel(target);
}

void ApplicationManager::Quit() { engine::Application::Quit(); }
