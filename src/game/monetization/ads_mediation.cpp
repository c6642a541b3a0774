/*
 * Connects the game's ad requests to the mediation SDK: starts it, keeps interstitial and rewarded
 * advertisements loading, and turns its callbacks into an AdResult for whoever asked. A show call
 * stores the result handler and marks the game as covered; later callbacks lift the cover, deliver
 * the outcome and load the next advertisement. Both kinds share the one handler slot, which the
 * first outcome empties. Loading begins in the SDK's initialized callback, so Init has to come
 * first.
 */
#include "game/monetization/ads_mediation.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/monetization/ad_clock_hold.h"
#include "game/monetization/core_tools_config.h"
#include "game/services/runtime_helpers.h"

namespace {
outside::AdMediationSdk& Sdk() { return outside::AdMediationSdk::Instance(); }
}  // namespace

const std::string& AdsMediation::m_interstitialAdUnitId() { return CoreToolsConfig::InterstitialAdUnitId(); }

// Copied from the configuration on the first call and kept from then on. A flag marks the copy as
// done, so even an empty id is not read again; the interstitial id above is asked for each time
// instead.
const std::string& AdsMediation::RewardedAdUnitId() {
  if (!s_rewardedIdCopied) {
    s_rewardedIdCopied = true;
    m_rewardedAdUnitId = CoreToolsConfig::RewardedAdUnitId();
  }
  return m_rewardedAdUnitId;
}

const std::string& AdsMediation::SdkKey() {
  if (!s_keyRead) {
    s_keyRead = true;
    m_skdKey = CoreToolsConfig::AdSdkKey();
  }
  return m_skdKey;
}

void AdsMediation::Debug(const std::string& line) {
  if (m_showDebug) engine::Log::Write(line);
}

// Gives each stored handler at most one outcome. When a rewarded video is watched to its end, the
// reward delivers completed and empties the slot, so the skip sent at the close finds no handler
// and is dropped.
void AdsMediation::Deliver(AdResult result) {
  // Taken out first: the handler may start the next advertisement and set a new one.
  AdResultHandler handler = std::move(m_adsResult);
  // A moved-from std::function has an unspecified value, so the slot is emptied explicitly. Doing
  // it after the call would erase a handler set by the next request.
  m_adsResult = nullptr;
  if (handler) handler(result);
}

void AdsMediation::LoadInterstitial() { Sdk().LoadInterstitial(m_interstitialAdUnitId()); }
void AdsMediation::LoadRewarded() { Sdk().LoadRewarded(RewardedAdUnitId()); }

void AdsMediation::Init() {
  auto& sdk = Sdk();
  if (sdk.IsInitialized()) return;
  // Ads calls Init again on each request until the SDK is ready. Remembering which SDK object was
  // subscribed to keeps those calls from adding every callback twice, while a different object
  // still gets its own set.
  const bool subscribe = s_subscribedTo != &sdk;
  // Added before Initialize, so the event is not missed even if it is raised inside that call.
  if (subscribe) sdk.sdkInitialized.Add(&AdsMediation::OnSdkInitializedEvent);
  sdk.SetSdkKey(SdkKey());
  sdk.Initialize();
  if (subscribe) Subscribe(sdk);
}

void AdsMediation::Subscribe(outside::AdMediationSdk& sdk) {
  s_subscribedTo = &sdk;
  sdk.interstitialLoaded.Add(&AdsMediation::OnInterstitialLoadedEvent);
  sdk.interstitialLoadFailed.Add(&AdsMediation::OnInterstitialFailedEvent);
  sdk.interstitialDisplayFailed.Add(&AdsMediation::InterstitialFailedToDisplayEvent);
  sdk.interstitialHidden.Add(&AdsMediation::OnInterstitialDismissedEvent);
  sdk.interstitialDisplayed.Add(&AdsMediation::OnInterstitialDisplayedEvent);
  sdk.interstitialClicked.Add(&AdsMediation::OnInterstitialClickEvent);
  sdk.rewardedLoaded.Add(&AdsMediation::OnRewardedAdLoadedEvent);
  sdk.rewardedLoadFailed.Add(&AdsMediation::OnRewardedAdFailedEvent);
  sdk.rewardedDisplayFailed.Add(&AdsMediation::OnRewardedAdFailedToDisplayEvent);
  sdk.rewardedDisplayed.Add(&AdsMediation::OnRewardedAdDisplayedEvent);
  sdk.rewardedClicked.Add(&AdsMediation::OnRewardedAdClickedEvent);
  sdk.rewardedHidden.Add(&AdsMediation::OnRewardedAdDismissedEvent);
  sdk.rewardReceived.Add(&AdsMediation::OnRewardedAdReceivedRewardEvent);
}

bool AdsMediation::IsAdsInit() { return Sdk().IsInitialized(); }
bool AdsMediation::HasInterstitial() { return Sdk().IsInterstitialReady(m_interstitialAdUnitId()); }
bool AdsMediation::HasRewardedVideo() { return Sdk().IsRewardedReady(RewardedAdUnitId()); }

void AdsMediation::ShowInterstitial(AdResultHandler adResult) {
  m_adsResult = std::move(adResult);
  // The SDK puts a ready one on screen at once; its displayed callback comes a frame later.
  if (HasInterstitial()) AdClockHold::Covered(AdClockHold::Kind::Interstitial, true);
  Sdk().ShowInterstitial(m_interstitialAdUnitId());
}

// Returns false when nothing is ready, without marking a cover or asking the SDK to show anything.
bool AdsMediation::ShowRewardedVideo(AdResultHandler adResult) {
  m_adsResult = std::move(adResult);
  if (!HasRewardedVideo()) return false;
  // Marked before the SDK is called: if a display failure were raised inside ShowRewarded, setting
  // the cover afterwards would leave it on with nothing to lift it.
  AdClockHold::Covered(AdClockHold::Kind::Rewarded, true);
  Sdk().ShowRewarded(RewardedAdUnitId());
  return true;
}

void AdsMediation::OnSdkInitializedEvent(const outside::SdkConfiguration& configuration) {
  Debug("Ad mediation SDK initialized: " + configuration.ToString());
  // The player is not asked: consent is given on their behalf, as the game always has.
  Sdk().SetUserConsent(true);
  // These are the first loads. After them each close or failed display asks for the next
  // advertisement, and each failed load tries again after a delay.
  LoadRewarded();
  LoadInterstitial();
}

void AdsMediation::OnInterstitialLoadedEvent(const std::string& adUnitId) { Debug("Interstitial Loaded " + adUnitId); }

void AdsMediation::OnInterstitialFailedEvent(const std::string& adUnitId, const outside::AdError& error) {
  Debug("Interstitial Failed " + adUnitId + " Error: " + std::to_string(error.code));
  // Each failure schedules one more load, so the attempts go on at this interval without a limit
  // until one succeeds.
  OperationsRuntime::RunWithDelay(&AdsMediation::LoadInterstitial, kInterstitialRetrySeconds);
}

void AdsMediation::InterstitialFailedToDisplayEvent(const std::string& adUnitId, const outside::AdError& error) {
  Debug("Interstitial Failed Display " + adUnitId + " Error: " + std::to_string(error.code));
  // Refused because another one is up: that one still covers the game.
  if (error.code != outside::ad_error::kAlreadyShowing) AdClockHold::Covered(AdClockHold::Kind::Interstitial, false);
  Deliver(AdResult::failed);
  LoadInterstitial();
}

void AdsMediation::OnInterstitialDismissedEvent(const std::string& adUnitId) {
  Debug("Interstitial Dismissed " + adUnitId);
  // Lifted before Deliver: the handler may show another interstitial, and clearing the flag
  // afterwards would wipe the cover just set for it.
  AdClockHold::Covered(AdClockHold::Kind::Interstitial, false);
  Deliver(AdResult::completed);
  LoadInterstitial();
}

void AdsMediation::OnInterstitialDisplayedEvent(const std::string& adUnitId) {
  Debug("Interstitial Displayed " + adUnitId);
  // The cover is a flag, not a count, so setting it again after ShowInterstitial still takes only
  // one close to lift.
  AdClockHold::Covered(AdClockHold::Kind::Interstitial, true);
  LoadRewarded();
}

void AdsMediation::OnInterstitialClickEvent(const std::string& adUnitId) {
  Debug("Interstitial Click " + adUnitId);
  // A click settles the outcome but leaves the cover on; the hidden callback lifts it and loads
  // the next one.
  Deliver(AdResult::clicked);
}

void AdsMediation::OnRewardedAdLoadedEvent(const std::string& adUnitId) { Debug("Rewarded Loaded " + adUnitId); }

void AdsMediation::OnRewardedAdFailedEvent(const std::string& adUnitId, const outside::AdError& error) {
  Debug("Rewarded Failed " + adUnitId + " Error: " + std::to_string(error.code));
  OperationsRuntime::RunWithDelay(&AdsMediation::LoadRewarded, kRewardedRetrySeconds);
}

void AdsMediation::OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const outside::AdError& error) {
  Debug("Rewarded Failed Display " + adUnitId + " Error: " + std::to_string(error.code));
  if (error.code != outside::ad_error::kAlreadyShowing) AdClockHold::Covered(AdClockHold::Kind::Rewarded, false);
  Deliver(AdResult::failed);
  LoadRewarded();
}

void AdsMediation::OnRewardedAdDisplayedEvent(const std::string& adUnitId) {
  Debug("Rewarded Shown " + adUnitId);
  AdClockHold::Covered(AdClockHold::Kind::Rewarded, true);
}

void AdsMediation::OnRewardedAdClickedEvent(const std::string& adUnitId) {
  Debug("Rewarded Clicked " + adUnitId);
  Deliver(AdResult::clicked);
}

void AdsMediation::OnRewardedAdDismissedEvent(const std::string& adUnitId) {
  Debug("Rewarded Dismissed " + adUnitId);
  // The reward may have come before the close: the clock waits for the close, not for the reward.
  AdClockHold::Covered(AdClockHold::Kind::Rewarded, false);
  // Reaches the requester only if neither a reward nor a click came first; Ads then passes false
  // to the reward action.
  Deliver(AdResult::skip);
  LoadRewarded();
}

void AdsMediation::OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const outside::AdReward& reward) {
  Debug("Rewarded " + adUnitId + " Reward " + reward.ToString());
  // Only the outcome is handled here. Lifting the cover and loading the next video are left to the
  // dismissed callback.
  Deliver(AdResult::completed);
}

VARNOK_STATICS_FROM_LIST(AdsMediation, VARNOK_ADS_MEDIATION_STATICS)
