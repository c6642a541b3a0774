#pragma once
// The ad mediation SDK of this build: a local simulation. It initialises after a delay, fills
// loads with a set probability after a set latency, and plays each advertisement either as a
// test advertisement on screen (the viewer closes or clicks it) or, headless, with an outcome
// chosen by the settings ("ad_simulation" in the build settings, or the automation `ads` command).
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include "outside/ad_mediation_sdk.h"

namespace outside {

// How the simulated viewer treats an advertisement. Auto: Interactive in a window, Completed
// headless.
enum class AdViewer { Auto, Interactive, Completed, Skipped, Clicked, DisplayFailure };
const char* ToString(AdViewer viewer);
std::optional<AdViewer> ParseAdViewer(std::string_view text);

struct AdSimulation {
  double initDelaySeconds = 1.0;  // from Initialize to the initialised callback
  double fillRate = 1.0;          // share of loads that fill, 0 to 1
  double latencySeconds = 1.0;    // from a load request to its loaded or failed callback
  double watchSeconds = 5.0;      // length of one advertisement
  AdViewer viewer = AdViewer::Auto;
  uint64_t seed = 1;  // of the fill draws; the game's own random source is not used

  // Applies the fields present in `j` ("init_delay", "fill", "latency", "watch_seconds",
  // "viewer", "seed"). Returns what was wrong, empty on success; on error nothing is applied.
  std::string Apply(const nlohmann::json& j);
  nlohmann::json ToJson() const;
};

enum class AdKind { Interstitial, Rewarded };

class SimulatedAdSdk : public AdMediationSdk {
 public:
  SimulatedAdSdk();  // settings from the build settings' "ad_simulation"
  explicit SimulatedAdSdk(AdSimulation simulation);
  ~SimulatedAdSdk() override;

  void SetSdkKey(const std::string& key) override;
  void Initialize() override;
  bool IsInitialized() const override { return initialized_; }
  void SetUserConsent(bool granted) override;

  void LoadInterstitial(const std::string& adUnitId) override { Load(AdKind::Interstitial, adUnitId); }
  bool IsInterstitialReady(const std::string& adUnitId) const override {
    return IsReady(AdKind::Interstitial, adUnitId);
  }
  void ShowInterstitial(const std::string& adUnitId) override { Show(AdKind::Interstitial, adUnitId); }
  void LoadRewarded(const std::string& adUnitId) override { Load(AdKind::Rewarded, adUnitId); }
  bool IsRewardedReady(const std::string& adUnitId) const override { return IsReady(AdKind::Rewarded, adUnitId); }
  void ShowRewarded(const std::string& adUnitId) override { Show(AdKind::Rewarded, adUnitId); }

  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;
  void DestroyBanner(const std::string& adUnitId) override;

  // ---- the advertisement on screen ----
  struct Showing {
    AdKind kind;
    std::string adUnitId;
    double startedAt = 0;  // real seconds
    double length = 0;
    bool rewardGranted = false;
    bool clicked = false;
    bool interactive = false;  // waits for the viewer's close
  };
  const Showing* showing() const { return showing_ ? &*showing_ : nullptr; }
  double SecondsLeft() const;  // of the advertisement on screen, 0 when none
  // The viewer's actions on an interactive advertisement; ignored when none is on screen.
  void ViewerClose();
  void ViewerClick();

  // ---- settings and diagnostics ----
  AdSimulation& simulation() { return simulation_; }
  const AdSimulation& simulation() const { return simulation_; }
  // Restarts the fill draws from the simulation's seed, so a scripted run fills the same way
  // every time.
  void Reseed() { random_.seed(simulation_.seed); }
  bool sdkKeyGiven() const { return !sdkKey_.empty(); }
  bool userConsent() const { return consent_; }
  bool BannerVisible(const std::string& adUnitId) const;

  // Every call the game made, oldest first (the newest kMaxCalls).
  struct Call {
    std::string name;      // "initialize", "load_interstitial", "show_rewarded", ...
    std::string adUnitId;  // empty when the call has none
    double time = 0;       // real seconds
  };
  static constexpr size_t kMaxCalls = 512;
  const std::vector<Call>& calls() const { return calls_; }
  size_t CountCalls(std::string_view name) const;

  // The simulated SDK of this build, or nullptr when a platform SDK replaced it.
  static SimulatedAdSdk* Current();
  nlohmann::json StateJson() const;

 private:
  enum class UnitState { Empty, Loading, Ready };
  void Load(AdKind kind, const std::string& adUnitId);
  bool IsReady(AdKind kind, const std::string& adUnitId) const;
  void Show(AdKind kind, const std::string& adUnitId);
  void FailDisplay(AdKind kind, const std::string& adUnitId, int code, std::string message);
  void GrantReward(uint64_t showId);
  void Click(uint64_t showId);
  void Close(uint64_t showId);
  void Record(std::string name, std::string adUnitId = {});
  // Runs `fn` on a later frame unless this SDK is gone by then.
  void Later(double delaySeconds, std::function<void(SimulatedAdSdk&)> fn);
  bool Headless() const;

  AdSimulation simulation_;
  std::mt19937_64 random_;
  std::string sdkKey_;
  bool initializing_ = false;
  bool initialized_ = false;
  bool consent_ = false;
  std::map<std::string, UnitState> units_[2];
  std::map<std::string, bool> banners_;  // ad unit -> visible
  std::optional<Showing> showing_;
  uint64_t showId_ = 0;
  std::vector<Call> calls_;
  std::shared_ptr<SimulatedAdSdk*> self_;
};

void ResetAdMediationSdk();

}  // namespace outside
