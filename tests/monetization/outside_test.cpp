// The outside layer on its own: the text form of event values, the simulated SDK's settings and
// its automation command.
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/core/automation.h"
#include "engine/core/time.h"
#include "monetization_fixture.h"
#include "outside/analytics_value.h"
#include "outside/main_thread_queue.h"
#include "outside/service_record.h"

namespace monetization_test {
namespace {

using outside::AnalyticsValue;

// Exercises the parts of the outside layer one at a time: event values as text, the ad
// simulation's settings, the main-thread queue, the record files and the ads command. The first
// three need no world; the others use the fixture for its frames, clock and data folder. The queue
// is static, so its own test resets it first.
TEST(ValueText, WritesEachKindInThePlatformsDefaultForm) {
  // 0.1f has to stay "0.1"; widened to double it would print as 0.10000000149011612. Whole numbers
  // carry no decimal point, and 1e20 takes exponent form while 1741953600 keeps its digits.
  const std::pair<AnalyticsValue, std::string> cases[] = {
      {AnalyticsValue{}, ""},
      {std::string("Level_3"), "Level_3"},
      {int32_t{-42}, "-42"},
      {true, "True"},
      {false, "False"},
      {99.0f, "99"},
      {0.5f, "0.5"},
      {0.1f, "0.1"},
      {2.25, "2.25"},
      {1741953600.0, "1741953600"},
      {0.0, "0"},
      {1e20, "1E+20"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(outside::ValueText(value), text) << "index " << value.index();
}

TEST(AdSimulationSettings, RejectsValuesOutOfRangeAndChangesNothing) {
  // The last case pairs a valid latency with a bad fill: the latency must not stick either, so
  // Apply has to take all or nothing.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"fill": 1.5})", "fill"},          {R"({"fill": "all"})", "fill"}, {R"({"latency": -1})", "latency"},
      {R"({"viewer": "sleepy"})", "viewer"}, {R"({"seed": -3})", "seed"},    {R"({"latency": 2, "fill": 7})", "fill"},
  };
  for (const auto& [json, field] : bad) {
    outside::AdSimulation sim;
    const std::string error = sim.Apply(nlohmann::json::parse(json));
    EXPECT_NE(error.find(field), std::string::npos) << json << " -> " << error;
    EXPECT_EQ(sim.ToJson(), outside::AdSimulation{}.ToJson()) << json << " changed the settings";
  }
  outside::AdSimulation sim;
  // Success is an empty error text. The keys cmd and id are not settings and are let through, so a
  // whole command message can be passed in.
  EXPECT_EQ(sim.Apply(nlohmann::json::parse(R"({"fill": 0.25, "viewer": "skipped", "cmd": "ads", "id": 4})")), "");
  EXPECT_EQ(sim.fillRate, 0.25);
  EXPECT_EQ(sim.viewer, outside::AdViewer::Skipped);
}

TEST(MainThreadQueue, NeverRunsInsideThePostAndRunsInDueOrder) {
  engine::Time::Reset();
  outside::MainThreadQueue::ResetStatics();
  std::string order;
  // Posted first but due last, which tells due order from posting order.
  outside::MainThreadQueue::Post(2, [&] { order += "c"; });
  outside::MainThreadQueue::Post(0, [&] {
    order += "a";
    outside::MainThreadQueue::Post(0, [&] { order += "b"; });  // from a callback: not this round
  });
  EXPECT_EQ(order, "");
  outside::MainThreadQueue::RunDue(0);
  EXPECT_EQ(order, "a");
  outside::MainThreadQueue::RunDue(1);
  EXPECT_EQ(order, "ab");
  outside::MainThreadQueue::RunDue(2);
  EXPECT_EQ(order, "abc");
  EXPECT_EQ(outside::MainThreadQueue::pending(), 0u);
}

// An SDK callback lands in game code (a reward handler, say); one that throws must neither take
// the frame down nor cost the callbacks due with it.
class OutsideCallbacksTest : public MonetizationFixture {};

TEST_F(OutsideCallbacksTest, ThrowingCallbackIsLoggedAndTheOthersDueStillRun) {
  std::string order;
  outside::MainThreadQueue::Post(0, [&] { order += "a"; });
  outside::MainThreadQueue::Post(0, [] { throw std::runtime_error("reward handler broke"); });
  outside::MainThreadQueue::Post(0, [&] { order += "b"; });
  // One frame drains the queue. The throwing callback sits between the other two, so "ab" shows
  // that work went on after it, and the zero count that it was not kept for a retry.
  EXPECT_NO_THROW(world().Frame());
  EXPECT_EQ(order, "ab");
  EXPECT_TRUE(engine::Log::Contains("reward handler broke"));
  EXPECT_EQ(outside::MainThreadQueue::pending(), 0u);
}

// Each event is a line in the player's data folder; over months of play the files must stay within
// a bound, keeping the newest lines.
TEST_F(OutsideCallbacksTest, RecordFilesStayBoundedAndKeepTheNewestLines) {
  // The 200 lines far exceed this, so the record has to move a full file aside, under its name
  // with .1 added, and start a fresh one.
  outside::ServiceRecord::maxFileBytes = 2000;
  outside::ServiceRecord record("bounded");
  for (int i = 0; i < 200; ++i) record.Write("event", {{"index", i}});

  namespace fs = std::filesystem;
  const fs::path current = record.FilePath();
  const fs::path previous = current.string() + ".1";
  ASSERT_TRUE(fs::exists(current));
  ASSERT_TRUE(fs::exists(previous));
  EXPECT_LE(fs::file_size(current), 2000u);
  EXPECT_LE(fs::file_size(previous), 2000u);

  const auto kept = Records("bounded");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back()["index"], 199);
  std::ifstream older(previous);
  std::string lastOlder;
  for (std::string line; std::getline(older, line);) lastOlder = line;
  // Records read just the current file, so kept starts at its first line. If the older file ends
  // at seq n, that line must be n + 1: nothing was lost in the switch.
  EXPECT_EQ(Record::parse(lastOlder)["seq"].get<int>() + 1, kept.front()["seq"].get<int>())
      << "the lines go on in the fresh file where the older one stopped";
}

class AdsCommandTest : public MonetizationFixture {
 protected:
  // Calls the command's handler directly and returns its answer, or a null JSON if there is none.
  // The fatal ASSERT macros can't be used in a function that returns a value.
  engine::Json Ads(const std::string& json) {
    const auto* handler = engine::AutomationCommands::Find("ads");
    EXPECT_NE(handler, nullptr);
    return handler ? (*handler)(world(), engine::Json::parse(json)) : engine::Json();
  }
};

TEST_F(AdsCommandTest, ScriptsTheViewerAndActsOnTheAdvertisementOnScreen) {
  auto answer =
      Ads(R"({"cmd":"ads","fill":1,"latency":0.2,"init_delay":0.2,"viewer":"interactive","watch_seconds":3})");
  ASSERT_FALSE(answer.contains("error")) << answer.dump();
  EXPECT_EQ(answer["simulation"]["viewer"], "interactive");

  auto& sdk = Sdk();
  std::vector<std::string> callbacks;
  sdk.rewardedDisplayed.Add([&](const std::string&) { callbacks.push_back("displayed"); });
  sdk.rewardedClicked.Add([&](const std::string&) { callbacks.push_back("clicked"); });
  sdk.rewardReceived.Add([&](const std::string&, const outside::AdReward&) { callbacks.push_back("reward"); });
  sdk.rewardedHidden.Add([&](const std::string&) { callbacks.push_back("hidden"); });
  sdk.Initialize();
  // 0.3 s covers the 0.2 s init delay here and the 0.2 s load latency after the next call; with
  // fill at 1 the load succeeds.
  Advance(0.3);
  sdk.LoadRewarded("unit");
  Advance(0.3);
  EXPECT_EQ(Ads(R"({"cmd":"ads"})")["rewarded"]["unit"], "ready");

  EXPECT_TRUE(Ads(R"({"cmd":"ads","action":"close"})").contains("error")) << "nothing on screen yet";
  sdk.ShowRewarded("unit");
  Advance(1);
  answer = Ads(R"({"cmd":"ads","action":"click"})");
  EXPECT_EQ(answer["showing"]["clicked"], true);
  Advance(1);
  // About two of the three watch_seconds have passed, so the callbacks end with hidden and no
  // reward among them.
  answer = Ads(R"({"cmd":"ads","action":"close"})");  // before the countdown ended: no reward
  EXPECT_TRUE(answer["showing"].is_null());
  EXPECT_EQ(callbacks, (std::vector<std::string>{"displayed", "clicked", "hidden"}));

  EXPECT_TRUE(Ads(R"({"cmd":"ads","action":"wave"})").contains("error"));
  EXPECT_TRUE(Ads(R"({"cmd":"ads","fill":-0.1})").contains("error"));
  // A bare command changes nothing and reports the current state; the rejected fill of -0.1 left
  // the earlier 1 in place.
  EXPECT_EQ(Ads(R"({"cmd":"ads"})")["simulation"]["fill"], 1);
}

}  // namespace
}  // namespace monetization_test
