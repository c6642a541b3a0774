#pragma once
// The simulated ad SDK's full-screen test advertisement: a countdown, a close button and a click
// target, drawn over everything in the GUI pass while an advertisement waits for its viewer. It
// lives on a kept object "AdTestScreen" that appears with the first such advertisement.
#include "engine/core/behaviour.h"

class AdTestScreen : public engine::Behaviour {
 public:
  void OnGui() override;
  // The viewer's two actions, also reachable by name (buttons, automation `call`).
  void OnCloseButton();
  void OnClickTarget();

  static AdTestScreen* Instance();  // nullptr until an advertisement needed one
  static void ResetStatics();

 private:
  friend class AdTestScreenSystem;
  static inline AdTestScreen* s_instance = nullptr;
};
