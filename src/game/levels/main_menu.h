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
  engine::Object* Truck = nullptr;  // this object when not set
  void OnStart() override;
};

// Escape or the gamepad's B on a menu screen goes back, as players expect of menus.
class MenuBackOnCancel : public engine::Behaviour {
 public:
  std::string target = "MainMenu";  // a catalogue name or a scene, through the loading scene
  void OnTick() override;
};

// The quit button.
class ApplicationManager : public engine::Behaviour {
 public:
  void Quit();
};
