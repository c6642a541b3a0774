#pragma once
// The input events as they wait in the queue, shared by the input system and the run recorder:
// a recorded run is the list of events each frame applied.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/controls.h"
#include "engine/input/input.h"

namespace engine::input_detail {

struct KeyEv {
  KeyCode key;
  bool down;
};
struct MouseButtonEv {
  int button;
  bool down;
};
struct MouseMoveEv {
  Vec2 position;
};
struct WheelEv {
  Vec2 notches;
};
struct PointerEv {
  PointerEvent e;
};
struct PadAddedEv {
  int id;
  std::string name;
};
struct PadRemovedEv {
  int id;
};
struct PadButtonEv {
  int id;
  GamepadButton button;
  bool down;
};
struct PadAxisEv {
  int id;
  GamepadAxis axis;
  float value;
};
struct AccelEv {
  std::optional<Vec3> reading;
};
struct NamedButtonEv {
  size_t index;
  bool down;
};
struct NamedAxisEv {
  size_t index;
  std::optional<float> value;
};
using Event = std::variant<KeyEv, MouseButtonEv, MouseMoveEv, WheelEv, PointerEv, PadAddedEv, PadRemovedEv, PadButtonEv,
                           PadAxisEv, AccelEv, NamedButtonEv, NamedAxisEv>;

// Sees each frame's events just before they are applied: a recorder copies them, a playback puts
// the recorded ones in their place. One tap at a time; an empty function removes it.
using FrameTap = std::function<void(std::vector<Event>&)>;
void SetFrameTap(FrameTap tap);
// Events that, applied to a cleared state, give the devices as they are now: pads and their
// sticks and buttons, held keys and mouse buttons, the cursor, the sensor, virtual controls.
void CurrentStateAsEvents(std::vector<Event>& out);
// Lets go of every device and control and drops what is queued; the map stays.
void ClearDevices();

}  // namespace engine::input_detail
