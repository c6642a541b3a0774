/*
 * Answers typed look-ups from two JSON objects held in one static state: the overrides, asked
 * first, and the contents of build_settings.json, read when first needed. A missing or malformed
 * file leaves its object empty, so callers get their fallbacks.
 */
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
};

State& S() {
  static State s;
  return s;
}

void EnsureLoaded() {
  State& s = S();
  if (s.loaded) return;
  // Set before the read, so a file that fails is reported once and not tried again until Reload().
  s.loaded = true;
  std::string text, error;
  if (!Assets::ReadText("build_settings.json", text, &error)) {
    Log::Write("build settings: " + error + "; outside services run unconfigured");
    return;
  }
  Json parsed = Json::parse(text, nullptr, false);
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

}  // namespace

std::string BuildSettings::Get(std::string_view key, std::string_view fallback) {
  const Json* v = Lookup(key);
  if (!v) return std::string(fallback);
  if (v->is_string()) return v->get<std::string>();
  // Other types come back as JSON text: the number 5 gives "5", and a null gives "null" rather
  // than the fallback.
  return v->dump();
}

double BuildSettings::GetNumber(std::string_view key, double fallback) {
  const Json* v = Lookup(key);
  return v && v->is_number() ? v->get<double>() : fallback;
}

bool BuildSettings::GetBool(std::string_view key, bool fallback) {
  const Json* v = Lookup(key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// Gives the file's values alone, without the overrides.
const Json& BuildSettings::All() {
  EnsureLoaded();
  return S().file;
}

// Replaces the earlier overrides whole; nothing is merged.
void BuildSettings::Override(const Json& values) { S().overrides = values.is_object() ? values : Json::object(); }

// Overrides survive this; only the file's values and the missing-key reports start afresh.
void BuildSettings::Reload() {
  S().loaded = false;
  S().file = Json::object();
  S().reportedMissing.clear();
}

}  // namespace engine
