#pragma once
// The input module's own state: the devices, the named inputs and the frame's queue. Shared by
// the live side (input.cpp) and the tape (input_record.cpp), which reads and resets it between
// frames; nothing outside the module includes it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_events.h"

namespace engine::input_detail {

struct Digital {
  bool held = false, down = false, up = false;
  void Set(bool d) {
    if (d && !held) down = true;
    if (!d && held) up = true;
    held = d;
  }
  void ClearEdges() { down = up = false; }
};

struct Pad {
  int id = 0;
  std::string name;
  std::array<Digital, static_cast<size_t>(GamepadButton::Count)> buttons{};
  std::array<float, static_cast<size_t>(GamepadAxis::Count)> axes{};
  float rumble = 0;
  double rumbleUntil = 0;
};

// Runtime state of one named input.
struct Named {
  float raw = 0;
  float smoothed = 0;  // the keys' share, eased
  float value = 0;
  Digital button;
  bool analogHeld = false;
  Digital virtualButton;
  std::optional<float> virtualAxis;
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Where one text asked for by name led last time.
struct Lookup {
  const char* data = nullptr;
  size_t size = 0;
  size_t index = 0;
};

struct State {
  InputMap map;
  std::unordered_map<std::string, size_t, StringHash, std::equal_to<>> index;
  // The game asks for the same few names every frame, mostly from the same string literals: each
  // text's place is kept by where the text lies, and used only while it still spells that name.
  std::array<Lookup, 64> lookups{};
  std::vector<Named> named;
  std::set<std::string, std::less<>> warned;

  std::array<Digital, static_cast<size_t>(KeyCode::Count)> keys{};
  std::array<Digital, kMouseButtonCount> mouse{};
  Vec2 mousePos{0, 0};
  Vec2 mouseDelta{0, 0};
  Vec2 wheel{0, 0};
  bool anyKeyDown = false;
  bool claimed = false;  // this frame's keys and pads belong to a full-screen overlay

  std::vector<Touch> touches;
  std::vector<PointerEvent> pointerEvents;
  std::vector<Pad> pads;
  // Buttons a pad held when it was unplugged: they went up this frame.
  std::array<bool, static_cast<size_t>(GamepadButton::Count)> padReleased{};

  std::optional<Vec3> sensor;
  Vec3 accel{0, -0.866f, -0.5f};
  // Where "Tilt X" and "Tilt Y" are among the named inputs (none: the size of the list).
  size_t tiltX = SIZE_MAX, tiltY = SIZE_MAX;

  // Events were applied since the last clearing of the down and up edges: only then is there
  // anything to clear.
  bool edges = false;
  // After the last update no named input was easing, none went down or up and the mouse stood
  // still: a frame without events leaves every named input as it is.
  bool settled = false;

  std::vector<Event> queue;
  std::vector<TextEdit> textQueue, textLater, text;  // typed text, as `queue`, `later` and this frame's
  bool textInput = false;
  std::vector<Event> later;     // waits for the frame after the next
  std::vector<Event> applying;  // kept between frames so its storage is reused
  int deferring = 0;
  FrameTap tap;
  Input::RumbleBackend rumbleBackend;
  RumbleRequest lastRumble;
  double now = 0;
};

State& S();

}  // namespace engine::input_detail
