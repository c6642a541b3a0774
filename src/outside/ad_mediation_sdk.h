#pragma once
// The ad mediation SDK as the game's bridge sees it: initialise, consent, load / query / show an
// interstitial or a rewarded advertisement per ad unit, banners, and its callbacks. Every callback
// arrives on the main thread, never inside the call that caused it.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace outside {

// A list of subscribers to one SDK callback.
template <class... Args> class SdkEvent {
 public:
  using Handler = std::function<void(Args...)>;
  int Add(Handler handler) {
    handlers_.emplace_back(++lastId_, std::move(handler));
    return lastId_;
  }
  void Remove(int id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  }
  void Clear() { handlers_.clear(); }
  size_t count() const { return handlers_.size(); }
  // Subscribers added or removed by a subscriber take effect from the next raise.
  void Raise(Args... args) const {
    const auto copy = handlers_;
    for (const auto& h : copy)
      if (h.second) h.second(args...);
  }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int lastId_ = 0;
};

struct AdError {
  int code = 0;
  std::string message;
};

struct AdReward {
  std::string label;
  int amount = 0;
  std::string ToString() const { return "label: " + label + ", amount: " + std::to_string(amount); }
};

// What the SDK reports about itself once initialised. Holds no key, so its text may be logged.
struct SdkConfiguration {
  std::string countryCode;
  bool testMode = false;
  bool consentRequired = false;
  std::string ToString() const;
};

enum class BannerPosition { Top, Bottom };

class AdMediationSdk {
 public:
  virtual ~AdMediationSdk() = default;

  virtual void SetSdkKey(const std::string& key) = 0;
  virtual void Initialize() = 0;
  virtual bool IsInitialized() const = 0;
  virtual void SetUserConsent(bool granted) = 0;

  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;

  virtual void LoadRewarded(const std::string& adUnitId) = 0;
  virtual bool IsRewardedReady(const std::string& adUnitId) const = 0;
  virtual void ShowRewarded(const std::string& adUnitId) = 0;

  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;
  virtual void DestroyBanner(const std::string& adUnitId) = 0;

  // Callbacks. Each carries the ad unit id; failures carry an error, the reward its reward.
  SdkEvent<const SdkConfiguration&> sdkInitialized;
  SdkEvent<const std::string&> interstitialLoaded;
  SdkEvent<const std::string&, const AdError&> interstitialLoadFailed;
  SdkEvent<const std::string&, const AdError&> interstitialDisplayFailed;
  SdkEvent<const std::string&> interstitialHidden;
  SdkEvent<const std::string&> interstitialDisplayed;
  SdkEvent<const std::string&> interstitialClicked;
  SdkEvent<const std::string&> rewardedLoaded;
  SdkEvent<const std::string&, const AdError&> rewardedLoadFailed;
  SdkEvent<const std::string&, const AdError&> rewardedDisplayFailed;
  SdkEvent<const std::string&> rewardedDisplayed;
  SdkEvent<const std::string&> rewardedClicked;
  SdkEvent<const std::string&> rewardedHidden;
  SdkEvent<const std::string&, const AdReward&> rewardReceived;

  // The SDK of this build: the simulated one unless a platform build set another.
  static AdMediationSdk& Instance();
  static void SetInstance(std::unique_ptr<AdMediationSdk> sdk);
};

// Error codes the SDK reports.
namespace ad_error {
constexpr int kNoFill = 204;
constexpr int kNotInitialized = -1;
constexpr int kNotReady = -2;
constexpr int kAlreadyShowing = -3;
constexpr int kDisplayFailed = -4;
}  // namespace ad_error

}  // namespace outside
