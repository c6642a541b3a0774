#include "game/monetization/ads.h"

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/input/input_record.h"
#include "game/monetization/ads_mediation.h"
#include "game/monetization/analytics_events.h"
#include "game/services/statistics.h"
#include "game/session/save_data.h"

namespace {
constexpr const char* kInterstitial = "interstitial";
constexpr const char* kRewarded = "rewarded";

// A display failure is reported as a failed start; every other outcome as how it was watched.
void ReportOutcome(const char* adType, AdResult result, int count) {
  if (result == AdResult::failed) {
    AnalyticsEvents::VideoAdsStarted(adType, Ads::m_placement, "failed", count);
    return;
  }
  // AdsMediation reports skip for rewarded advertisements alone, since a closed interstitial
  // arrives as completed.
  const char* watched = result == AdResult::completed ? "watched"
                        : result == AdResult::clicked ? "clicked"
                                                      : "canceled";
  AnalyticsEvents::VideoAdsWatch(adType, Ads::m_placement, watched, count);
}
}  // namespace

int AdsStartEvent::Add(Handler handler) {
  // Ids count up from 1 and go on counting after Clear, so an old id cannot remove a newer
  // handler.
  handlers_.emplace_back(++lastId_, std::move(handler));
  return lastId_;
}

void AdsStartEvent::Remove(int id) {
  std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

// Works on the list as it stood at the call: a handler removed meanwhile still runs this time, and
// one added meanwhile waits for the next event. Empty handlers are skipped, since calling an empty
// std::function throws.
void AdsStartEvent::Raise(bool started) const {
  const auto copy = handlers_;  // a subscriber may unsubscribe itself
  for (const auto& h : copy)
    if (h.second) h.second(started);
}

int Ads::InterstatialCountStarted() { return SaveDataCore::GetInt(SaveKeys::kAdsInterstitialCount, 0); }
void Ads::SetInterstatialCountStarted(int value) { SaveDataCore::SetInt(SaveKeys::kAdsInterstitialCount, value); }
int Ads::RewardedCountStarted() { return SaveDataCore::GetInt(SaveKeys::kAdsRewardedStarted, 0); }
void Ads::SetRewardedCountStarted(int value) { SaveDataCore::SetInt(SaveKeys::kAdsRewardedStarted, value); }
int Ads::RewardedCountCompleted() { return SaveDataCore::GetInt(SaveKeys::kAdsRewardedCompleted, 0); }
void Ads::SetRewardedCountCompleted(int value) { SaveDataCore::SetInt(SaveKeys::kAdsRewardedCompleted, value); }

namespace {
// Someone watching a replay is not playing: no advertisement is loaded or shown, nothing counted.
bool Replaying() { return engine::Application::isReplayWatch || engine::InputPlayback::active(); }
}  // namespace

void Ads::InitAds() {
  if (Replaying()) return;
  // Set on each call, not just the first. ShowInterstatialAds comes here while the SDK is not
  // ready, so such a request puts 90 seconds on the timer and then stops at its own cooldown
  // check.
  Interaction::SetTimer(m_timerName, m_timerOnStart);
  if (adsType == AdsType::Mediation) AdsMediation::Init();
}

bool Ads::IsAdsInit() { return adsType == AdsType::Mediation && AdsMediation::IsAdsInit(); }

bool Ads::HasRewardedVideo() { return adsType == AdsType::Mediation && AdsMediation::HasRewardedVideo(); }

void Ads::ShowInterstatialAds(std::string_view placementView) {
  if (Replaying()) return;
  // Copied because the callback below keeps the name until the outcome arrives, when the caller's
  // text may be gone.
  const std::string placement(placementView);
  if (!IsAdsInit()) InitAds();
  if (Interaction::GetTimer(m_timerName) > 0) return;
  // Set after the cooldown check, so a refused request leaves the placement of an advertisement
  // still showing in place for its report.
  m_placement = placement;
  if (adsType != AdsType::Mediation) return;

  // Asked before the show, which may use up the loaded advertisement. The show is requested even
  // when none is ready; the display failure then comes back through OnInterstitialResult, so
  // subscribers can get false with no true before it.
  const bool ready = AdsMediation::HasInterstitial();
  AdsMediation::ShowInterstitial([placement](AdResult result) { OnInterstitialResult(placement, result); });
  AnalyticsEvents::VideoAdsAvailable(kInterstitial, placement, ready ? "success" : "not_available");
  if (!ready) return;

  IsStartAdsEvent.Raise(true);
  SetInterstatialCountStarted(InterstatialCountStarted() + 1);
  Interaction::SetTimer(m_timerName, m_timerAfterAds);
  AnalyticsEvents::VideoAdsStarted(kInterstitial, placement, "start", InterstatialCountStarted());
}

void Ads::OnInterstitialResult(const std::string& placement, AdResult result) {
  // The next interstitial waits a full cooldown from the end of this one.
  Interaction::SetTimer(m_timerName, m_timerAfterAds);
  // The start was counted at the show, so the count is reported unchanged.
  ReportOutcome(kInterstitial, result, InterstatialCountStarted());
  engine::Log::Write("ad interstitial " + placement + " " + ToString(result));
  IsStartAdsEvent.Raise(false);
}

void Ads::ShowRewardedAds(std::string_view placementView, std::function<void(bool)> rewardAction) {
  // In a replay the run takes what it was given when it was played (a continue comes back with
  // it), without an advertisement or a count.
  if (Replaying()) {
    if (rewardAction) rewardAction(true);
    return;
  }
  const std::string placement(placementView);
  if (!IsAdsInit()) InitAds();
  // Every rewarded request, ready or not, holds interstitials back.
  Interaction::SetTimer(m_timerName, m_timerAfterAds);
  m_placement = placement;
  // Replaces the action of an earlier request that got no outcome; that one is then not called.
  m_rewardAction = std::move(rewardAction);
  AnalyticsEvents::VideoAdsAvailable(kRewarded, placement, HasRewardedVideo() ? "success" : "not_available");
  if (HasRewardedVideo()) {
    // Raised and counted before the show, so an outcome delivered inside the call below still
    // comes after them.
    IsStartAdsEvent.Raise(true);
    SetRewardedCountStarted(RewardedCountStarted() + 1);
    AnalyticsEvents::VideoAdsStarted(kRewarded, placement, "start", RewardedCountStarted());
  }
  if (adsType == AdsType::Mediation)
    AdsMediation::ShowRewardedVideo([placement](AdResult result) { OnRewardedResult(placement, result); });
}

void Ads::OnRewardedResult(const std::string& placement, AdResult result) {
  Interaction::SetTimer(m_timerName, m_timerAfterAds);
  // A click counts as earned because AdsMediation passes on the first outcome alone: after a
  // click, the reward event finds no handler left.
  const bool earned = result == AdResult::completed || result == AdResult::clicked;
  if (earned) SetRewardedCountCompleted(RewardedCountCompleted() + 1);
  // With 5 started and 3 completed, an earned reward is reported with count 4, a skip or failure
  // with 5.
  ReportOutcome(kRewarded, result, earned ? RewardedCountCompleted() : RewardedCountStarted());
  // Copied first: the callback may ask for the next advertisement and replace it.
  if (auto action = m_rewardAction) action(earned);
  engine::Log::Write("ad rewarded " + placement + " " + ToString(result));
  IsStartAdsEvent.Raise(false);
}

VARNOK_STATICS_FROM_LIST(Ads, VARNOK_ADS_STATICS)
