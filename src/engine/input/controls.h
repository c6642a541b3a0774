#pragma once
// The physical controls the input map can name: keyboard keys, mouse buttons and axes, gamepad
// buttons and axes. Names are the ones assets/input.json uses ("left shift", "gamepad a",
// "gamepad lefttrigger", "mouse wheel").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class KeyCode : uint16_t {
  None = 0,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  Space,
  Return,
  Escape,
  Tab,
  Backspace,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Keypad0,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadEnter,
  KeypadPlus,
  KeypadMinus,
  KeypadMultiply,
  KeypadDivide,
  KeypadPeriod,
  Comma,
  Period,
  Minus,
  Equals,
  Slash,
  Backslash,
  Semicolon,
  Quote,
  LeftBracket,
  RightBracket,
  BackQuote,
  Count
};

enum class GamepadButton : uint8_t {
  A,
  B,
  X,
  Y,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Count
};

// Sticks read -1..1 (y positive downwards, as pads report it); triggers 0..1.
enum class GamepadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

enum class MouseAxis : uint8_t { X, Y, Wheel, Count };  // per-frame deltas

constexpr int kMouseButtonCount = 3;  // 0 left, 1 right, 2 middle

// One named physical control.
struct Control {
  enum class Kind : uint8_t { Key, MouseButton, GamepadButton, GamepadAxis, MouseAxis };
  Kind kind = Kind::Key;
  uint16_t code = 0;

  bool analog() const { return kind == Kind::GamepadAxis || kind == Kind::MouseAxis; }
  bool operator==(const Control&) const = default;
};

std::string_view KeyName(KeyCode key);
std::optional<KeyCode> KeyFromName(std::string_view name);  // case-insensitive
std::string_view GamepadButtonName(GamepadButton b);
std::string_view GamepadAxisName(GamepadAxis a);
// "w", "left shift", "mouse 0", "mouse wheel", "gamepad a", "gamepad lefttrigger".
std::optional<Control> ControlFromName(std::string_view name);
std::string ControlName(const Control& c);

}  // namespace engine
