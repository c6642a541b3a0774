/*
 * Lets a player rebind the driving controls and keeps the changes between runs. Only the
 * differences from input.json are held, in one shared JSON object: a rebind edits it, lays it over
 * a fresh copy of the asset, hands Input the resulting map and then writes the object to disk.
 * Lookups read the live map instead, so they show defaults and overrides alike. Load has to run
 * before saved bindings take effect.
 */
#include "engine/input/input_bindings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

// {"Throttle+": {"keys": ["i"], "buttons": ["gamepad x"]}, ...}: only what the player changed.
Json& Current() {
  static Json j = Json::object();
  return j;
}

// Builds the key used in the saved file: steering left is "Horizontal-" and steering right
// "Horizontal+", so the two halves of one input are rebound separately. Changing this form orphans
// bindings already saved.
std::string Slot(const DrivingAction& a) { return a.input + (a.positive ? "+" : "-"); }

bool IsPadButton(const std::string& name) {
  auto c = ControlFromName(name);
  return c && c->kind == Control::Kind::GamepadButton;
}
bool IsKey(const std::string& name) {
  auto c = ControlFromName(name);
  return c && c->kind == Control::Kind::Key;
}

Json AssetDocument() {
  std::string text, error;
  if (!Assets::ReadText("input.json", text, &error)) return Json::object();
  Json doc = ParseDataJson(text);
  return doc.is_discarded() ? Json::object() : doc;
}

Json* FindInput(Json& doc, const std::string& name) {
  if (!doc.contains("inputs") || !doc["inputs"].is_array()) return nullptr;
  for (Json& e : doc["inputs"])
    if (e.is_object() && e.value("name", "") == name) return &e;
  return nullptr;
}

// input.json with the overrides laid over it.
Json Combined(const Json& overrides) {
  // Read anew on each call, so overrides land on the defaults and not on the result of an earlier
  // rebind.
  Json doc = AssetDocument();
  for (const DrivingAction& a : InputBindings::Actions()) {
    auto it = overrides.find(Slot(a));
    if (it == overrides.end() || !it->is_object()) continue;
    Json* input = FindInput(doc, a.input);
    if (!input) continue;
    Json& side = (*input)[a.positive ? "positive" : "negative"];
    if (!side.is_array()) side = Json::array();
    Json kept = Json::array();
    const bool keys = it->contains("keys") && (*it)["keys"].is_array();
    const bool buttons = it->contains("buttons") && (*it)["buttons"].is_array();
    for (const Json& c : side) {
      const std::string name = c.is_string() ? c.get<std::string>() : "";
      // Drops only the kinds being overridden; anything else, unrecognised names included, stays.
      // A side of ["c", "gamepad x"] with keys ["i"] loses c, keeps gamepad x and ends as
      // ["gamepad x", "i"].
      if ((keys && IsKey(name)) || (buttons && IsPadButton(name))) continue;
      kept.push_back(c);
    }
    // Names are checked again because the file may hold anything; an empty list leaves this side
    // with no key at all.
    if (keys)
      for (const Json& k : (*it)["keys"])
        if (k.is_string() && IsKey(k.get<std::string>())) kept.push_back(k);
    if (buttons)
      for (const Json& b : (*it)["buttons"])
        if (b.is_string() && IsPadButton(b.get<std::string>())) kept.push_back(b);
    side = kept;
  }
  return doc;
}

void Apply(const Json& overrides) {
  std::vector<std::string> warnings;
  Input::SetMap(InputMap::FromJson(Combined(overrides), warnings));
  for (const auto& w : warnings) Log::Write("input: " + w);
}

std::string FilePath() { return (fs::path(Application::persistentDataPath()) / InputBindings::kFile).string(); }

bool Store() {
  const std::string path = FilePath();
  if (Application::persistentDataPath().empty()) return false;
  // With nothing overridden there is no file to keep, so an old one is deleted and the next Load
  // starts from the defaults.
  if (Current().empty()) {
    std::error_code ec;
    fs::remove(path, ec);
    return true;
  }
  // The text goes to a neighbouring file first and takes the real name only by the rename, so a
  // write that fails here leaves the previous bindings in place. The inner block closes the stream
  // before the rename.
  const std::string part = path + ".part";
  {
    std::ofstream f(part, std::ios::trunc);
    f << Current().dump(1) << "\n";
    if (!f) return false;
  }
  return std::rename(part.c_str(), path.c_str()) == 0;
}

std::vector<Control> Controls(size_t action, bool keys) {
  std::vector<Control> out;
  const auto& actions = InputBindings::Actions();
  if (action >= actions.size()) return out;
  const InputDefinition* d = Input::map().Find(actions[action].input);
  if (!d) return out;
  for (const Control& c : actions[action].positive ? d->positive : d->negative)
    if ((keys && c.kind == Control::Kind::Key) || (!keys && c.kind == Control::Kind::GamepadButton)) out.push_back(c);
  return out;
}

std::vector<std::string> Names(size_t action, bool keys) {
  std::vector<std::string> out;
  for (const Control& c : Controls(action, keys)) out.push_back(ControlName(c));
  return out;
}

}  // namespace

const std::vector<DrivingAction>& InputBindings::Actions() {
  // Callers name an action by its index in this list, so reordering changes what their indexes
  // mean; the saved file goes by slot name and is unaffected.
  static const std::vector<DrivingAction> actions{
      {"Throttle", true, "Throttle"},      {"Brake", true, "Brake / reverse"}, {"Horizontal", false, "Steer left"},
      {"Horizontal", true, "Steer right"}, {"Handbrake", true, "Handbrake"},   {"Clutch", true, "Clutch"},
      {"ShiftUp", true, "Shift up"},       {"ShiftDown", true, "Shift down"},  {"StartEngine", true, "Start engine"},
  };
  return actions;
}

void InputBindings::Load() {
  Current() = Json::object();
  std::string text, error;
  bool missing = false;
  if (Assets::ReadFile(FilePath(), kMaxFileBytes, text, &error, &missing)) {
    Json j = ParseDataJson(text);
    if (j.is_object()) Current() = j;
    else Log::Write("input: " + FilePath() + " is not a bindings file; the default bindings are used");
  } else if (!missing) {
    Log::Write("input: " + error + "; the default bindings are used");
  }
  // Runs on every path, even with no file, since this is what gives Input its map.
  Apply(Current());
}

std::vector<std::string> InputBindings::Keys(size_t action) { return Names(action, true); }
std::vector<std::string> InputBindings::Buttons(size_t action) { return Names(action, false); }

std::vector<Control> InputBindings::KeyControls(size_t action) { return Controls(action, true); }
std::vector<Control> InputBindings::ButtonControls(size_t action) { return Controls(action, false); }

BindOutcome InputBindings::Bind(size_t action, const Control& control) {
  using Kind = BindOutcome::Kind;
  const auto& actions = Actions();
  if (action >= actions.size()) return {Kind::NoSuchAction};
  if (control.kind != Control::Kind::Key && control.kind != Control::Kind::GamepadButton) return {Kind::NotBindable};
  // Taken by another driving action, or by what pauses the game: two jobs for one key is a trap.
  for (size_t i = 0; i < actions.size(); ++i) {
    // Skipping the action itself lets its present control be bound to it again.
    if (i == action) continue;
    for (const Control& c : Controls(i, control.kind == Control::Kind::Key))
      if (c == control) return {Kind::TakenByAction, i};
  }
  for (const char* reserved : {"Pause", "Cancel"})
    if (const InputDefinition* d = Input::map().Find(reserved))
      for (const Control& c : d->positive)
        if (c == control) return {Kind::Reserved};
  const std::string name = ControlName(control);
  // Reached only after every check, so a refused control leaves the overrides as they were.
  Json& slot = Current()[Slot(actions[action])];
  if (!slot.is_object()) slot = Json::object();
  // Replaces the whole list of this kind and leaves the other alone: binding i to Throttle stores
  // {"keys": ["i"]}, and a later gamepad x adds "buttons" beside it.
  slot[control.kind == Control::Kind::Key ? "keys" : "buttons"] = Json::array({name});
  Apply(Current());
  // A failed save is only logged: the new binding is already live and the outcome is still Bound.
  if (!Store()) Log::Write("input: the bindings could not be kept in " + FilePath());
  return {Kind::Bound};
}

bool InputBindings::Bind(size_t action, const Control& control, std::string& message) {
  using Kind = BindOutcome::Kind;
  const BindOutcome outcome = Bind(action, control);
  const std::string name = ControlName(control);
  switch (outcome.kind) {
    case Kind::Bound: message = Actions()[action].label + ": " + name; return true;
    case Kind::NoSuchAction: message = "no such action"; return false;
    case Kind::NotBindable: message = "only a key or a gamepad button can be bound"; return false;
    case Kind::TakenByAction: message = name + " is already used for " + Actions()[outcome.other].label; return false;
    case Kind::Reserved: message = name + " pauses the game"; return false;
  }
  return false;
}

void InputBindings::RestoreDefaults() {
  Current() = Json::object();
  Apply(Current());
  Store();
}

Json InputBindings::Overrides() { return Current(); }

// Changes the live map only: the player's own overrides and the file stay as they are, and the
// next successful Bind applies those again.
void InputBindings::UseOverrides(const Json& overrides) { Apply(overrides.is_object() ? overrides : Json::object()); }

}  // namespace engine
