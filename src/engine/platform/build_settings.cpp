#include "engine/platform/build_settings.h"

#include <set>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

struct State {
  bool loaded = false;
  Json file = Json::object();
  Json overrides = Json::object();
  std::set<std::string, std::less<>> reportedMissing;
  std::set<std::string, std::less<>> reportedWrongKind;
};

State& S() {
  static State s;
  return s;
}

void EnsureLoaded() {
  State& s = S();
  if (s.loaded) return;
  s.loaded = true;
  std::string text, error;
  if (!Assets::ReadText("build_settings.json", text, &error)) {
    Log::Write("build settings: " + error + "; outside services run unconfigured");
    return;
  }
  Json parsed = ParseDataJson(text);
  if (!parsed.is_object()) {
    Log::Write("build settings: build_settings.json is not a JSON object; outside services run unconfigured");
    return;
  }
  s.file = std::move(parsed);
}

const Json* Lookup(std::string_view key) {
  EnsureLoaded();
  State& s = S();
  const std::string k(key);
  if (auto it = s.overrides.find(k); it != s.overrides.end()) return &*it;
  if (auto it = s.file.find(k); it != s.file.end()) return &*it;
  if (s.reportedMissing.insert(k).second) Log::Write("build settings: no value for \"" + k + "\"");
  return nullptr;
}

// A value of another kind than its reader takes is a slip in the file; said once a key.
template <class T> T WrongKind(std::string_view key, const Json& v, const char* kind, T fallback) {
  if (S().reportedWrongKind.emplace(key).second)
    Log::Write("build settings: build_settings.json \"" + std::string(key) + "\" must be " + kind + ", got " +
               v.dump() + "; using the default");
  return fallback;
}

}  // namespace

std::string BuildSettings::Get(std::string_view key, std::string_view fallback) {
  const Json* v = Lookup(key);
  if (!v) return std::string(fallback);
  if (v->is_string()) return v->get<std::string>();
  // A table of settings (the simulations) is handed over as its JSON text for its owner to read.
  if (v->is_object() || v->is_array()) return v->dump();
  // A number or a flag where text belongs: its text would be taken for an address or a key.
  return WrongKind(key, *v, "text", std::string(fallback));
}

double BuildSettings::GetNumber(std::string_view key, double fallback) {
  const Json* v = Lookup(key);
  if (!v) return fallback;
  return v->is_number() ? v->get<double>() : WrongKind(key, *v, "a number", fallback);
}

bool BuildSettings::GetBool(std::string_view key, bool fallback) {
  const Json* v = Lookup(key);
  if (!v) return fallback;
  return v->is_boolean() ? v->get<bool>() : WrongKind(key, *v, "true or false", fallback);
}

// Gives the file's values alone, without the overrides.
const Json& BuildSettings::All() {
  EnsureLoaded();
  return S().file;
}

// Replaces the earlier overrides whole; nothing is merged.
void BuildSettings::Override(const Json& values) { S().overrides = values.is_object() ? values : Json::object(); }

void BuildSettings::Reload() {
  S().loaded = false;
  S().file = Json::object();
  S().reportedMissing.clear();
  S().reportedWrongKind.clear();
}

}  // namespace engine
