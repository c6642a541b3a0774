// Automation commands that feed input: they queue the same events a window would, so a bot's
// key press is read by the game exactly like a player's.
#include <string>

#include "engine/core/automation.h"
#include "engine/input/input.h"

namespace engine {
namespace {

Json Error(std::string message) { return Json{{"error", std::move(message)}}; }

// "down", "up" or "tap" (down now, up a frame later); `fallback` when the request names none.
bool ReadState(const Json& req, const char* fallback, std::string& state, Json& error) {
  // The fallback covers a request without "state"; a word outside the three is refused, not
  // replaced by the fallback. On refusal state already holds the bad word, so callers return the
  // error without reading it.
  state = req.value("state", std::string(fallback));
  if (state == "down" || state == "up" || state == "tap") return true;
  error = Error("state must be \"down\", \"up\" or \"tap\", got \"" + state + "\"");
  return false;
}

// Gives false both for a missing key and for a value that is not a number, and leaves out
// untouched then, so the caller's starting value survives.
bool ReadFloat(const Json& req, const char* key, float& out) {
  if (!req.contains(key) || !req[key].is_number()) return false;
  out = req[key].get<float>();
  return true;
}

Json AxisCommand(World&, const Json& req) {
  const std::string name = req.value("name", "");
  if (name.empty()) return Error("axis needs a \"name\"");
  // An empty optional stands for letting go: "value" null or no "value" at all removes the hold,
  // while 0 holds the axis at zero.
  std::optional<float> value;
  if (req.contains("value") && !req["value"].is_null()) {
    float v = 0;
    if (!ReadFloat(req, "value", v)) return Error("axis \"value\" must be a number or null");
    value = v;
  }
  if (!Input::QueueNamedAxis(name, value)) return Error("no input named \"" + name + "\"");
  // The reply shows the value limited to -1..1, so a request for 3 answers 1; after letting go it
  // answers null.
  return Json{{"name", name}, {"value", value ? Json(math::Clamp(*value, -1.0f, 1.0f)) : Json(nullptr)}};
}

Json ButtonCommand(World&, const Json& req) {
  const std::string name = req.value("name", "");
  if (name.empty()) return Error("button needs a \"name\"");
  std::string state;
  Json err;
  if (!ReadState(req, "tap", state, err)) return err;
  // Checked before queueing, so an unknown name leaves nothing queued and the results of
  // QueueNamedButton below can be ignored.
  if (!Input::HasInput(name)) return Error("no input named \"" + name + "\"");
  if (state == "up") {
    Input::QueueNamedButton(name, false);
  } else {
    Input::QueueNamedButton(name, true);
    // The release is queued one frame later than the press, so the game sees the button held for a
    // frame. The lambda refers to the local name, so it relies on NextFrame running it before this
    // function returns.
    if (state == "tap") Input::NextFrame([&] { Input::QueueNamedButton(name, false); });
  }
  return Json{{"name", name}, {"state", state}};
}

Json KeyCommand(World&, const Json& req) {
  const std::string name = req.value("key", "");
  auto key = KeyFromName(name);
  if (!key) return Error("unknown key \"" + name + "\"");
  std::string state;
  Json err;
  if (!ReadState(req, "tap", state, err)) return err;
  if (state == "up") {
    Input::QueueKey(*key, false);
  } else {
    Input::QueueKey(*key, true);
    if (state == "tap") Input::NextFrame([&] { Input::QueueKey(*key, false); });
  }
  return Json{{"key", std::string(KeyName(*key))}, {"state", state}};
}

Json AccelCommand(World&, const Json& req) {
  // A true "clear" wins over x, y and z in the same request and hands acceleration back to the
  // tilt inputs.
  if (req.value("clear", false)) {
    Input::QueueAcceleration(std::nullopt);
    return Json{{"sensor", false}};
  }
  Vec3 v;
  // All three are needed: the first one missing ends the check, and the partly filled vector is
  // never queued.
  if (!ReadFloat(req, "x", v.x) || !ReadFloat(req, "y", v.y) || !ReadFloat(req, "z", v.z))
    return Error("accel needs numbers \"x\", \"y\" and \"z\" (units of gravity), or \"clear\": true");
  Input::QueueAcceleration(v);
  return Json{{"sensor", true}};
}

Json PointerCommand(World&, const Json& req) {
  if (!req.contains("id") || !req["id"].is_number_integer())
    return Error("pointer needs an integer \"id\" (-1 is the mouse)");
  const int id = req["id"].get<int>();
  const std::string phase = req.value("phase", "");
  PointerEvent::Kind kind;
  if (phase == "down") kind = PointerEvent::Kind::Down;
  else if (phase == "drag" || phase == "move") kind = PointerEvent::Kind::Move;
  else if (phase == "up") kind = PointerEvent::Kind::Up;
  else return Error("pointer \"phase\" must be \"down\", \"drag\" or \"up\"");
  Vec2 pos;
  const bool hasPos = ReadFloat(req, "x", pos.x) && ReadFloat(req, "y", pos.y);
  if (!hasPos) {
    if (kind != PointerEvent::Kind::Up) return Error("pointer " + phase + " needs \"x\" and \"y\" in screen pixels");
    // A finger lifts where it last was.
    pos = id < 0 ? Input::mousePosition() : pos;
    for (int i = 0; i < Input::touchCount(); ++i)
      if (Input::GetTouch(i).fingerId == id) pos = Input::GetTouch(i).position;
  }
  Input::QueuePointer(id, kind, pos);
  // Any id below zero is reported as -1, in line with the position lookup above, which treats them
  // all as the mouse.
  return Json{{"id", id < 0 ? -1 : id}, {"phase", phase}, {"x", pos.x}, {"y", pos.y}};
}

// Typing as the keyboard's text input would: each character reaches the field with the keyboard in
// the next frame. Backspace, Return and Escape are keys ("key" command), as a player presses them.
Json TypeCommand(World&, const Json& req) {
  if (!req.contains("text") || !req["text"].is_string()) return Error("type needs a \"text\" string");
  const std::string text = req["text"].get<std::string>();
  if (text.empty()) return Error("type needs some \"text\"");
  // Queued whether or not a field has the keyboard; "typing" in the reply tells the caller if one
  // had it at this moment.
  Input::QueueText(text);
  return Json{{"text", text}, {"typing", Input::textInputActive()}};
}

// The commands are registered while this constant is initialised at program start-up, so no other
// code has to call in. Nothing here reads the constant, hence maybe_unused.
[[maybe_unused]] const bool kRegistered = [] {
  AutomationCommands::Register(
      "type", "type {text}: UTF-8 text typed into the text field that has the keyboard (keys: \"key\")", TypeCommand);
  AutomationCommands::Register(
      "axis", "axis {name, value|null}: hold a named axis at a value (-1..1) until changed; null lets go", AxisCommand);
  AutomationCommands::Register(
      "button", "button {name, state: down|up|tap}: a named button (tap: down, up a frame later)", ButtonCommand);
  AutomationCommands::Register("key", "key {key, state: down|up|tap}: a keyboard key by name (\"c\", \"left shift\")",
                               KeyCommand);
  AutomationCommands::Register(
      "accel", "accel {x, y, z} | {clear: true}: a device acceleration reading in units of gravity", AccelCommand);
  AutomationCommands::Register(
      "pointer", "pointer {id, phase: down|drag|up, x, y}: a finger (id 0..) or the mouse (-1) in screen pixels",
      PointerCommand);
  return true;
}();

}  // namespace
}  // namespace engine
