#pragma once
// Identifiers and keys of the outside services. They belong to the publisher's accounts and
// differ per build, so they are read from the build settings on first use, never written here.
#include <string>

#include "engine/core/static_fields.h"

class CoreToolsConfig {
 public:
  // The ad units of the mediation account (16 lower-case hexadecimal digits each).
  static const std::string& InterstitialAdUnitId();
  static const std::string& RewardedAdUnitId();
  // The attribution SDK's developer key and the app's numeric store identifier.
  static const std::string& AttributionDevKey();
  static const std::string& AppID_IOS();
  // The ad mediation SDK key.
  static const std::string& AdSdkKey();

  // This build is the Android one; the iOS ad units wait in the settings for that build.
  static constexpr const char* kPlatform = "android";

  VARNOK_STATICS_MEMBERS();

 private:
  struct Values {
    std::string m_interstitialAdUnitId;
    std::string m_rewardedAdUnitId;
    std::string attributionDevKey;
    std::string appIdIos;
    std::string adSdkKey;
    bool operator==(const Values&) const = default;
  };
  static const Values& Get();
  // Kept: the values are keys and identifiers, never shown.
#define VARNOK_CORE_TOOLS_CONFIG_STATICS(F, K) K(bool, s_loaded, false) K(Values, s_values)
  VARNOK_STATIC_FIELDS(VARNOK_CORE_TOOLS_CONFIG_STATICS)
};
