/*
 * Builds the texts for driving actions, keys and gamepad buttons. ActionName matches an action
 * against a table of text ids, KeyOrButtonName picks KeyLabel or ButtonName by the kind of
 * control, and BindMessage joins both into one line for the outcome of a key assignment. Words are
 * looked up in TextLibrary on each call and nothing is cached here. Whatever the tables do not
 * know falls back to the action's own label or the engine's name.
 */
#include "game/settings/key_names.h"

#include <string_view>

#include "game/localization/text_library.h"

namespace keynames {
namespace {

using engine::GamepadButton;
using engine::KeyCode;

std::string T(std::string_view id) { return TextLibrary::Instance().Text(id); }

// One input can carry two actions, so the side is part of the match: "Horizontal" negative is
// entry 102 and positive is 103.
struct ActionEntry {
  std::string_view input;
  bool positive;
  std::string_view entry;
};
// By the named input and its side, so the page does not lean on the order of the action list.
constexpr ActionEntry kActions[] = {
    {"Throttle", true, "100"},   {"Brake", true, "101"},     {"Horizontal", false, "102"},
    {"Horizontal", true, "103"}, {"Handbrake", true, "104"}, {"Clutch", true, "105"},
    {"ShiftUp", true, "106"},    {"ShiftDown", true, "107"}, {"StartEngine", true, "108"},
};

// The keys whose names are words.
std::string_view KeyEntry(KeyCode key) {
  // Returns the id of a text, not the text itself. An empty result tells KeyLabel to try the
  // printed signs next.
  switch (key) {
    case KeyCode::Space: return "110";
    case KeyCode::Return: return "111";
    case KeyCode::Escape: return "112";
    case KeyCode::Tab: return "113";
    case KeyCode::Backspace: return "114";
    case KeyCode::Delete: return "115";
    case KeyCode::Insert: return "116";
    case KeyCode::Home: return "117";
    case KeyCode::End: return "118";
    case KeyCode::PageUp: return "119";
    case KeyCode::PageDown: return "120";
    case KeyCode::UpArrow: return "121";
    case KeyCode::DownArrow: return "122";
    case KeyCode::LeftArrow: return "123";
    case KeyCode::RightArrow: return "124";
    case KeyCode::LeftShift: return "125";
    case KeyCode::RightShift: return "126";
    case KeyCode::LeftControl: return "127";
    case KeyCode::RightControl: return "128";
    case KeyCode::LeftAlt: return "129";
    case KeyCode::RightAlt: return "130";
    default: return {};
  }
}

// The keys named by the sign printed on them.
std::string_view KeySign(KeyCode key) {
  // Main and keypad keys can share a sign, as Minus and KeypadMinus do. Telling them apart is left
  // to KeyLabel.
  switch (key) {
    case KeyCode::Comma: return ",";
    case KeyCode::Period: return ".";
    case KeyCode::Minus: return "-";
    case KeyCode::Equals: return "=";
    case KeyCode::Slash: return "/";
    case KeyCode::Backslash: return "\\";
    case KeyCode::Semicolon: return ";";
    case KeyCode::Quote: return "'";
    case KeyCode::LeftBracket: return "[";
    case KeyCode::RightBracket: return "]";
    case KeyCode::BackQuote: return "`";
    case KeyCode::KeypadPlus: return "+";
    case KeyCode::KeypadMinus: return "-";
    case KeyCode::KeypadMultiply: return "*";
    case KeyCode::KeypadDivide: return "/";
    case KeyCode::KeypadPeriod: return ".";
    default: return {};
  }
}

// Both ends are included. The comparison is on numeric codes, so a range means what it says only
// while its keys are consecutive in KeyCode.
bool Between(KeyCode k, KeyCode first, KeyCode last) {
  return static_cast<int>(k) >= static_cast<int>(first) && static_cast<int>(k) <= static_cast<int>(last);
}
// The offset is useful only after Between has confirmed the range: F5 lies 4 after F1, and
// KeyLabel adds 1 to get "F5".
int From(KeyCode k, KeyCode first) { return static_cast<int>(k) - static_cast<int>(first); }

std::string KeyLabel(KeyCode key) {
  if (Between(key, KeyCode::A, KeyCode::Z)) return std::string(1, static_cast<char>('A' + From(key, KeyCode::A)));
  if (Between(key, KeyCode::Alpha0, KeyCode::Alpha9))
    return std::string(1, static_cast<char>('0' + From(key, KeyCode::Alpha0)));
  if (Between(key, KeyCode::F1, KeyCode::F12)) return "F" + std::to_string(From(key, KeyCode::F1) + 1);
  // Decided apart from the name, because the keypad phrase is wrapped around whatever name the
  // chain below finds.
  const bool keypad = Between(key, KeyCode::Keypad0, KeyCode::KeypadPeriod);
  std::string name;
  // The first match wins: keypad digit, Enter (which borrows the text of Return), word, sign, and
  // last the engine's own name. Keypad 5 yields "5" here, which text 131 then takes as its "key".
  if (Between(key, KeyCode::Keypad0, KeyCode::Keypad9)) name = std::to_string(From(key, KeyCode::Keypad0));
  else if (key == KeyCode::KeypadEnter) name = T(KeyEntry(KeyCode::Return));
  else if (const std::string_view entry = KeyEntry(key); !entry.empty()) name = T(entry);
  else if (const std::string_view sign = KeySign(key); !sign.empty()) name = sign;
  else name = engine::KeyName(key);
  return keypad ? FillIn(T("131"), {{"key", name}}) : name;
}

std::string ButtonName(GamepadButton b) {
  // The letters and LB/RB are the same in every language, so they skip the text library. Count is
  // no button; it and any code outside the enum end at the engine's name below.
  switch (b) {
    case GamepadButton::A: return "A";
    case GamepadButton::B: return "B";
    case GamepadButton::X: return "X";
    case GamepadButton::Y: return "Y";
    case GamepadButton::LeftShoulder: return "LB";
    case GamepadButton::RightShoulder: return "RB";
    case GamepadButton::Back: return T("140");
    case GamepadButton::Guide: return T("141");
    case GamepadButton::Start: return T("142");
    case GamepadButton::LeftStick: return T("143");
    case GamepadButton::RightStick: return T("144");
    case GamepadButton::DpadUp: return T("145");
    case GamepadButton::DpadDown: return T("146");
    case GamepadButton::DpadLeft: return T("147");
    case GamepadButton::DpadRight: return T("148");
    case GamepadButton::Count: break;
  }
  return std::string(engine::GamepadButtonName(b));
}

}  // namespace

// An index past the end of the list gives an empty string. An action without a table entry shows
// its own label, which is not looked up in the text library.
std::string ActionName(size_t action) {
  const auto& actions = engine::InputBindings::Actions();
  if (action >= actions.size()) return {};
  const engine::DrivingAction& a = actions[action];
  for (const ActionEntry& e : kActions)
    if (e.input == a.input && e.positive == a.positive) return T(e.entry);
  return a.label;
}

std::string KeyOrButtonName(const engine::Control& control) {
  // The kind is tested first because it decides which enum control.code belongs to.
  switch (control.kind) {
    case engine::Control::Kind::Key: return KeyLabel(static_cast<KeyCode>(control.code));
    case engine::Control::Kind::GamepadButton: return ButtonName(static_cast<GamepadButton>(control.code));
    default: return engine::ControlName(control);
  }
}

std::string BindMessage(size_t action, const engine::Control& control, const engine::BindOutcome& outcome) {
  using Kind = engine::BindOutcome::Kind;
  const std::string key = KeyOrButtonName(control);
  switch (outcome.kind) {
    case Kind::Bound: return ActionName(action) + ": " + key;
    // Here outcome.other is the index of the action that already holds the key, so the message
    // names that one and not the action being assigned.
    case Kind::TakenByAction: return FillIn(T("150"), {{"key", key}, {"action", ActionName(outcome.other)}});
    case Kind::Reserved: return FillIn(T("151"), {{"key", key}});
    case Kind::NotBindable: return T("97");
    case Kind::NoSuchAction: return {};
  }
  // Reached only by a kind outside the listed values.
  return {};
}

}  // namespace keynames
