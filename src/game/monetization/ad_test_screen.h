#pragma once
// The simulated ad SDK's full-screen test advertisement: a countdown, a close button and a click
// target, drawn over everything in the GUI pass while an advertisement waits for its viewer. It
// lives on a kept object "AdTestScreen" that appears with the first such advertisement. Keyboard
// and gamepad players use it too: Escape or B closes it, the arrows (or the pad) move the focus
// between its two buttons, and Enter, Space or A presses the one with the focus (Close at first).
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/static_fields.h"
#include "engine/ui/gui.h"

class AdTestScreen : public engine::Behaviour {
 public:
  // What the screen shows, in the player's language, laid out for a screen of w x h pixels.
  struct Item {
    engine::ui::GuiRect rect;
    std::string text;
    int fontSize = 0;
  };
  struct Layout {
    Item title, status, close, click;
  };
  struct State {
    bool rewarded = false;
    double secondsLeft = 0;
    bool rewardGranted = false;
    bool clicked = false;
  };
  static Layout LayOut(float w, float h, const State& state);

  void OnGui() override;
  // The viewer's two actions, also reachable by name (buttons, automation `call`).
  void OnCloseButton();
  void OnClickTarget();

  enum class Focus { Close, ClickTarget };
  Focus focus() const { return focus_; }
  // Reads this frame's keys and pads while an advertisement waits for its viewer, and claims them
  // so the scene beneath does not also act on them. Runs before the interface and the scene.
  void HandleKeys();

  static AdTestScreen* Instance();  // nullptr until an advertisement needed one
  VARNOK_STATICS_MEMBERS();

 private:
  friend class AdTestScreenSystem;
#define VARNOK_AD_TEST_SCREEN_STATICS(F, K) K(engine::Ref<AdTestScreen>, s_instance, nullptr)
  VARNOK_STATIC_FIELDS(VARNOK_AD_TEST_SCREEN_STATICS)
  Focus focus_ = Focus::Close;
  int lastMove_ = 0;  // the direction held last frame: one press moves the focus once
  bool wasShowing_ = false;
};
