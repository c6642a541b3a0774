/*
 * Holds the list of quality presets and copies the chosen one into the live static values. Access
 * through the level and preset functions first calls EnsureLoaded, which reads quality.json once
 * and applies its default level. LoadPresets checks a whole document before replacing the list, so
 * on failure the presets in force remain. Reading a live field directly triggers no load, so
 * EnsureLoaded has to run before those fields reflect the file.
 */
#include "engine/render/quality_settings.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

namespace {

// Used when assets/quality.json cannot be read, so a broken file still leaves a working game.
std::vector<QualityPreset> BuiltIn() {
  return {
      {"Fastest", ShadowQuality::Disable, ShadowResolution::Low, 15, 0},
      {"Fast", ShadowQuality::All, ShadowResolution::Low, 20, 0},
      {"Simple", ShadowQuality::HardOnly, ShadowResolution::Medium, 40, 0},
      {"Good", ShadowQuality::All, ShadowResolution::Medium, 70, 0},
  };
}

std::vector<QualityPreset>& Presets() {
  static std::vector<QualityPreset> presets = BuiltIn();
  return presets;
}
int& DefaultLevel() {
  // Index into the built-in list, where 3 is "Good"; LoadPresets replaces it together with the
  // list.
  static int level = 3;
  return level;
}

// Accepts either the enum's integer value or its exact, case-sensitive name: for shadows, 1 and
// "HardOnly" mean the same. A fraction such as 1.0 is neither and fails, as does an integer with
// no matching entry. On failure out is untouched.
template <class E> bool ReadEnum(const Json& v, const std::vector<std::pair<const char*, E>>& names, E& out) {
  if (v.is_number_integer()) {
    const int i = v.get<int>();
    for (const auto& [n, e] : names)
      if (static_cast<int>(e) == i) {
        out = e;
        return true;
      }
    return false;
  }
  if (!v.is_string()) return false;
  for (const auto& [n, e] : names)
    if (v.get<std::string>() == n) {
      out = e;
      return true;
    }
  return false;
}

const std::vector<std::pair<const char*, ShadowQuality>> kShadowNames = {
    {"Disable", ShadowQuality::Disable}, {"HardOnly", ShadowQuality::HardOnly}, {"All", ShadowQuality::All}};
const std::vector<std::pair<const char*, ShadowResolution>> kResolutionNames = {
    {"Low", ShadowResolution::Low},
    {"Medium", ShadowResolution::Medium},
    {"High", ShadowResolution::High},
    {"VeryHigh", ShadowResolution::VeryHigh}};

}  // namespace

int QualitySettings::GetQualityLevel() {
  EnsureLoaded();
  return level_;
}

void QualitySettings::SetQualityLevel(int index, bool /*applyExpensiveChanges*/) {
  EnsureLoaded();
  const auto& list = presets();
  // The list is never empty, as LoadPresets refuses an empty one, so the upper bound is at least
  // 0. With four presets, 9 becomes 3 and -2 becomes 0.
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  // While level_ is -1 no clamped index can match, so the first call after a load or reset copies
  // the values even for level 0.
  if (index == level_) return;
  level_ = index;
  const QualityPreset& p = list[index];
  shadows = p.shadows;
  shadowResolution = p.shadowResolution;
  shadowDistance = p.shadowDistance;
  masterTextureLimit = p.masterTextureLimit;
}

const std::vector<QualityPreset>& QualitySettings::presets() {
  EnsureLoaded();
  return Presets();
}

std::vector<std::string> QualitySettings::names() {
  std::vector<std::string> out;
  for (const auto& p : presets()) out.push_back(p.name);
  return out;
}

int QualitySettings::ShadowMapSize(ShadowResolution r) {
  switch (r) {
    case ShadowResolution::Low: return 512;
    case ShadowResolution::Medium: return 1024;
    case ShadowResolution::High: return 2048;
    case ShadowResolution::VeryHigh: return 4096;
  }
  return 1024;
}

bool QualitySettings::LoadPresets(const Json& doc, std::string& error) {
  if (!doc.is_object() || !doc.contains("presets") || !doc["presets"].is_array() || doc["presets"].empty()) {
    error = "expected {\"presets\": [ ... ]} with at least one preset";
    return false;
  }
  std::vector<QualityPreset> list;
  for (size_t i = 0; i < doc["presets"].size(); ++i) {
    const Json& e = doc["presets"][i];
    const std::string where = "presets[" + std::to_string(i) + "]";
    if (!e.is_object()) {
      error = where + ": expected an object";
      return false;
    }
    // Settings the entry leaves out keep the QualityPreset defaults, such as a shadow distance of
    // 40; they are not taken from the previous entry or a built-in preset.
    QualityPreset p;
    p.name = e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : "Level " + std::to_string(i);
    for (auto it = e.begin(); it != e.end(); ++it) {
      const std::string& k = it.key();
      const Json& v = it.value();
      // In the two numeric branches the value is stored only after its range check passes. The
      // comma expression then yields true, because the assignment alone would count as false for
      // 0, which is a valid distance and texture limit.
      bool ok = true;
      if (k == "name") ok = v.is_string();
      else if (k == "shadows") ok = ReadEnum(v, kShadowNames, p.shadows);
      else if (k == "shadowResolution") ok = ReadEnum(v, kResolutionNames, p.shadowResolution);
      else if (k == "shadowDistance")
        ok = v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 1e5 &&
             ((p.shadowDistance = v.get<float>()), true);
      else if (k == "masterTextureLimit")
        ok = v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 16 &&
             ((p.masterTextureLimit = v.get<int>()), true);
      else {
        error = where + ": unknown setting \"" + k + "\"";
        return false;
      }
      if (!ok) {
        error = where + "." + k + ": bad value " + v.dump();
        return false;
      }
    }
    list.push_back(p);
  }
  int def = 0;
  if (doc.contains("default")) {
    // Compared as a 64-bit number before being narrowed to int, so a huge index is rejected
    // instead of wrapping into range.
    if (!doc["default"].is_number_integer() || doc["default"].get<int64_t>() < 0 ||
        doc["default"].get<int64_t>() >= static_cast<int64_t>(list.size())) {
      error = "default: not the index of a preset";
      return false;
    }
    def = doc["default"].get<int>();
  }
  // Nothing was changed up to here. References from an earlier presets() call still name the same
  // vector, but references to its elements no longer hold.
  Presets() = std::move(list);
  DefaultLevel() = def;
  // Forgets the applied level, so that choosing the same index again copies the new preset's
  // values.
  level_ = -1;
  loaded_ = true;  // presets given by hand are not replaced by the file later
  return true;
}

void QualitySettings::EnsureLoaded() {
  if (loaded_) return;
  // Must come before the work below: SetQualityLevel calls EnsureLoaded again and would otherwise
  // recurse without end.
  loaded_ = true;
  std::string text, error;
  if (!Assets::ReadText("quality.json", text, &error)) {
    Log::Write("quality.json cannot be read (" + error + "); using the built-in quality presets");
  } else {
    Json doc = ParseDataJson(text);
    if (doc.is_discarded()) Log::Write("quality.json is not valid JSON; using the built-in quality presets");
    else if (!LoadPresets(doc, error)) Log::Write("quality.json: " + error + "; using the built-in quality presets");
  }
  // Runs on failure too. The built-in default then applies, raising the shadow distance from its
  // initial 40 to 70. Live values set before this first load are overwritten.
  SetQualityLevel(DefaultLevel());
}

void QualitySettings::ResetStatics() {
  Presets() = BuiltIn();
  DefaultLevel() = 3;
  level_ = -1;
  // The next call to EnsureLoaded reads the file again and applies its default level over the
  // values set below.
  loaded_ = false;
  shadows = ShadowQuality::All;
  shadowResolution = ShadowResolution::Medium;
  shadowDistance = 40;
  masterTextureLimit = 0;
}

VARNOK_STATICS(QualitySettings) {
  s.Field("shadowDistance", &QualitySettings::shadowDistance);
  s.Field("masterTextureLimit", &QualitySettings::masterTextureLimit);
  s.Field("shadows", &QualitySettings::shadows);
  s.Field("shadowResolution", &QualitySettings::shadowResolution);
  s.Reset(&QualitySettings::ResetStatics);
}

}  // namespace engine
