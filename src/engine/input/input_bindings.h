#pragma once
// The player's own keys and gamepad buttons for the driving actions, kept in bindings.json in the
// data folder and laid over assets/input.json (which is never changed): an action the player bound
// drives with the chosen key (or button) in place of the ones it came with. A key or button that
// already drives another action, or pauses the game, is refused with a message.
#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/input/controls.h"

namespace engine {

struct DrivingAction {
  std::string input;  // the named input of input.json
  bool positive;      // which of its sides
  std::string label;  // an English name for logs; the game's screens name the action themselves
};

// Why a control was or was not bound, for a screen that words it in its own language.
struct BindOutcome {
  enum class Kind : uint8_t { Bound, NoSuchAction, NotBindable, TakenByAction, Reserved };
  Kind kind = Kind::Bound;
  size_t other = 0;  // the action that has the control already (TakenByAction)
};

class InputBindings {
 public:
  static constexpr const char* kFile = "bindings.json";
  // A handful of names per action; a file far larger was not written by the game.
  static constexpr size_t kMaxFileBytes = size_t{1} << 20;

  static const std::vector<DrivingAction>& Actions();
  // Reads the player's bindings from the data folder and puts the combined map into the input
  // system. A missing file means the defaults; a damaged one is logged and left alone.
  static void Load();
  // The key names and gamepad button names the action has now.
  static std::vector<std::string> Keys(size_t action);
  static std::vector<std::string> Buttons(size_t action);
  // The same as controls, for a screen that names them itself.
  static std::vector<Control> KeyControls(size_t action);
  static std::vector<Control> ButtonControls(size_t action);
  // Makes `control` (a key or a gamepad button) the action's only one of its kind, at once and
  // kept in the data folder. False, with the message to show, when another action has it.
  static bool Bind(size_t action, const Control& control, std::string& message);
  // The same, telling what happened instead of wording it.
  static BindOutcome Bind(size_t action, const Control& control);
  // Back to input.json's own bindings; the player's file goes.
  static void RestoreDefaults();
  // The player's bindings as stored ({} when none); a replay carries them and puts them back.
  static Json Overrides();
  // Uses these bindings for now without storing them (a replay); Load() returns to the player's.
  static void UseOverrides(const Json& overrides);
};

}  // namespace engine
