#pragma once
// The named inputs of assets/input.json: each name ("Throttle", "Horizontal", "ShiftUp", ...) is
// fed by keys and buttons (positive and negative) and by analog controls, and can be read both as
// an axis and as a button.
#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/input/controls.h"

namespace engine {

struct AnalogBinding {
  Control control;
  float scale = 1;      // -1 inverts; the mouse wheel uses it to turn notches into axis units
  float deadZone = -1;  // < 0: the input's own dead zone
};

struct InputDefinition {
  std::string name;
  std::vector<Control> positive;  // digital controls pushing towards +1 (and holding the button)
  std::vector<Control> negative;  // digital controls pushing towards -1
  std::vector<AnalogBinding> analog;
  float gravity = 3;      // units per second back to 0 once the keys are let go
  float sensitivity = 3;  // units per second towards the keys' target; 0 or less: at once
  float deadZone = 0.19f;
  bool snap = true;         // pressing the opposite key jumps through 0 first
  float pressPoint = 0.5f;  // an analog control counts as a held button from here on
};

class InputMap {
 public:
  // Reads the document; problems with single entries are reported in `warnings` and the entry
  // or binding is skipped, so one typo does not unmap the whole game.
  static InputMap FromJson(const Json& doc, std::vector<std::string>& warnings);
  // Loads `relative` under the asset root (normally "input.json"); a missing or unreadable file
  // gives an empty map and a log line.
  static InputMap Load(const std::string& relative = "input.json");

  const std::vector<InputDefinition>& inputs() const { return inputs_; }
  const InputDefinition* Find(std::string_view name) const;

 private:
  std::vector<InputDefinition> inputs_;
};

}  // namespace engine
