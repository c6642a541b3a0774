#pragma once
// The engine's quality settings: the preset list from assets/quality.json and the live values the
// renderer reads every frame (shadows, shadow distance and map size, texture limit, ...).
#include <string>
#include <vector>

#include "engine/core/reflection.h"

namespace engine {

enum class ShadowQuality { Disable = 0, HardOnly = 1, All = 2 };  // All: hard and soft shadows
enum class ShadowResolution { Low = 0, Medium = 1, High = 2, VeryHigh = 3 };

struct QualityPreset {
  std::string name;
  ShadowQuality shadows = ShadowQuality::All;
  ShadowResolution shadowResolution = ShadowResolution::Medium;
  float shadowDistance = 40;
  int masterTextureLimit = 0;
};

class QualitySettings {
 public:
  static inline ShadowQuality shadows = ShadowQuality::All;
  static inline ShadowResolution shadowResolution = ShadowResolution::Medium;
  static inline float shadowDistance = 40;  // metres from the camera; 0 draws no shadows
  // Highest-resolution mip levels dropped from every mipmapped texture: 0 full, 1 half, 2 quarter.
  static inline int masterTextureLimit = 0;

  static int GetQualityLevel();
  // Applies a preset's values. Setting the level already in force changes nothing, so a caller
  // that sets it every frame does not undo single values set since (such as the shadow distance).
  // An index outside the list is clamped to it.
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
  static const std::vector<QualityPreset>& presets();
  static std::vector<std::string> names();

  // Shadow-map edge in texels for a resolution setting.
  static int ShadowMapSize(ShadowResolution r);

  // {"default": 2, "presets": [{"name": "Fastest", "shadows": "Disable", ...}, ...]}.
  // On a bad document the built-in presets stay and the error names the entry.
  static bool LoadPresets(const Json& document, std::string& error);
  // Reads assets/quality.json (through the asset root) once and applies its default preset; a
  // missing or bad file leaves the built-in presets with a log line.
  static void EnsureLoaded();

  static void ResetStatics();

 private:
  static inline int level_ = -1;
  static inline bool loaded_ = false;
};

}  // namespace engine
