/*
 * Translates between control codes and the text names that stand for them, in both directions.
 * Code to name is an index into a constant table; name to code lower-cases the text and searches
 * the same table, so the two directions cannot drift apart. The prefixes "mouse " and "gamepad "
 * tell devices apart, and a name without one is a key. ControlName writes the form that
 * ControlFromName reads, so names survive a round trip, except "none", which is read as no
 * control. The tables are the only shared state and never change, so calls need no order.
 */
#include "engine/input/controls.h"

#include <array>
#include <cctype>

namespace engine {
namespace {

// Indexed by KeyCode, so the order must follow the enum exactly; a key added in the middle of one
// and not the other shifts all later names. Entries must be lower case, because lookups lower-case
// their input. Index 0 is reserved for "none".
constexpr std::array<std::string_view, static_cast<size_t>(KeyCode::Count)> kKeyNames = {
    "none",      "a",          "b",
    "c",         "d",          "e",
    "f",         "g",          "h",
    "i",         "j",          "k",
    "l",         "m",          "n",
    "o",         "p",          "q",
    "r",         "s",          "t",
    "u",         "v",          "w",
    "x",         "y",          "z",
    "0",         "1",          "2",
    "3",         "4",          "5",
    "6",         "7",          "8",
    "9",         "space",      "return",
    "escape",    "tab",        "backspace",
    "delete",    "insert",     "home",
    "end",       "page up",    "page down",
    "up",        "down",       "left",
    "right",     "left shift", "right shift",
    "left ctrl", "right ctrl", "left alt",
    "right alt", "f1",         "f2",
    "f3",        "f4",         "f5",
    "f6",        "f7",         "f8",
    "f9",        "f10",        "f11",
    "f12",       "keypad 0",   "keypad 1",
    "keypad 2",  "keypad 3",   "keypad 4",
    "keypad 5",  "keypad 6",   "keypad 7",
    "keypad 8",  "keypad 9",   "keypad enter",
    "keypad +",  "keypad -",   "keypad *",
    "keypad /",  "keypad .",   ",",
    ".",         "-",          "=",
    "/",         "\\",         ";",
    "'",         "[",          "]",
    "`",
};

// Indexed by GamepadButton. Some names, such as "a" and "x", are also key names; the "gamepad "
// prefix keeps them apart.
constexpr std::array<std::string_view, static_cast<size_t>(GamepadButton::Count)> kPadButtonNames = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
};

// Shares the "gamepad " prefix with the buttons, which are searched first, so no axis may have a
// button's name.
constexpr std::array<std::string_view, static_cast<size_t>(GamepadAxis::Count)> kPadAxisNames = {
    "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger",
};

constexpr std::array<std::string_view, static_cast<size_t>(MouseAxis::Count)> kMouseAxisNames = {"x", "y", "wheel"};

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Needs an exact match and returns -1 if there is none; the position found is the enum value.
template <class Names> int IndexOf(const Names& names, std::string_view n) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == n) return static_cast<int>(i);
  return -1;
}

}  // namespace

std::string_view KeyName(KeyCode key) {
  const auto i = static_cast<size_t>(key);
  // A value outside the table gives "none" instead of reading past its end.
  return i < kKeyNames.size() ? kKeyNames[i] : "none";
}

std::optional<KeyCode> KeyFromName(std::string_view name) {
  std::string n = Lower(name);
  // Aliases are accepted on input only: "ESC" becomes "esc", then "escape", and KeyName always
  // gives back "escape".
  if (n == "enter") n = "return";
  if (n == "esc") n = "escape";
  const int i = IndexOf(kKeyNames, n);
  // Rejects both an unknown name (-1) and "none" (0), so a caller never receives the empty key as
  // a valid result.
  if (i <= 0) return std::nullopt;
  return static_cast<KeyCode>(i);
}

// The value must be below Count, as it indexes the table directly.
std::string_view GamepadButtonName(GamepadButton b) { return kPadButtonNames[static_cast<size_t>(b)]; }
std::string_view GamepadAxisName(GamepadAxis a) { return kPadAxisNames[static_cast<size_t>(a)]; }

std::optional<Control> ControlFromName(std::string_view name) {
  const std::string n = Lower(name);
  auto after = [&](std::string_view prefix) -> std::optional<std::string_view> {
    // Something must follow the prefix, so "mouse " alone does not match. The rest is cut from a
    // string_view and not from the string, whose substr would return a temporary and leave the
    // view dangling; n lives until the function returns.
    if (n.size() > prefix.size() && std::string_view(n).substr(0, prefix.size()) == prefix)
      return std::string_view(n).substr(prefix.size());
    return std::nullopt;
  };
  if (auto rest = after("gamepad ")) {
    if (int i = IndexOf(kPadButtonNames, *rest); i >= 0)
      return Control{Control::Kind::GamepadButton, static_cast<uint16_t>(i)};
    if (int i = IndexOf(kPadAxisNames, *rest); i >= 0)
      return Control{Control::Kind::GamepadAxis, static_cast<uint16_t>(i)};
    // A known prefix settles the device, so a bad name after it fails here and is not tried as a
    // key.
    return std::nullopt;
  }
  if (auto rest = after("mouse ")) {
    // Takes exactly one digit below the button count: "mouse 0" gives code 0. "mouse 12" fails the
    // length test, then the axis search, and gives nothing.
    if (rest->size() == 1 && (*rest)[0] >= '0' && (*rest)[0] < '0' + kMouseButtonCount)
      return Control{Control::Kind::MouseButton, static_cast<uint16_t>((*rest)[0] - '0')};
    if (int i = IndexOf(kMouseAxisNames, *rest); i >= 0)
      return Control{Control::Kind::MouseAxis, static_cast<uint16_t>(i)};
    return std::nullopt;
  }
  if (auto key = KeyFromName(n)) return Control{Control::Kind::Key, static_cast<uint16_t>(*key)};
  return std::nullopt;
}

// The meaning of code depends on kind: 2 is written as "mouse 2" for a mouse button and as "mouse
// wheel" for a mouse axis. Axis and gamepad codes index their tables directly and must be in
// range.
std::string ControlName(const Control& c) {
  switch (c.kind) {
    case Control::Kind::Key: return std::string(KeyName(static_cast<KeyCode>(c.code)));
    case Control::Kind::MouseButton: return "mouse " + std::to_string(c.code);
    case Control::Kind::MouseAxis: return "mouse " + std::string(kMouseAxisNames[c.code]);
    case Control::Kind::GamepadButton: return "gamepad " + std::string(kPadButtonNames[c.code]);
    case Control::Kind::GamepadAxis: return "gamepad " + std::string(kPadAxisNames[c.code]);
  }
  // Reached only when kind holds a value that none of the cases covers.
  return "?";
}

}  // namespace engine
