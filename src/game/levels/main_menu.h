#pragma once
// What the main menu adds to the scene entry points: the coin balance, the truck on display held
// still, and the quit button's handler.
#include <string>

#include "engine/core/behaviour.h"

// Writes the stored coin balance into this object's label, with the coin sign after it.
class MenuCoinBalance : public engine::Behaviour {
 public:
  std::string suffix = " \u20B5";
  void OnTick() override;

 private:
  int shown_ = -1;
  bool written_ = false;
};

// A truck shown in a menu: kinematic, its controller and sounds off, so keys that move the menu
// selection do not rev an engine behind it.
class MenuTruckDisplay : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> Truck;  // this object when not set
  // The player's own truck stands in the place of `Truck`: the one chosen in the garage.
  bool ShowStoredTruck = false;
  // The truck a menu shows for the stored "CarNum": that truck when it is one of the roster and
  // unlocked, the free truck 1 otherwise (the garage stores a locked truck while browsing).
  static int StoredTruck();
  void OnStart() override;

 private:
  void ReplaceWithStoredTruck();
};

// Escape or the gamepad's B on a menu screen goes back, as players expect of menus.
class MenuBackOnCancel : public engine::Behaviour {
 public:
  std::string target = "MainMenu";  // a catalogue name or a scene, through the loading scene
  // A page open over the screen takes the press for itself (it closes); the screen is left only
  // when no such page was open at this tick nor the one before, whichever of the two ticks first.
  engine::Ref<engine::Object> overlay;
  void OnTick() override;

 private:
  bool overlayWasOpen_ = false;
};

// The quit button.
class ApplicationManager : public engine::Behaviour {
 public:
  void Quit();
};
