#pragma once
// Per-scene settings of the UI's event handling. Pointer events work without one; keyboard and
// gamepad navigation needs one in the scene, so a first arrow press can pick `firstSelected`
// (or the first element that takes the focus) in menus without stealing the keys in a level.
#include <string>

#include "engine/core/object.h"

namespace engine::ui {

class EventSystem : public Component {
 public:
  Ref<Object> firstSelected;
  int pixelDragThreshold = 10;  // screen pixels a pointer moves before a drag begins
  bool sendNavigationEvents = true;
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  std::string submitButton = "Submit";
  std::string cancelButton = "Cancel";
  float inputActionsPerSecond = 10;  // held moves repeat this often
  float repeatDelay = 0.5f;          // after this long
  // Submit does nothing for this long after a new element that takes the focus comes on screen.
  // A level sets it: there the pad's A is also the handbrake, and a menu that opens under a
  // braking player must not take the press meant for the truck.
  float submitDelay = 0;
};

}  // namespace engine::ui
