#pragma once
// Per-build settings (assets/build_settings.json): identifiers, keys and addresses of the outside
// services. They are data, never literals in code; keys are never written to the log.
#include <string>
#include <string_view>

#include "engine/core/reflection.h"

namespace engine {

class BuildSettings {
 public:
  // Text value of a top-level key, or `fallback` when absent (logged once per missing key).
  static std::string Get(std::string_view key, std::string_view fallback = "");
  static double GetNumber(std::string_view key, double fallback);
  static bool GetBool(std::string_view key, bool fallback);
  static const Json& All();
  // Tests point the settings at other values; an empty object restores the file's.
  static void Override(const Json& values);
  static void Reload();
};

}  // namespace engine
