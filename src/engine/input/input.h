#pragma once
// Device input for the game: named axes and buttons from assets/input.json, keys, the mouse, touch
// fingers, gamepads (plugged in and out while running), device acceleration and gamepad rumble.
//
// Everything arrives as queued events - from SDL in a window, from the automation driver or a test
// in headless runs - and is applied at the start of the next frame, so injected input behaves
// exactly like real input. Positions are screen pixels, y down from the top-left corner.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/controls.h"
#include "engine/input/input_map.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0, 0};
  Vec2 deltaPosition{0, 0};  // this frame
  Vec2 pressPosition{0, 0};
  TouchPhase phase = TouchPhase::Began;
};

// One step of one pointer (the mouse is -1, fingers 0..), in arrival order; the UI's event
// dispatcher turns these into pointer-down, drag and pointer-up events on elements.
struct PointerEvent {
  enum class Kind : uint8_t { Down, Move, Up };
  int id = -1;
  Kind kind = Kind::Move;
  Vec2 position{0, 0};
  uint64_t targetObject = 0;  // non-zero: aimed at that object (automation), not hit-tested
};

// One step of typing while a text field has the keyboard, in arrival order.
struct TextEdit {
  std::string text;    // UTF-8 as the keyboard or input method composed it
  bool erase = false;  // a held Backspace repeating: remove one character (text is empty)
};

struct RumbleRequest {
  float strength = 0;
  float seconds = 0;
  int gamepads = 0;  // how many pads were asked to rumble
};

class Input {
 public:
  // ---- named inputs -----------------------------------------------------------------------
  static float GetAxis(std::string_view name);     // smoothed by the input's sensitivity and gravity
  static float GetAxisRaw(std::string_view name);  // keys give -1, 0 or 1; sticks their value
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);  // went down this frame
  static bool GetButtonUp(std::string_view name);    // went up this frame
  static bool HasInput(std::string_view name);

  // ---- keys -------------------------------------------------------------------------------
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool GetKey(std::string_view keyName);
  static bool GetKeyDown(std::string_view keyName);
  static bool GetKeyUp(std::string_view keyName);
  static bool anyKey();
  static bool anyKeyDown();

  // ---- mouse and touch --------------------------------------------------------------------
  static Vec2 mousePosition();
  static Vec2 mouseScrollDelta();  // this frame, notches (y up is away from the user)
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static int touchCount();
  static Touch GetTouch(int index);                         // a default Touch when out of range
  static const std::vector<PointerEvent>& pointerEvents();  // this frame's, in order

  // ---- acceleration -----------------------------------------------------------------------
  // In units of gravity, in the screen's axes: x right, y up, z out of the screen (a device lying
  // face up reads (0, 0, -1)). From a sensor when there is one, otherwise emulated from the
  // "Tilt X" and "Tilt Y" inputs (keys or a stick).
  static Vec3 acceleration();
  static bool accelerationFromSensor();

  // ---- gamepads ---------------------------------------------------------------------------
  static int gamepadCount();
  static std::vector<std::string> GetJoystickNames();
  static bool GetGamepadButton(GamepadButton button);  // on any pad
  static float GetGamepadAxis(GamepadAxis axis);       // largest magnitude over the pads
  // Rumbles every connected pad; strength 0..1. Returns how many pads were asked.
  static int RumbleGamepads(float strength, float seconds);
  static RumbleRequest lastRumble();
  static float gamepadRumble(int padId);  // strength still running on that pad, 0 when none

  // ---- feeding: the SDL backend, the automation driver and tests all come through here -----
  static void QueueKey(KeyCode key, bool down);
  static void QueueMouseButton(int button, bool down);
  static void QueueMouseMove(Vec2 position);
  static void QueueMouseWheel(Vec2 notches);
  // id -1 is the mouse (moves the cursor and its left button); 0.. are touch fingers.
  static void QueuePointer(int id, PointerEvent::Kind kind, Vec2 position, uint64_t targetObject = 0);
  static void QueueGamepadAdded(int padId, std::string name);
  static void QueueGamepadRemoved(int padId);
  static void QueueGamepadButton(int padId, GamepadButton button, bool down);
  static void QueueGamepadAxis(int padId, GamepadAxis axis, float value);
  // A sensor reading; nullopt: the sensor is gone and emulation takes over again.
  static void QueueAcceleration(std::optional<Vec3> reading);
  // A virtual control on one named input (automation): a held button, or an analog value that
  // stays until changed (nullopt removes it). False when the name is not mapped.
  static bool QueueNamedButton(std::string_view name, bool down);
  static bool QueueNamedAxis(std::string_view name, std::optional<float> value);
  // Typed text (SDL's text input, a phone's on-screen keyboard, automation) and the repeats of a
  // held Backspace. Only a text field reads them; they are no part of a recorded run.
  static void QueueText(std::string utf8);
  static void QueueTextErase();
  // Events queued inside `queueEvents` wait one frame longer than the rest: the second half of a
  // tap (its release) lands a frame after its press, without holding back anything else.
  static void NextFrame(const std::function<void()>& queueEvents);

  // ---- a full-screen overlay's keys ---------------------------------------------------------
  // An overlay that covers the whole screen reads this frame's keys and pads first, then claims
  // them: for the rest of the frame every key, pad button, named button and axis reads as at rest
  // (releases still arrive, so a press that began before the overlay ends). The interface's
  // canvas takes no pointer presses, clicks or wheel while claimed; the overlay's own GUI buttons
  // still read the mouse and touches. The claim ends with the next frame.
  static void ClaimFrame();
  static bool frameClaimed();

  // ---- text entry -------------------------------------------------------------------------
  // A field takes the keyboard for typing: the window's backend follows the flag when it polls,
  // turning its text input on (a phone shows its on-screen keyboard) and off again.
  static void StartTextInput();
  static void StopTextInput();
  static bool textInputActive();
  static const std::vector<TextEdit>& textEdits();  // this frame's, in order

  // ---- frame ------------------------------------------------------------------------------
  static void SetMap(InputMap map);
  static const InputMap& map();
  // Applies the queued events and updates every named input.
  static void BeginFrame(float deltaSeconds, double now);
  using RumbleBackend = std::function<void(int padId, float strength, float seconds)>;
  static void SetRumbleBackend(RumbleBackend backend);
  // Back to no map, nothing held, nothing queued (tests and each new world).
  static void ResetStatics();
};

}  // namespace engine
