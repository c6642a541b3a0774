#pragma once
// The one place the game talks to the ad mediation SDK: initialises it, keeps one interstitial and
// one rewarded advertisement loaded, shows them, retries failed loads, and turns the SDK's
// callbacks into one outcome per shown advertisement for the ad pacing.
#include <functional>
#include <string>

#include "engine/core/static_fields.h"
#include "game/monetization/ad_result.h"
#include "outside/ad_mediation_sdk.h"

class AdsMediation {
 public:
  using AdResultHandler = std::function<void(AdResult)>;

  static void Init();
  static bool IsAdsInit();
  static bool HasInterstitial();
  // Asks the SDK to show an interstitial whether or not one is ready; the SDK answers a show
  // without one with a display failure, which reaches `adResult` as failed.
  static void ShowInterstitial(AdResultHandler adResult);
  static bool HasRewardedVideo();
  // False, with no SDK call, when no rewarded advertisement is ready; `adResult` still waits.
  static bool ShowRewardedVideo(AdResultHandler adResult);

  // SDK callbacks.
  static void OnSdkInitializedEvent(const outside::SdkConfiguration& configuration);
  static void OnInterstitialLoadedEvent(const std::string& adUnitId);
  static void OnInterstitialFailedEvent(const std::string& adUnitId, const outside::AdError& error);
  static void InterstitialFailedToDisplayEvent(const std::string& adUnitId, const outside::AdError& error);
  static void OnInterstitialDismissedEvent(const std::string& adUnitId);
  static void OnInterstitialDisplayedEvent(const std::string& adUnitId);
  static void OnInterstitialClickEvent(const std::string& adUnitId);
  static void OnRewardedAdLoadedEvent(const std::string& adUnitId);
  static void OnRewardedAdFailedEvent(const std::string& adUnitId, const outside::AdError& error);
  static void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const outside::AdError& error);
  static void OnRewardedAdDisplayedEvent(const std::string& adUnitId);
  static void OnRewardedAdClickedEvent(const std::string& adUnitId);
  static void OnRewardedAdDismissedEvent(const std::string& adUnitId);
  static void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const outside::AdReward& reward);

  static constexpr float kInterstitialRetrySeconds = 3;
  static constexpr float kRewardedRetrySeconds = 5;

  // m_adsResult: the handler of the advertisement being shown, cleared by its first outcome.
#define VARNOK_ADS_MEDIATION_PUBLIC(F, K) K(AdResultHandler, m_adsResult) F(bool, m_showDebug, true)
  VARNOK_STATIC_FIELDS(VARNOK_ADS_MEDIATION_PUBLIC)

  static const std::string& RewardedAdUnitId();
  VARNOK_STATICS_MEMBERS();

 private:
  static const std::string& m_interstitialAdUnitId();
  static const std::string& SdkKey();
  static void Deliver(AdResult result);
  static void Debug(const std::string& line);
  static void LoadInterstitial();
  static void LoadRewarded();
  static void Subscribe(outside::AdMediationSdk& sdk);

  // s_subscribedTo: the SDK whose callbacks the handlers are on. Handlers go on once per SDK:
  // subscribing again while an initialisation is under way would double every reload and every
  // retry after it. The key stays kept: it is never shown.
#define VARNOK_ADS_MEDIATION_PRIVATE(F, K) \
  K(bool, s_rewardedIdCopied, false)       \
  K(std::string, m_rewardedAdUnitId)       \
  K(bool, s_keyRead, false)                \
  K(std::string, m_skdKey)                 \
  K(outside::AdMediationSdk*, s_subscribedTo, nullptr)
#define VARNOK_ADS_MEDIATION_STATICS(F, K) VARNOK_ADS_MEDIATION_PUBLIC(F, K) VARNOK_ADS_MEDIATION_PRIVATE(F, K)
  VARNOK_STATIC_FIELDS(VARNOK_ADS_MEDIATION_PRIVATE)
};
