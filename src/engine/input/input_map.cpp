/*
 * Turns the JSON description of the named inputs into an InputMap. Load reads and parses the text
 * and hands the document to FromJson, which fills an InputDefinition per entry with the Read
 * helpers and then adds it to the map or merges it into an earlier one of the same name. Problems
 * are gathered as texts that say where they occurred, and Load logs them. Settings that are
 * missing or of the wrong type leave the defaults standing.
 */
#include "engine/input/input_map.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

// A missing key counts as success and leaves `out` alone, so the caller's default stays; a value
// of the wrong type leaves it alone too, but with a warning and false.
bool ReadNumber(const Json& entry, const char* key, float& out, const std::string& where, std::vector<std::string>& w) {
  if (!entry.contains(key)) return true;
  const Json& v = entry[key];
  if (!v.is_number()) {
    w.push_back(where + ": \"" + key + "\" must be a number, got " + v.dump());
    return false;
  }
  out = v.get<float>();
  return true;
}

// Appends name by name, so a bad name costs only itself and the good ones around it still bind.
void ReadControls(const Json& entry, const char* key, std::vector<Control>& out, const std::string& where,
                  std::vector<std::string>& w) {
  if (!entry.contains(key)) return;
  const Json& list = entry[key];
  if (!list.is_array()) {
    w.push_back(where + ": \"" + key + "\" must be a list of control names");
    return;
  }
  for (const Json& item : list) {
    if (!item.is_string()) {
      w.push_back(where + ": \"" + key + "\" holds " + item.dump() + ", not a control name");
      continue;
    }
    auto c = ControlFromName(item.get<std::string>());
    if (!c) {
      w.push_back(where + ": unknown control \"" + item.get<std::string>() + "\"");
      continue;
    }
    if (c->analog()) {
      w.push_back(where + ": \"" + item.get<std::string>() + "\" is analog; list it under \"analog\"");
      continue;
    }
    out.push_back(*c);
  }
}

// An item is a bare control name or an object with tuning. A wrong "scale", "dead" or "invert"
// only warns and the binding stays; a missing, unknown or digital control drops it.
void ReadAnalog(const Json& entry, InputDefinition& def, const std::string& where, std::vector<std::string>& w) {
  if (!entry.contains("analog")) return;
  const Json& list = entry["analog"];
  if (!list.is_array()) {
    w.push_back(where + ": \"analog\" must be a list");
    return;
  }
  for (const Json& item : list) {
    AnalogBinding b;
    std::string name;
    if (item.is_string()) {
      name = item.get<std::string>();
    } else if (item.is_object() && item.contains("control") && item["control"].is_string()) {
      name = item["control"].get<std::string>();
      ReadNumber(item, "scale", b.scale, where + " " + name, w);
      ReadNumber(item, "dead", b.deadZone, where + " " + name, w);
      // Has to come after "scale", because it flips the sign already there: scale 2 inverted gives
      // -2, and scale -1 inverted gives 1.
      if (item.contains("invert")) {
        if (!item["invert"].is_boolean()) w.push_back(where + " " + name + ": \"invert\" must be true or false");
        else if (item["invert"].get<bool>()) b.scale = -b.scale;
      }
    } else {
      w.push_back(where + ": analog binding " + item.dump() + " needs a \"control\" name");
      continue;
    }
    auto c = ControlFromName(name);
    if (!c || !c->analog()) {
      w.push_back(where + ": \"" + name + "\" is not an analog control");
      continue;
    }
    b.control = *c;
    def.analog.push_back(b);
  }
}

}  // namespace

InputMap InputMap::FromJson(const Json& doc, std::vector<std::string>& warnings) {
  InputMap map;
  if (!doc.is_object() || !doc.contains("inputs") || !doc["inputs"].is_array()) {
    warnings.push_back("expected {\"inputs\": [...]}");
    return map;
  }
  const Json& list = doc["inputs"];
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& e = list[i];
    // The position alone, for an entry without a usable name; the name is added once known, so
    // later warnings begin like inputs[2] "Throttle".
    std::string where = "inputs[" + std::to_string(i) + "]";
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty()) {
      warnings.push_back(where + ": an input needs a \"name\"");
      continue;
    }
    InputDefinition def;
    def.name = e["name"].get<std::string>();
    where += " \"" + def.name + "\"";
    ReadControls(e, "positive", def.positive, where, warnings);
    ReadControls(e, "negative", def.negative, where, warnings);
    ReadAnalog(e, def, where, warnings);
    ReadNumber(e, "gravity", def.gravity, where, warnings);
    ReadNumber(e, "sensitivity", def.sensitivity, where, warnings);
    ReadNumber(e, "dead", def.deadZone, where, warnings);
    ReadNumber(e, "pressPoint", def.pressPoint, where, warnings);
    if (e.contains("snap")) {
      if (e["snap"].is_boolean()) def.snap = e["snap"].get<bool>();
      else warnings.push_back(where + ": \"snap\" must be true or false");
    }
    // Runs on the default as well as on a value read: 1.5 becomes 0.99 and -0.2 becomes 0. A
    // binding's own dead zone is not clamped, since below 0 it stands for the input's.
    def.deadZone = std::clamp(def.deadZone, 0.0f, 0.99f);
    // Two entries of one name feed the same input, the way a keyboard entry and a gamepad entry
    // are often written apart; the first entry's tuning wins.
    if (InputDefinition* existing = const_cast<InputDefinition*>(map.Find(def.name))) {
      // `existing` points into map.inputs_, which does not grow before the `continue`, so it stays
      // valid. The merged entry gets no position of its own; the recorder stores named inputs by
      // position.
      existing->positive.insert(existing->positive.end(), def.positive.begin(), def.positive.end());
      existing->negative.insert(existing->negative.end(), def.negative.begin(), def.negative.end());
      existing->analog.insert(existing->analog.end(), def.analog.begin(), def.analog.end());
      continue;
    }
    map.inputs_.push_back(std::move(def));
  }
  return map;
}

// An unreadable file or broken JSON ends in an empty map rather than an error, so the caller
// carries on without named inputs.
InputMap InputMap::Load(const std::string& relative) {
  std::string text, error;
  if (!Assets::ReadText(relative, text, &error)) {
    Log::Write("input: cannot read " + relative + " (" + error + "); no named inputs are mapped");
    return {};
  }
  Json doc = ParseDataJson(text);
  if (doc.is_discarded()) {
    Log::Write("input: " + relative + " is not valid JSON; no named inputs are mapped");
    return {};
  }
  std::vector<std::string> warnings;
  InputMap map = FromJson(doc, warnings);
  for (const auto& w : warnings) Log::Write("input: " + relative + ": " + w);
  return map;
}

// Compares whole names one by one and gives null when none matches. The pointer leads into the
// map's own vector, so it holds only while that map lives unchanged.
const InputDefinition* InputMap::Find(std::string_view name) const {
  for (const auto& d : inputs_)
    if (d.name == name) return &d;
  return nullptr;
}

}  // namespace engine
