#pragma once
// Ad pacing: decides whether an advertisement may be shown, asks the mediation bridge to show it,
// counts shown and completed advertisements, reports each step to analytics and hands a rewarded
// advertisement's outcome back to the screen that asked. One cooldown, the timer "ads_timer",
// holds interstitials back: 90 seconds from start-up, 60 around every advertisement.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/static_fields.h"
#include "game/monetization/ad_result.h"

// Raised with true when an advertisement starts and with false when its outcome arrives.
class AdsStartEvent {
 public:
  using Handler = std::function<void(bool)>;
  int Add(Handler handler);
  void Remove(int id);
  void Clear() { handlers_.clear(); }
  size_t count() const { return handlers_.size(); }
  bool empty() const { return handlers_.empty(); }
  void Raise(bool started) const;

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int lastId_ = 0;
};

class Ads {
 public:
  enum class AdsType : int32_t {
    Reserved0 = 0,  // providers the game once had and no longer implements
    Reserved1 = 1,
    Mediation = 2,
  };

  using StartAdsEvent = AdsStartEvent;

  static void InitAds();
  static bool IsAdsInit();
  static void ShowInterstatialAds(std::string_view placement);
  static bool HasRewardedVideo();
  // Calls `rewardAction` once, later, with true when the reward was earned and false when not;
  // never when no rewarded advertisement was ready. While a replay plays no advertisement is asked
  // for: `rewardAction` is called at once with true, so the replayed run goes on as it was played.
  static void ShowRewardedAds(std::string_view placement, std::function<void(bool)> rewardAction);
  static void ClearStartAdsEvent() { IsStartAdsEvent.Clear(); }

  // Persistent counters, flushed at every write.
  static int InterstatialCountStarted();
  static void SetInterstatialCountStarted(int value);
  static int RewardedCountStarted();
  static void SetRewardedCountStarted(int value);
  static int RewardedCountCompleted();
  static void SetRewardedCountCompleted(int value);

  using RewardAction = std::function<void(bool)>;
#define VARNOK_ADS_STATICS(F, K)          \
  F(AdsType, adsType, AdsType::Mediation) \
  F(std::string, m_placement)             \
  K(RewardAction, m_rewardAction)         \
  K(StartAdsEvent, IsStartAdsEvent)
  VARNOK_STATIC_FIELDS(VARNOK_ADS_STATICS)
  static constexpr const char* m_timerName = "ads_timer";
  static constexpr int m_timerOnStart = 90;
  static constexpr int m_timerAfterAds = 60;

  VARNOK_STATICS_MEMBERS();

 private:
  static void OnInterstitialResult(const std::string& placement, AdResult result);
  static void OnRewardedResult(const std::string& placement, AdResult result);
};
