// Ad pacing over the mediation bridge and the simulated SDK, on the virtual clock: cooldowns,
// outcomes, what analytics hears, and the bridge's reloads and retries.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "game/monetization/ads.h"
#include "game/monetization/ads_mediation.h"
#include "game/monetization/analytics.h"
#include "game/monetization/core_tools_config.h"
#include "game/services/statistics.h"
#include "monetization_fixture.h"

namespace monetization_test {
namespace {

using outside::AdViewer;

class AdsTest : public MonetizationFixture {
 protected:
  void SetUp() override {
    MonetizationFixture::SetUp();
    // Fixed timings make the clock arithmetic below exact: half a second to come up, half a second
    // per load, four seconds to watch. Tests that need another fill rate or a slower start change
    // it before StartUp(), because the first loads happen in there.
    auto& sim = Sdk().simulation();
    sim.initDelaySeconds = 0.5;
    sim.latencySeconds = 0.5;
    sim.watchSeconds = 4;
    sim.fillRate = 1;
    sim.viewer = AdViewer::Completed;
    Ads::IsStartAdsEvent.Add([this](bool started) { startEvents.push_back(started); });
  }

  // What the entry scene does, then time for the SDK to come up and load.
  void StartUp() {
    Interaction::Init();
    Analytics::Init();
    Ads::InitAds();
    // Two seconds cover the half second of initialisation and the half second of loading, with
    // room to spare, so both kinds of advertisement are ready on return if the fill rate allows.
    Advance(2);
    ASSERT_TRUE(Ads::IsAdsInit());
  }

  // Runs to `seconds` after start-up (real and wall-clock time).
  void AdvanceTo(double seconds) {
    // The target is a point on the clock, not a span: after StartUp() has used 2 s, AdvanceTo(91)
    // runs 89 more. A point already passed would ask for negative time, so it fails here.
    ASSERT_GE(seconds, engine::Time::realtimeSinceStartup);
    Advance(seconds - engine::Time::realtimeSinceStartup);
  }

  // Counts the requests that analytics heard of, whatever their result. A request held back by a
  // cooldown sends no such event, so this number tells "held back" from "let through".
  size_t Available(const std::string& adType) {
    size_t n = 0;
    for (auto& e : Events("video_ads_available"))
      if (e["parameters"]["ad_type"] == adType) ++n;
    return n;
  }
  // Empty if the event was never sent, so callers assert that there is one before they read its
  // parameters.
  std::optional<Record> Last(const std::string& event) {
    auto all = Events(event);
    if (all.empty()) return std::nullopt;
    return all.back();
  }

  std::vector<bool> startEvents;
};

TEST_F(AdsTest, NoInterstitialDuringTheFirstNinetySecondsEvenWhenOneIsReady) {
  StartUp();
  // Shows that an advertisement is waiting, so the silence below comes from the cooldown and not
  // from an empty stock.
  ASSERT_TRUE(AdsMediation::HasInterstitial());
  // The three moments lie inside the first 90 seconds, the last one close to the end; 91 s below
  // is just past it.
  for (double at : {2.5, 45.0, 88.0}) {
    AdvanceTo(at);
    Ads::ShowInterstatialAds("game_over");
  }
  EXPECT_EQ(Available("interstitial"), 0u) << "held-back requests are not reported";
  EXPECT_EQ(Sdk().CountCalls("show_interstitial"), 0u);
  EXPECT_EQ(Ads::InterstatialCountStarted(), 0);
  EXPECT_TRUE(startEvents.empty());

  AdvanceTo(91);
  Ads::ShowInterstatialAds("game_over");
  ASSERT_EQ(Available("interstitial"), 1u);
  EXPECT_EQ(Last("video_ads_available")->at("parameters")["result"], "success");
  EXPECT_EQ(Ads::InterstatialCountStarted(), 1);
  // The default of -1 can't be mistaken for a stored count, so this shows that the number was
  // really saved.
  EXPECT_EQ(engine::Prefs::GetInt("ads_interstatial_count", -1), 1);
  // No time has run since the request, so the start has been announced and the end has not.
  EXPECT_EQ(startEvents, std::vector<bool>{true});
  auto started = Last("video_ads_started");
  ASSERT_TRUE(started);
  EXPECT_EQ(started->at("parameters")["result"], "start");
  EXPECT_EQ(started->at("parameters")["count"], 1);
  EXPECT_EQ(started->at("parameters")["placement"], "game_over");
}

// By 100 s a 90 second cooldown begun at start-up would have run out. Finding nearly the full 90
// on the timer therefore shows that the request itself set it again.
TEST_F(AdsTest, RequestBeforeTheSdkIsUpRestartsTheStartCooldownAndShowsNothing) {
  Sdk().simulation().initDelaySeconds = 200;
  Interaction::Init();
  Ads::InitAds();
  AdvanceTo(100);
  ASSERT_FALSE(Ads::IsAdsInit());
  Ads::ShowInterstatialAds("restart");
  const float left = Interaction::GetTimer(Ads::m_timerName);
  EXPECT_GT(left, 89);
  EXPECT_LE(left, 90);
  EXPECT_EQ(Available("interstitial"), 0u);
  EXPECT_EQ(Sdk().CountCalls("show_interstitial"), 0u);
}

// Each of these holds interstitials back for 60 seconds from the moment it happened.
struct CooldownCase {
  const char* name;
  // The simulated SDK's fill rate: 1 always has an advertisement to give, 0 never does. It is
  // applied before StartUp() so that the first loads obey it.
  double fill;
  // Does the thing at about 92 s; the cooldown counts from when it returns.
  void (*start)(AdsTest& test);
};
// GoogleTest finds this by its name and prints the case's name in failures instead of its raw
// bytes.
void PrintTo(const CooldownCase& c, std::ostream* os) { *os << c.name; }

class AdsCooldownTest : public AdsTest, public ::testing::WithParamInterface<CooldownCase> {};

// Requests at 58 s and 61 s bracket the 60. The first one, refused, must not start the cooldown
// afresh, or the second would be refused as well.
TEST_P(AdsCooldownTest, HoldsInterstitialsBackForSixtySeconds) {
  Sdk().simulation().fillRate = GetParam().fill;
  StartUp();
  AdvanceTo(92);
  GetParam().start(*this);
  const double from = engine::Time::realtimeSinceStartup;
  // Taken after the starter has run, since showing an interstitial reports an available one
  // itself; only what the two requests below add is of interest.
  const size_t before = Available("interstitial");

  AdvanceTo(from + 58);
  Ads::ShowInterstatialAds("restart");
  EXPECT_EQ(Available("interstitial"), before) << "58 s after: still held back";

  AdvanceTo(from + 61);
  Ads::ShowInterstatialAds("restart");
  EXPECT_EQ(Available("interstitial"), before + 1) << "61 s after: the request goes through";
}

// Runs frame by frame and stops at the outcome, so the caller reads its start time right there. A
// flat Advance(10) would return some 6 s after a 4 s advertisement ended, and the check at 58 s
// would really fall at 64 s. The cap of 600 frames keeps a lost outcome from hanging the test.
void WatchInterstitial(AdsTest&) {
  Ads::ShowInterstatialAds("next_level");
  // The outcome, not the start, is what the cooldown counts from.
  for (int i = 0; i < 600 && !engine::Log::Contains("ad interstitial next_level completed"); ++i)
    engine::World::Get().Frame();
  ASSERT_TRUE(engine::Log::Contains("ad interstitial next_level completed"));
}
void WatchRewarded(AdsTest&) {
  Ads::ShowRewardedAds("x2", [](bool) {});
  for (int i = 0; i < 600 && !engine::Log::Contains("ad rewarded x2 completed"); ++i) engine::World::Get().Frame();
  ASSERT_TRUE(engine::Log::Contains("ad rewarded x2 completed"));
}
// No advertisement is shown and no outcome follows: the request alone has to start the cooldown.
void AskForRewardedWithNothingReady(AdsTest&) {
  ASSERT_FALSE(Ads::HasRewardedVideo());
  Ads::ShowRewardedAds("money", [](bool) {});
}

// The case names become part of the test names, where GoogleTest takes no blanks or punctuation,
// hence the run-together words.
INSTANTIATE_TEST_SUITE_P(Starters, AdsCooldownTest,
                         ::testing::Values(CooldownCase{"InterstitialOutcome", 1.0, &WatchInterstitial},
                                           CooldownCase{"RewardedOutcome", 1.0, &WatchRewarded},
                                           CooldownCase{"RewardedRequestWithNothingReady", 0.0,
                                                        &AskForRewardedWithNothingReady}),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing loaded the request still reaches the SDK, which answers a moment later with a
// display failure. So the checks come in two groups: before the clock moves there is no outcome
// yet, and after 0.1 s the failure has been logged, reported and turned into a cooldown.
TEST_F(AdsTest, InterstitialNotReadyIsReportedNotAvailableAndItsDisplayFailureRunsTheOutcome) {
  Sdk().simulation().fillRate = 0;
  StartUp();
  AdvanceTo(92);
  ASSERT_FALSE(AdsMediation::HasInterstitial());
  Ads::ShowInterstatialAds("game_over");

  auto available = Last("video_ads_available");
  ASSERT_TRUE(available);
  EXPECT_EQ(available->at("parameters")["result"], "not_available");
  EXPECT_EQ(Ads::InterstatialCountStarted(), 0);
  EXPECT_TRUE(startEvents.empty());
  EXPECT_EQ(Sdk().CountCalls("show_interstitial"), 1u) << "the show request still goes to the SDK";

  Advance(0.1);
  EXPECT_EQ(CountLines("ad interstitial game_over failed"), 1);
  auto failed = Last("video_ads_started");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->at("parameters")["result"], "failed");
  EXPECT_EQ(failed->at("parameters")["count"], 0);
  // A lone false: the end is announced although no start was, so a listener can't rely on the two
  // coming in pairs.
  EXPECT_EQ(startEvents, std::vector<bool>{false});
  // A failure holds interstitials back for the same 60 seconds as a watched one; about 0.1 s of it
  // is gone by now.
  const float left = Interaction::GetTimer(Ads::m_timerName);
  EXPECT_GT(left, 58);
  EXPECT_LE(left, 60);
}

// How the viewer treats an advertisement, and what the game makes of it.
struct OutcomeCase {
  const char* name;
  AdViewer viewer;
  const char* outcome;  // in the "ad ..." log line
  const char* event;    // the analytics event that reports it
  const char* result;
  // A click earns the reward as a full viewing does; skipping or a failed display does not.
  bool earned;  // rewarded: the reward callback's argument
};
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

const OutcomeCase kOutcomes[] = {
    {"Completed", AdViewer::Completed, "completed", "video_ads_watch", "watched", true},
    {"Skipped", AdViewer::Skipped, "skip", "video_ads_watch", "canceled", false},
    {"Clicked", AdViewer::Clicked, "clicked", "video_ads_watch", "clicked", true},
    {"DisplayFailure", AdViewer::DisplayFailure, "failed", "video_ads_started", "failed", false},
};

class RewardedOutcomeTest : public AdsTest, public ::testing::WithParamInterface<OutcomeCase> {};

// Shown 2 s after start-up, well inside the 90 seconds that hold interstitials back: rewarded
// advertisements don't wait for that cooldown. Ten seconds then cover the 4 s of watching and the
// reload.
TEST_P(RewardedOutcomeTest, CallsBackOnceAndCountsOnlyEarnedRewards) {
  const OutcomeCase& c = GetParam();
  StartUp();
  Sdk().simulation().viewer = c.viewer;
  std::vector<bool> answers;
  Ads::ShowRewardedAds("x2", [&](bool earned) { answers.push_back(earned); });
  EXPECT_EQ(Ads::RewardedCountStarted(), 1);
  Advance(10);

  // Comparing the whole list checks the number of calls as well as the answer: a second callback
  // would make it longer.
  EXPECT_EQ(answers, std::vector<bool>{c.earned});
  EXPECT_EQ(Ads::RewardedCountCompleted(), c.earned ? 1 : 0);
  EXPECT_EQ(engine::Prefs::GetInt("ads_rewarded_count_started", -1), 1);
  EXPECT_EQ(engine::Prefs::GetInt("ads_rewarded_count_completed", 0), c.earned ? 1 : 0);
  // The prefix ends before the outcome word and so matches whichever one was logged. One line here
  // and one with the expected word below leave no room for a second, different outcome.
  EXPECT_EQ(CountLines("ad rewarded x2 "), 1) << "one outcome per advertisement";
  EXPECT_EQ(CountLines(std::string("ad rewarded x2 ") + c.outcome), 1);
  EXPECT_EQ(startEvents, (std::vector<bool>{true, false}));
  auto reported = Last(c.event);
  ASSERT_TRUE(reported);
  EXPECT_EQ(reported->at("parameters")["ad_type"], "rewarded");
  EXPECT_EQ(reported->at("parameters")["result"], c.result);
  // An earned outcome carries the count of completed advertisements, any other the count of
  // started ones.
  EXPECT_EQ(reported->at("parameters")["count"],
            c.earned ? Ads::RewardedCountCompleted() : Ads::RewardedCountStarted());
  if (c.viewer == AdViewer::Clicked) {
    EXPECT_TRUE(engine::Log::Contains(" Reward label: ")) << "the reward did come after the click, and changed nothing";
  }
  EXPECT_EQ(Sdk().CountCalls("load_rewarded"), 2u) << "closed or failed: the next one is loaded at once";
}

INSTANTIATE_TEST_SUITE_P(Viewers, RewardedOutcomeTest, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

class InterstitialOutcomeTest : public AdsTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(InterstitialOutcomeTest, ReportsTheOutcomeAndReloads) {
  const OutcomeCase& c = GetParam();
  StartUp();
  // Past the first 90 seconds, without which the request would be held back and no outcome would
  // come.
  AdvanceTo(92);
  Sdk().simulation().viewer = c.viewer;
  Ads::ShowInterstatialAds("next_level");
  Advance(10);
  EXPECT_EQ(CountLines("ad interstitial next_level "), 1);
  EXPECT_EQ(CountLines(std::string("ad interstitial next_level ") + c.outcome), 1);
  auto reported = Last(c.event);
  ASSERT_TRUE(reported);
  EXPECT_EQ(reported->at("parameters")["result"], c.result);
  // One even when the display fails, because a loaded advertisement is counted as started on
  // request. In the test above with nothing loaded, the same failure reports 0.
  EXPECT_EQ(reported->at("parameters")["count"], 1);
  EXPECT_EQ(Sdk().CountCalls("load_interstitial"), 2u);
  // A displayed interstitial also asks for a rewarded one; the SDK keeps the one it has.
  EXPECT_EQ(Sdk().CountCalls("load_rewarded"), c.viewer == AdViewer::DisplayFailure ? 1u : 2u);
}

// An interstitial has no early close: closed is watched, whenever it happens.
const OutcomeCase kInterstitialOutcomes[] = {
    {"Completed", AdViewer::Completed, "completed", "video_ads_watch", "watched", false},
    {"Skipped", AdViewer::Skipped, "completed", "video_ads_watch", "watched", false},
    {"Clicked", AdViewer::Clicked, "clicked", "video_ads_watch", "clicked", false},
    {"DisplayFailure", AdViewer::DisplayFailure, "failed", "video_ads_started", "failed", false},
};

// Uses its own table because a skipped interstitial counts as completed and watched, where a
// skipped rewarded one is cancelled.
INSTANTIATE_TEST_SUITE_P(Viewers, InterstitialOutcomeTest, ::testing::ValuesIn(kInterstitialOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, RewardedNeverFilledNeverCallsBackAndStillHoldsInterstitialsBack) {
  Sdk().simulation().fillRate = 0;
  StartUp();
  int answers = 0;
  Ads::ShowRewardedAds("money", [&](bool) { ++answers; });
  // Read before the clock moves: the request sets the cooldown itself, without waiting for an
  // outcome.
  const float left = Interaction::GetTimer(Ads::m_timerName);
  EXPECT_GT(left, 59);
  EXPECT_LE(left, 60);
  EXPECT_EQ(Last("video_ads_available")->at("parameters")["result"], "not_available");
  EXPECT_EQ(Ads::RewardedCountStarted(), 0);
  EXPECT_EQ(Sdk().CountCalls("show_rewarded"), 0u) << "nothing ready: no SDK call";

  Advance(30);
  EXPECT_EQ(answers, 0);
  EXPECT_TRUE(startEvents.empty());
  EXPECT_EQ(Ads::RewardedCountCompleted(), 0);
  EXPECT_TRUE(static_cast<bool>(AdsMediation::m_adsResult)) << "the handler waits for some later outcome";
}

TEST_F(AdsTest, FailedLoadsAreRetriedAfterThreeAndFiveSecondsOfRealTime) {
  Sdk().simulation().fillRate = 0;
  StartUp();
  // Stopped after StartUp(), which leaves the retries to run against a game clock that stands
  // still, as in a paused game.
  engine::Time::timeScale = 0;  // game time stands still; the retries must not
  Advance(20);
  auto loadTimes = [&](const std::string& call) {
    std::vector<double> t;
    for (auto& c : Sdk().calls())
      if (c.name == call) t.push_back(c.time);
    return t;
  };
  const double latency = Sdk().simulation().latencySeconds;
  for (auto [call, retry] : {std::pair{"load_interstitial", 3.0}, std::pair{"load_rewarded", 5.0}}) {
    const auto t = loadTimes(call);
    ASSERT_GE(t.size(), 3u) << call;
    // Each gap is the failed load's latency plus the wait: 0.5 + 3 = 3.5 s for interstitials, 0.5
    // + 5 = 5.5 s for rewarded ones. Three calls give the two gaps checked, and 20 s is ample for
    // the slower kind, whose third call comes 11 s after its first.
    for (size_t i = 1; i < 3; ++i) EXPECT_NEAR(t[i] - t[i - 1], latency + retry, 0.05) << call << " retry " << i;
  }
  EXPECT_TRUE(engine::Log::Contains("Interstitial Failed " + CoreToolsConfig::InterstitialAdUnitId() + " Error: 204"));
  EXPECT_TRUE(engine::Log::Contains("Rewarded Failed " + CoreToolsConfig::RewardedAdUnitId() + " Error: 204"));
}

// Advertising is started three times within the SDK's two seconds of coming up. One load of each
// kind and one log line show that the SDK's readiness is acted on once, not once per start.
TEST_F(AdsTest, RepeatedInitWhileTheSdkComesUpLoadsEachKindOnce) {
  Sdk().simulation().initDelaySeconds = 2;
  Interaction::Init();
  Ads::InitAds();
  Ads::InitAds();
  Ads::ShowInterstatialAds("game_over");  // not initialised yet: starts advertising again
  Advance(4);
  ASSERT_TRUE(Ads::IsAdsInit());
  EXPECT_EQ(Sdk().CountCalls("load_interstitial"), 1u);
  EXPECT_EQ(Sdk().CountCalls("load_rewarded"), 1u);
  EXPECT_EQ(CountLines("Ad mediation SDK initialized: "), 1);

  // Compared with a snapshot, not a fixed number: how often the earlier starts called the SDK is
  // left open, and what matters is that this further Init() adds no call.
  const size_t initCalls = Sdk().CountCalls("initialize");
  AdsMediation::Init();
  EXPECT_EQ(Sdk().CountCalls("initialize"), initCalls) << "an initialised SDK is left alone";
  EXPECT_TRUE(Sdk().userConsent());
  EXPECT_TRUE(Sdk().sdkKeyGiven());
}

}  // namespace
}  // namespace monetization_test
