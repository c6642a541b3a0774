// The simulated SDK's test advertisement on screen, driven through its close button and click
// target the way a player in the window drives it.
#include <string>
#include <vector>

#include "game/monetization/ad_test_screen.h"
#include "game/monetization/ads.h"
#include "game/monetization/analytics.h"
#include "game/services/statistics.h"
#include "monetization_fixture.h"

namespace monetization_test {
namespace {

using outside::AdViewer;

class AdTestScreenTest : public MonetizationFixture {
 protected:
  void StartUp() {
    auto& sim = Sdk().simulation();
    sim.initDelaySeconds = 0.5;
    sim.latencySeconds = 0.5;
    sim.watchSeconds = 4;
    Interaction::Init();
    Analytics::Init();
    Ads::InitAds();
    Advance(2);
    ASSERT_TRUE(Ads::IsAdsInit());
  }
  void AdvanceTo(double seconds) { Advance(seconds - engine::Time::realtimeSinceStartup); }
};

// The test advertisement on screen: what the viewer does with its close button and click target.
TEST_F(AdTestScreenTest, HandsTheViewersCloseAndClickToTheGame) {
  struct Case {
    const char* name;
    double clickAt;  // seconds into the advertisement, < 0: never
    double closeAt;
    std::vector<bool> answers;
    const char* outcome;
  };
  const Case cases[] = {
      {"closed early", -1, 1.0, {false}, "skip"},
      {"watched to the end", -1, 4.5, {true}, "completed"},
      {"clicked, then watched and closed", 1.0, 4.5, {true}, "clicked"},
  };
  StartUp();
  Sdk().simulation().viewer = AdViewer::Interactive;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Log::ClearCaptured();
    ASSERT_TRUE(Ads::HasRewardedVideo());
    std::vector<bool> answers;
    Ads::ShowRewardedAds("x2", [&](bool earned) { answers.push_back(earned); });
    Advance(0.1);
    AdTestScreen* screen = AdTestScreen::Instance();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(Sdk().showing(), nullptr);
    const double shownAt = engine::Time::realtimeSinceStartup;
    if (c.clickAt >= 0) {
      AdvanceTo(shownAt + c.clickAt);
      screen->OnClickTarget();
    }
    AdvanceTo(shownAt + c.closeAt);
    ASSERT_NE(Sdk().showing(), nullptr) << "an interactive advertisement waits for its viewer";
    screen->OnCloseButton();
    Advance(1);  // the next one loads
    EXPECT_EQ(Sdk().showing(), nullptr);
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(CountLines("ad rewarded x2 "), 1);
    EXPECT_EQ(CountLines(std::string("ad rewarded x2 ") + c.outcome), 1);
  }
}

}  // namespace
}  // namespace monetization_test
