/*
 * Simulates an ad SDK by turning each request into a state change now and an event on a later
 * frame. Loads move a unit from empty to loading and then to ready or back to empty; showing uses
 * up a ready unit and fills the single on-screen slot until it is closed. Delayed steps go through
 * Later and the main thread queue, and check the state again when they run, because it may have
 * changed since. The end of the code holds the process-wide instance and an automation command
 * that changes the settings and plays the viewer.
 */
#include "outside/simulated_ad_sdk.h"

#include <algorithm>
#include <cctype>

#include "engine/core/automation.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"  // before automation.h, which needs the complete Component
#include "engine/platform/build_settings.h"
#include "outside/main_thread_queue.h"

namespace outside {
namespace {

// Owns the process-wide SDK. It is null until Instance() is first called and again after a reset.
std::unique_ptr<AdMediationSdk>& Slot() {
  static std::unique_ptr<AdMediationSdk> sdk;
  return sdk;
}

double Now() { return engine::Time::realtimeSinceStartup; }

const char* KindName(AdKind kind) { return kind == AdKind::Interstitial ? "interstitial" : "rewarded"; }

// The SDK key's expected shape: 86 characters of letters, digits, "_" and "-".
bool KeyLooksValid(const std::string& key) {
  return key.size() == 86 &&
         std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

// Read in both directions, so the names the settings accept are the ones ToJson reports. A new
// viewer needs a row here, or ToString calls it "auto".
constexpr std::pair<AdViewer, const char*> kViewerNames[] = {
    {AdViewer::Auto, "auto"},           {AdViewer::Interactive, "interactive"},
    {AdViewer::Completed, "completed"}, {AdViewer::Skipped, "skipped"},
    {AdViewer::Clicked, "clicked"},     {AdViewer::DisplayFailure, "display_failure"},
};

}  // namespace

const char* ToString(AdViewer viewer) {
  for (const auto& [v, name] : kViewerNames)
    if (v == viewer) return name;
  return "auto";
}

std::optional<AdViewer> ParseAdViewer(std::string_view text) {
  for (const auto& [v, name] : kViewerNames)
    if (text == name) return v;
  return std::nullopt;
}

std::string SdkConfiguration::ToString() const {
  return std::string("country: ") + countryCode + ", test mode: " + (testMode ? "on" : "off") +
         ", consent required: " + (consentRequired ? "yes" : "no");
}

std::string AdSimulation::Apply(const engine::Json& j) {
  if (!j.is_object()) return "the ad simulation settings must be an object";
  // Fields are checked and written on a copy that replaces the settings only at the end, so an
  // error in the last field also discards the earlier ones. Absent fields keep their current
  // value.
  AdSimulation next = *this;
  auto seconds = [&](const char* key, double& out) -> std::string {
    if (!j.contains(key)) return {};
    const auto& v = j[key];
    if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 3600)
      return std::string("\"") + key + "\" must be a number of seconds from 0 to 3600";
    out = v.get<double>();
    return {};
  };
  for (auto [key, out] : {std::pair{"init_delay", &next.initDelaySeconds}, std::pair{"latency", &next.latencySeconds},
                          std::pair{"watch_seconds", &next.watchSeconds}})
    if (auto e = seconds(key, *out); !e.empty()) return e;
  if (j.contains("fill")) {
    const auto& v = j["fill"];
    if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1) return "\"fill\" must be a number from 0 to 1";
    next.fillRate = v.get<double>();
  }
  if (j.contains("viewer")) {
    const auto& v = j["viewer"];
    auto parsed = v.is_string() ? ParseAdViewer(v.get<std::string>()) : std::nullopt;
    if (!parsed) return "\"viewer\" must be one of auto, interactive, completed, skipped, clicked, display_failure";
    next.viewer = *parsed;
  }
  if (j.contains("seed")) {
    // A negative number or one with a fraction, such as -1 or 1.5, is refused.
    if (!j["seed"].is_number_unsigned()) return "\"seed\" must be a whole number of 0 or more";
    next.seed = j["seed"].get<uint64_t>();
  }
  *this = next;
  return {};
}

engine::Json AdSimulation::ToJson() const {
  return {{"init_delay", initDelaySeconds}, {"fill", fillRate},           {"latency", latencySeconds},
          {"watch_seconds", watchSeconds},  {"viewer", ToString(viewer)}, {"seed", seed}};
}

// ---- the SDK ----------------------------------------------------------------------------------

SimulatedAdSdk::SimulatedAdSdk(AdSimulation simulation)
    : simulation_(simulation), random_(simulation.seed), self_(std::make_shared<SimulatedAdSdk*>(this)) {}

SimulatedAdSdk::SimulatedAdSdk() : SimulatedAdSdk(AdSimulation{}) {
  const std::string configured = engine::BuildSettings::Get("ad_simulation", "{}");
  // Exceptions are off, so malformed text gives a discarded value. That is not an object, so Apply
  // reports it and the default settings stay.
  const auto j = engine::Json::parse(configured, nullptr, false);
  if (auto error = simulation_.Apply(j); !error.empty())
    engine::Log::Write("ad SDK: build setting ad_simulation ignored: " + error);
  // The delegated constructor seeded the generator from the default settings, before the
  // configured seed was read.
  random_.seed(simulation_.seed);
}

// Clears the shared cell for a callback that has locked it; releasing self_ makes later locks
// fail.
SimulatedAdSdk::~SimulatedAdSdk() { *self_ = nullptr; }

// The queue outlives this object, so the posted closure holds only a weak reference and does
// nothing once the SDK is gone. Even with a delay of 0, `fn` never runs inside the calling method.
void SimulatedAdSdk::Later(double delaySeconds, std::function<void(SimulatedAdSdk&)> fn) {
  MainThreadQueue::Post(delaySeconds, [self = std::weak_ptr<SimulatedAdSdk*>(self_), fn = std::move(fn)] {
    auto alive = self.lock();
    if (alive && *alive) fn(**alive);
  });
}

bool SimulatedAdSdk::Headless() const {
  const engine::World* world = engine::World::Current();
  return !world || world->headless();
}

void SimulatedAdSdk::Record(std::string name, std::string adUnitId) {
  // Dropping a quarter at once avoids shifting the list on every call: at 512 entries the oldest
  // 128 go and 384 stay before the new one is added.
  if (calls_.size() >= kMaxCalls) calls_.erase(calls_.begin(), calls_.begin() + kMaxCalls / 4);
  calls_.push_back({std::move(name), std::move(adUnitId), Now()});
}

size_t SimulatedAdSdk::CountCalls(std::string_view name) const {
  return static_cast<size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.name == name; }));
}

void SimulatedAdSdk::SetSdkKey(const std::string& key) {
  Record("set_sdk_key");
  // The key itself is never written anywhere; only whether it has the expected shape.
  if (!key.empty() && !KeyLooksValid(key))
    engine::Log::Write("ad SDK: the SDK key does not have the expected form (86 letters, digits, _ or -)");
  // A key of the wrong form is still stored; the check only writes to the log.
  sdkKey_ = key;
}

void SimulatedAdSdk::Initialize() {
  Record("initialize");
  if (initialized_ || initializing_) return;  // one initialisation at a time, as a real SDK
  if (sdkKey_.empty()) engine::Log::Write("ad SDK: initialising without an SDK key");
  initializing_ = true;
  Later(simulation_.initDelaySeconds, [](SimulatedAdSdk& sdk) {
    // Both flags change before the event is raised, so a listener already sees the SDK as
    // initialised.
    sdk.initializing_ = false;
    sdk.initialized_ = true;
    SdkConfiguration config;
    config.countryCode = "ZZ";
    config.testMode = true;
    config.consentRequired = false;
    sdk.sdkInitialized.Raise(config);
  });
}

void SimulatedAdSdk::SetUserConsent(bool granted) {
  Record("set_user_consent");
  consent_ = granted;
}

void SimulatedAdSdk::Load(AdKind kind, const std::string& adUnitId) {
  Record(std::string("load_") + KindName(kind), adUnitId);
  auto& units = units_[static_cast<int>(kind)];
  UnitState& state = units[adUnitId];
  // A unit seen for the first time starts as Empty, the enum's zero value. A repeated request is
  // recorded but gets no callback of its own.
  if (state != UnitState::Empty) return;  // already loading or ready: one advertisement per unit
  state = UnitState::Loading;
  Later(simulation_.latencySeconds, [kind, adUnitId](SimulatedAdSdk& sdk) {
    auto& unit = sdk.units_[static_cast<int>(kind)][adUnitId];
    if (unit != UnitState::Loading) return;
    AdError error;
    // Checked when the latency has passed, not at the request: with init_delay 0.5 and latency 1,
    // a load asked for right after Initialize can still fill.
    if (!sdk.initialized_) {
      error = {ad_error::kNotInitialized, "the SDK is not initialised"};
    } else {
      // The draw is at least 0 and below 1, so a fill of 1 takes every load and 0 takes none. At
      // 0.25, a draw of 0.3 fails.
      const double draw = std::uniform_real_distribution<double>(0.0, 1.0)(sdk.random_);
      if (draw < sdk.simulation_.fillRate) {
        // Set before the event, so a listener can show the advertisement straight from it.
        unit = UnitState::Ready;
        if (kind == AdKind::Interstitial) sdk.interstitialLoaded.Raise(adUnitId);
        else sdk.rewardedLoaded.Raise(adUnitId);
        return;
      }
      error = {ad_error::kNoFill, "no fill"};
    }
    // Emptied before the event, so a listener can request the unit again at once; while still
    // Loading, that request would be ignored.
    unit = UnitState::Empty;
    if (kind == AdKind::Interstitial) sdk.interstitialLoadFailed.Raise(adUnitId, error);
    else sdk.rewardedLoadFailed.Raise(adUnitId, error);
  });
}

bool SimulatedAdSdk::IsReady(AdKind kind, const std::string& adUnitId) const {
  const auto& units = units_[static_cast<int>(kind)];
  auto it = units.find(adUnitId);
  return initialized_ && it != units.end() && it->second == UnitState::Ready;
}

void SimulatedAdSdk::FailDisplay(AdKind kind, const std::string& adUnitId, int code, std::string message) {
  Later(0, [kind, adUnitId, error = AdError{code, std::move(message)}](SimulatedAdSdk& sdk) {
    if (kind == AdKind::Interstitial) sdk.interstitialDisplayFailed.Raise(adUnitId, error);
    else sdk.rewardedDisplayFailed.Raise(adUnitId, error);
  });
}

// A refusal by one of the first three checks leaves the unit as it was. From then on the unit is
// used up, even when the viewer setting makes the display fail, and needs a new load.
void SimulatedAdSdk::Show(AdKind kind, const std::string& adUnitId) {
  Record(std::string("show_") + KindName(kind), adUnitId);
  if (!initialized_) return FailDisplay(kind, adUnitId, ad_error::kNotInitialized, "the SDK is not initialised");
  if (showing_) return FailDisplay(kind, adUnitId, ad_error::kAlreadyShowing, "another advertisement is on screen");
  if (!IsReady(kind, adUnitId)) return FailDisplay(kind, adUnitId, ad_error::kNotReady, "no advertisement is ready");

  units_[static_cast<int>(kind)][adUnitId] = UnitState::Empty;  // an advertisement is shown once
  AdViewer viewer = simulation_.viewer;
  if (viewer == AdViewer::Auto) viewer = Headless() ? AdViewer::Completed : AdViewer::Interactive;
  if (viewer == AdViewer::DisplayFailure)
    return FailDisplay(kind, adUnitId, ad_error::kDisplayFailed, "the advertisement could not be displayed");

  // Marks the callbacks of this showing. After an early close and another show, the old timers
  // carry the old number and do nothing.
  const uint64_t id = ++showId_;
  const double length = simulation_.watchSeconds;
  // Filled at once, before the displayed event, so a second Show in the same frame is refused.
  showing_ = Showing{kind, adUnitId, Now(), length, false, false, viewer == AdViewer::Interactive};
  Later(0, [id](SimulatedAdSdk& sdk) {
    if (sdk.showId_ != id || !sdk.showing_) return;
    // Restarts the countdown from the frame in which the advertisement is reported as displayed.
    sdk.showing_->startedAt = Now();
    if (sdk.showing_->kind == AdKind::Interstitial) sdk.interstitialDisplayed.Raise(sdk.showing_->adUnitId);
    else sdk.rewardedDisplayed.Raise(sdk.showing_->adUnitId);
  });
  // The reward comes when the advertisement has played to its end, whoever closes it later.
  if (kind == AdKind::Rewarded && viewer != AdViewer::Skipped)
    Later(length, [id](SimulatedAdSdk& sdk) { sdk.GrantReward(id); });
  // With watch_seconds 5, Completed closes at 5, Skipped closes at 2.5 without a reward, and
  // Clicked clicks at 2.5 and closes at 5. The reward is posted before the close with the same
  // delay, so it runs first; the other way round, the close would empty the slot and the reward
  // would be lost.
  switch (viewer) {
    case AdViewer::Completed: Later(length, [id](SimulatedAdSdk& sdk) { sdk.Close(id); }); break;
    case AdViewer::Skipped: Later(length / 2, [id](SimulatedAdSdk& sdk) { sdk.Close(id); }); break;
    case AdViewer::Clicked:
      Later(length / 2, [id](SimulatedAdSdk& sdk) { sdk.Click(id); });
      Later(length, [id](SimulatedAdSdk& sdk) { sdk.Close(id); });
      break;
    default:  // interactive: the viewer closes it
      break;
  }
}

double SimulatedAdSdk::SecondsLeft() const {
  if (!showing_) return 0;
  return std::max(0.0, showing_->startedAt + showing_->length - Now());
}

void SimulatedAdSdk::GrantReward(uint64_t showId) {
  // Both the timer and ViewerClose can get here, so the flag keeps it to one reward per showing.
  if (showId != showId_ || !showing_ || showing_->rewardGranted || showing_->kind != AdKind::Rewarded) return;
  showing_->rewardGranted = true;
  rewardReceived.Raise(showing_->adUnitId, AdReward{"reward", 1});
}

void SimulatedAdSdk::Click(uint64_t showId) {
  if (showId != showId_ || !showing_) return;
  showing_->clicked = true;
  if (showing_->kind == AdKind::Interstitial) interstitialClicked.Raise(showing_->adUnitId);
  else rewardedClicked.Raise(showing_->adUnitId);
}

void SimulatedAdSdk::Close(uint64_t showId) {
  if (showId != showId_ || !showing_) return;
  // Copied and cleared before the event, so a listener can show the next advertisement from it
  // without being refused as already showing.
  const Showing closed = *showing_;
  showing_.reset();
  if (closed.kind == AdKind::Interstitial) interstitialHidden.Raise(closed.adUnitId);
  else rewardedHidden.Raise(closed.adUnitId);
}

// Closing a 5-second rewarded advertisement with 2 seconds left pays nothing: the slot is empty
// when the reward timer fires.
void SimulatedAdSdk::ViewerClose() {
  if (!showing_) return;
  // A rewarded advertisement closed at its very end still pays: the countdown is what counts.
  if (showing_->kind == AdKind::Rewarded && SecondsLeft() <= 0) GrantReward(showId_);
  Close(showId_);
}

void SimulatedAdSdk::ViewerClick() { Click(showId_); }

void SimulatedAdSdk::CreateBanner(const std::string& adUnitId, BannerPosition) {
  Record("create_banner", adUnitId);
  // A banner starts hidden, and creating it again hides it. Showing or hiding a unit that was
  // never created is only recorded.
  banners_[adUnitId] = false;
}
void SimulatedAdSdk::ShowBanner(const std::string& adUnitId) {
  Record("show_banner", adUnitId);
  if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second = true;
}
void SimulatedAdSdk::HideBanner(const std::string& adUnitId) {
  Record("hide_banner", adUnitId);
  if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second = false;
}
void SimulatedAdSdk::DestroyBanner(const std::string& adUnitId) {
  Record("destroy_banner", adUnitId);
  banners_.erase(adUnitId);
}
bool SimulatedAdSdk::BannerVisible(const std::string& adUnitId) const {
  auto it = banners_.find(adUnitId);
  return it != banners_.end() && it->second;
}

engine::Json SimulatedAdSdk::StateJson() const {
  auto ready = [&](AdKind kind) {
    engine::Json units = engine::Json::object();
    // Lists the units that have been asked for at least once; others are absent rather than
    // "empty".
    for (const auto& [unit, state] : units_[static_cast<int>(kind)])
      units[unit] = state == UnitState::Ready ? "ready" : state == UnitState::Loading ? "loading" : "empty";
    return units;
  };
  engine::Json out = {{"initialized", initialized_},
                      {"interstitial", ready(AdKind::Interstitial)},
                      {"rewarded", ready(AdKind::Rewarded)},
                      {"simulation", simulation_.ToJson()},
                      {"showing", nullptr}};
  if (showing_)
    out["showing"] = {{"kind", KindName(showing_->kind)}, {"ad_unit", showing_->adUnitId},
                      {"seconds_left", SecondsLeft()},    {"reward_granted", showing_->rewardGranted},
                      {"clicked", showing_->clicked},     {"interactive", showing_->interactive}};
  return out;
}

// Goes through Instance(), so asking for the current SDK creates the simulation when the slot is
// empty.
SimulatedAdSdk* SimulatedAdSdk::Current() { return dynamic_cast<SimulatedAdSdk*>(&AdMediationSdk::Instance()); }

AdMediationSdk& AdMediationSdk::Instance() {
  auto& sdk = Slot();
  if (!sdk) sdk = std::make_unique<SimulatedAdSdk>();
  return *sdk;
}

// The previous SDK is destroyed here, so references from Instance() must not be kept across this
// call. Passing null makes the next Instance() build a new simulation.
void AdMediationSdk::SetInstance(std::unique_ptr<AdMediationSdk> sdk) { Slot() = std::move(sdk); }

void ResetAdMediationSdk() { Slot().reset(); }

VARNOK_STATICS(AdMediationSdk) { s.Reset(&ResetAdMediationSdk); }

// ---- automation -------------------------------------------------------------------------------

namespace {

engine::Json AdsCommand(engine::World&, const engine::Json& request) {
  SimulatedAdSdk* sdk = SimulatedAdSdk::Current();
  if (!sdk) return {{"error", "the ad SDK of this build is not the simulated one"}};
  // Settings are applied before the action is checked, so they stay in force even if the action is
  // then refused. A request that is not an object changes nothing and just gets the state.
  if (auto error = sdk->simulation().Apply(request.is_object() ? request : engine::Json::object()); !error.empty())
    return {{"error", error}};
  // Apply only stores the seed; the generator restarts here, also when the same seed is sent
  // again.
  if (request.contains("seed")) sdk->Reseed();
  if (request.contains("action")) {
    const auto& action = request["action"];
    if (!action.is_string() || (action != "close" && action != "click"))
      return {{"error", "\"action\" must be close or click"}};
    if (!sdk->showing()) return {{"error", "no advertisement is on screen"}};
    // The events are raised inside this call, so the state returned below includes what the
    // listeners did in response.
    if (action == "close") sdk->ViewerClose();
    else sdk->ViewerClick();
  }
  return sdk->StateJson();
}

// The constant exists for its initialiser, which registers the command during static
// initialisation.
[[maybe_unused]] const bool kAdsCommand = engine::AutomationCommands::Register(
    "ads",
    "simulated ad SDK: set fill, latency, init_delay, watch_seconds, viewer, seed; action close|click; "
    "answers the SDK's state",
    AdsCommand);

}  // namespace

}  // namespace outside
