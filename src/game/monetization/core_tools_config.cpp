/*
 * Reads five service identifiers from the build settings when an accessor is first called, and
 * answers from that stored set afterwards.
 */
#include "game/monetization/core_tools_config.h"

#include "engine/core/object.h"
#include "engine/platform/build_settings.h"

const CoreToolsConfig::Values& CoreToolsConfig::Get() {
  if (!s_loaded) {
    // Raised whatever the reads return, so a setting that is missing now is not looked up again
    // later.
    s_loaded = true;
    using engine::BuildSettings;
    // Only the ad units differ by platform: the first key becomes "ad_unit_interstitial_android",
    // while the other three keys carry no suffix.
    const std::string suffix = std::string("_") + kPlatform;
    s_values.m_interstitialAdUnitId = BuildSettings::Get("ad_unit_interstitial" + suffix);
    s_values.m_rewardedAdUnitId = BuildSettings::Get("ad_unit_rewarded" + suffix);
    s_values.attributionDevKey = BuildSettings::Get("attribution_key");
    s_values.appIdIos = BuildSettings::Get("store_app_id");
    s_values.adSdkKey = BuildSettings::Get("ad_sdk_key");
  }
  return s_values;
}

const std::string& CoreToolsConfig::InterstitialAdUnitId() { return Get().m_interstitialAdUnitId; }
const std::string& CoreToolsConfig::RewardedAdUnitId() { return Get().m_rewardedAdUnitId; }
const std::string& CoreToolsConfig::AttributionDevKey() { return Get().attributionDevKey; }
const std::string& CoreToolsConfig::AppID_IOS() { return Get().appIdIos; }
const std::string& CoreToolsConfig::AdSdkKey() { return Get().adSdkKey; }

VARNOK_STATICS_FROM_LIST(CoreToolsConfig, VARNOK_CORE_TOOLS_CONFIG_STATICS)
