// The analytics dispatcher and the event catalogue, read back from what the three destinations
// recorded in the data folder.
#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "game/monetization/analytics.h"
#include "game/monetization/analytics_events.h"
#include "game/services/statistics.h"
#include "game/session/game_system.h"
#include "game/session/save_data.h"
#include "monetization_fixture.h"

namespace monetization_test {
namespace {

using Names = std::vector<std::string>;

// Each test sends events through Analytics or AnalyticsEvents and then reads the recorded lines
// back, with Events for the engine's own service and Calls for the others. Records come back
// oldest first, so an index or back() picks a particular send. The files are not emptied within a
// test, so counts add up over everything it sent, while the captured log can be cleared midway.
class AnalyticsTest : public MonetizationFixture {
 protected:
  void SetUp() override {
    MonetizationFixture::SetUp();
    wasDevelopment_ = engine::Application::isDevelopmentBuild;
  }
  void TearDown() override {
    // The flag is a process-wide static, so a test that changes it would otherwise pass its value
    // on to the next one. TearDown also runs after a failed ASSERT has left the test body early.
    engine::Application::isDevelopmentBuild = wasDevelopment_;
    MonetizationFixture::TearDown();
  }
  // Filters one service's records by their "call" field, keeping the recorded order. A record
  // without that field compares as null and is passed over rather than throwing.
  std::vector<Record> Calls(const std::string& service, const std::string& call) {
    std::vector<Record> out;
    for (auto& r : Records(service))
      if (r["call"] == call) out.push_back(r);
    return out;
  }
  bool wasDevelopment_ = false;
};

TEST_F(AnalyticsTest, EveryEventReachesTheThreeDestinationsInOrderWithItsParametersInOrder) {
  Analytics::Init();
  // The names are deliberately out of alphabetical order: a destination that sorted its keys would
  // give alpha, mid, none, text, zeta and fail the comparison with the order below.
  Analytics::Send("probe", "zeta", 7, "alpha", true, "mid", 2.5f, "text", "x", "none", std::monostate{});

  auto engineEvents = Events("probe");
  auto sdkEvents = Calls("analytics_sdk", "report_event");
  auto attribution = Calls("attribution", "send_event");
  ASSERT_EQ(engineEvents.size(), 1u);
  ASSERT_EQ(sdkEvents.size(), 1u);
  ASSERT_EQ(attribution.size(), 1u);
  // The three records sit in separate files, so their order can only be told from the sequence
  // numbers they carry.
  EXPECT_LT(engineEvents[0]["seq"], sdkEvents[0]["seq"]);
  EXPECT_LT(sdkEvents[0]["seq"], attribution[0]["seq"]);

  const Names order{"zeta", "alpha", "mid", "text", "none"};
  EXPECT_EQ(ParameterNames(engineEvents[0]), order);
  EXPECT_EQ(ParameterNames(sdkEvents[0]), order);
  // Record keeps its keys in insertion order and compares them in that order, so this also fails
  // if the two services hold the same pairs arranged differently.
  EXPECT_EQ(engineEvents[0]["parameters"], sdkEvents[0]["parameters"]);
  EXPECT_EQ(engineEvents[0]["parameters"]["zeta"], 7);
  EXPECT_EQ(engineEvents[0]["parameters"]["alpha"], true);
  EXPECT_TRUE(engineEvents[0]["parameters"]["none"].is_null());
  // The attribution SDK takes text only; an absent value is logged and sent empty.
  EXPECT_EQ(attribution[0]["values"], Record::parse(R"({"zeta":"7","alpha":"True","mid":"2.5","text":"x","none":""})"));
  EXPECT_EQ(CountLines("N Pair Event"), 1);
}

TEST_F(AnalyticsTest, FirstSendBeforeInitStartsTheServicesOnceAndStillDelivers) {
  Analytics::Send("early");
  EXPECT_TRUE(engine::Log::Contains("Analitycs not inited"));
  EXPECT_TRUE(Analytics::IsInit());
  // The first Send has already started the services, so this call must change nothing: the counts
  // of one below would become two if it started them again.
  Analytics::Init();
  Analytics::Send("later");
  world().Frame();  // the social SDK finishes its initialisation on a later frame

  EXPECT_EQ(CountLines("Analitycs not inited"), 1);
  EXPECT_EQ(CountLines("Init Analytics"), 1);
  EXPECT_EQ(Calls("attribution", "init").size(), 1u);
  EXPECT_EQ(Calls("attribution", "start").size(), 1u);
  EXPECT_EQ(Calls("social", "init").size(), 1u);
  EXPECT_EQ(Calls("social", "activate_app").size(), 1u);

  // Without parameters: the name alone everywhere, no value dictionary for attribution.
  for (const char* name : {"early", "later"}) {
    auto e = Events(name);
    // An ASSERT rather than an EXPECT, because e[0] on an empty vector would be undefined
    // behaviour.
    ASSERT_EQ(e.size(), 1u) << name;
    EXPECT_FALSE(e[0].contains("parameters"));
  }
  auto sent = Calls("attribution", "send_event");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[0].contains("values"));
  EXPECT_EQ(Calls("analytics_sdk", "report_event").size(), 2u);
}

TEST_F(AnalyticsTest, EventLinesAreWrittenOnlyInDevelopmentBuildsButEventsAlwaysGoOut) {
  for (bool development : {true, false}) {
    SCOPED_TRACE(development ? "development build" : "release build");
    // Without this the release pass would still find the lines captured during the development
    // pass.
    engine::Log::ClearCaptured();
    engine::Application::isDevelopmentBuild = development;
    Analytics::Send("probe", "level_name", "Level_1", "count", 3);
    Analytics::Send("bare");
    EXPECT_EQ(engine::Log::Contains("Event: probe\nlevel_name: Level_1\ncount: 3"), development);
    EXPECT_EQ(CountLines("Event: bare"), development ? 1 : 0);
  }
  // Both passes are counted together: one "probe" in each of two passes gives 2, and two events in
  // each gives 4 for attribution.
  EXPECT_EQ(Events("probe").size(), 2u);
  EXPECT_EQ(Calls("attribution", "send_event").size(), 4u);
}

TEST_F(AnalyticsTest, AParameterGivenTwiceDropsTheEventWithALogLine) {
  Analytics::Send("twice", "a", 1, "a", 2);
  // A missing file also reads as no events, so the log line checked next is what shows that the
  // event was refused and not merely unrecorded.
  EXPECT_TRUE(Events("twice").empty());
  EXPECT_TRUE(engine::Log::Contains("\"a\" is given twice in the event \"twice\""));
}

// The catalogue: every event with its exact parameter names in their order.
struct CatalogueCase {
  const char* event;
  std::function<void()> send;
  Names parameters;
};

TEST_F(AnalyticsTest, CatalogueSendsEachEventWithItsParametersInTheirOrder) {
  const std::vector<CatalogueCase> cases = {
      {"level_start",
       [] { AnalyticsEvents::LevelStart(true); },
       {"is_level_restart", "level_number", "level_name", "version", "event_timestamp"}},
      {"level_restart",
       [] { AnalyticsEvents::LevelRestart(); },
       {"level_name", "level_number", "version", "day", "event_timestamp"}},
      {"level_continue",
       [] { AnalyticsEvents::LevelСontinue(); },
       {"level_name", "level_number", "version", "day", "event_timestamp"}},
      {"level_fail",
       [] { AnalyticsEvents::LevelFail("time"); },
       {"level_name", "level_number", "failParam", "continue", "version", "day", "event_timestamp"}},
      {"level_finish",
       [] { AnalyticsEvents::LevelFinish(99.9f, 61.7f, "win"); },
       {"level_name", "level_number", "cargo", "time", "continue", "result", "day", "version", "event_timestamp"}},
      {"contol_type",
       [] { AnalyticsEvents::ContolType("wheel"); },
       {"level_name", "level_number", "contolType", "day", "version", "event_timestamp"}},
      {"car_unlock",
       [] { AnalyticsEvents::CarUnlock(3); },
       {"level_name", "level_number", "car_num", "version", "day", "event_timestamp"}},
      {"video_ads_available",
       [] { AnalyticsEvents::VideoAdsAvailable("interstitial", "game_over", "success"); },
       {"ad_type", "placement", "result", "connection", "level_number", "level_name", "version", "day",
        "event_timestamp"}},
      {"video_ads_started",
       [] { AnalyticsEvents::VideoAdsStarted("rewarded", "x2", "start", 4); },
       {"ad_type", "placement", "result", "connection", "level_number", "level_name", "count", "version", "day"}},
      {"video_ads_watch",
       [] { AnalyticsEvents::VideoAdsWatch("rewarded", "x2", "watched", 4); },
       {"ad_type", "placement", "result", "connection", "level_number", "level_name", "count", "version", "day"}},
      {"IS_DAY_NIGHT",
       [] { AnalyticsEvents::IsDayNight(); },
       {"day", "version", "level", "level_name", "car_num", "is_day_night_enable"}},
  };
  Interaction::Init();
  for (const auto& c : cases) {
    c.send();
    auto sent = Events(c.event);
    // Every case has its own event name, so the single record found belongs to the call just made;
    // a method that sent its event twice would fail here.
    ASSERT_EQ(sent.size(), 1u) << c.event;
    // The whole list is compared, so a missing, extra, renamed or moved parameter fails.
    EXPECT_EQ(ParameterNames(sent[0]), c.parameters) << c.event;
  }
}

TEST_F(AnalyticsTest, LevelFinishTruncatesCargoAndTimeAndStampsTheWallClock) {
  Interaction::Init();
  GameSystem::ContinueCount = 1;
  Advance(1.5);
  AnalyticsEvents::LevelFail("time");
  // The fractions tell truncation from rounding: 99.9 must give 99 and 61.7 must give 61, where
  // rounding would give 100 and 62.
  AnalyticsEvents::LevelFinish(99.9f, 61.7f, "fail");

  auto fail = Events("level_fail");
  auto finish = Events("level_finish");
  ASSERT_EQ(fail.size(), 1u);
  ASSERT_EQ(finish.size(), 1u);
  EXPECT_LT(fail[0]["seq"], finish[0]["seq"]) << "level_fail comes first";
  EXPECT_EQ(fail[0]["parameters"]["failParam"], "time");
  const auto& p = finish[0]["parameters"];
  EXPECT_EQ(p["cargo"], 99);
  EXPECT_EQ(p["time"], 61);
  EXPECT_EQ(p["result"], "fail");
  EXPECT_EQ(p["continue"], 1);
  EXPECT_EQ(p["day"], 0) << "the first day of play";
  EXPECT_EQ(p["version"], engine::Application::version());
  // The wall clock is start_ plus the virtual time, so after 1.5 s the stamp is start_ plus 1 once
  // the fraction is dropped.
  const double expected =
      std::chrono::duration_cast<std::chrono::seconds>(start_.time_since_epoch()).count() + 1.0;  // 1.5 s, whole
  EXPECT_EQ(p["event_timestamp"].get<double>(), expected);
  auto attribution = Calls("attribution", "send_event");
  ASSERT_FALSE(attribution.empty());
  // The finish event was sent last, so back() is its record. The cast to an integer matters, as
  // std::to_string on a double would append six decimals.
  EXPECT_EQ(attribution.back()["values"]["event_timestamp"], std::to_string(static_cast<long long>(expected)))
      << "whole numbers go out without a decimal point";
}

TEST_F(AnalyticsTest, DayNightEventSendsTheDayAsAFloatAndTheSelectedTruck) {
  Interaction::Init();
  SaveData::SetCarNum(4);
  SaveData::SetIsDayNight(true);
  AnalyticsEvents::IsDayNight();
  auto sent = Events("IS_DAY_NIGHT");
  ASSERT_EQ(sent.size(), 1u);
  const auto& p = sent[0]["parameters"];
  // The type is checked apart from the value because JSON numbers compare by value: an integer 0
  // would equal 0.0 and pass the next line.
  EXPECT_TRUE(p["day"].is_number_float());
  EXPECT_EQ(p["day"].get<double>(), 0.0);
  EXPECT_TRUE(p["level"].is_number_integer());
  EXPECT_EQ(p["car_num"], 4);
  EXPECT_EQ(p["is_day_night_enable"], true);
  EXPECT_TRUE(engine::Log::Contains(" / isDayNight = True / day = 0"));
}

TEST_F(AnalyticsTest, AdvertisementReportsCarryTheConnectivityOfTheLastFinishedCheck) {
  AnalyticsEvents::VideoAdsAvailable("rewarded", "money", "not_available");
  auto first = Events("video_ads_available");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["parameters"]["connection"], false) << "the monitor was only just made";

  // The check is a real request to the loopback server, so it needs real time to pass; Advance
  // moves only the virtual clock.
  ASSERT_TRUE(testsupport::PumpUntil(
      world(), [] { return AnalyticsEvents::HasConnection(); }, 10));
  AnalyticsEvents::VideoAdsAvailable("rewarded", "money", "success");
  EXPECT_EQ(Events("video_ads_available").back()["parameters"]["connection"], true);
}

TEST_F(AnalyticsTest, RecordsArePostedToTheCollectorWhenOneIsConfigured) {
  std::mutex mutex;
  std::vector<std::string> bodies;
  // Declared after the mutex and the vector, so it is destroyed first and its thread has ended
  // before the data its handler uses goes away.
  testsupport::LoopbackServer collector;
  collector.http().Post("/collect", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    bodies.push_back(req.body);
    res.set_content("{}", "application/json");
  });
  collector.Start();
  // Must follow Start, since the port in the collector's address is known only once it is bound.
  engine::BuildSettings::Override(
      {{"connectivity_check_url", server_.Url("/")}, {"analytics_collector_url", collector.Url("/collect")}});

  Analytics::Init();
  Analytics::Send("posted", "n", 1);
  // Copies the matching records under the lock, as the handler appends on the server's thread.
  // Bodies that do not parse, or that carry another name, are left out.
  auto posted = [&] {
    std::lock_guard lock(mutex);
    std::vector<Record> out;
    for (const auto& body : bodies) {
      const auto line = Record::parse(body, nullptr, false);
      if (!line.is_discarded() && line.value("name", "") == "posted") out.push_back(line);
    }
    return out;
  };
  // One Send reaches three destinations, hence three posts. Waiting for at least three lets a
  // surplus one still show up in the comparison at the end.
  ASSERT_TRUE(testsupport::PumpUntil(
      world(), [&] { return posted().size() >= 3; }, 10));
  // The world goes before the server, as in the fixture's TearDown, so that no request outlives
  // the collector.
  world_.reset();
  collector.Stop();

  std::vector<std::string> services;
  for (const auto& line : posted()) services.push_back(line["service"]);
  // Sorted because the order in which the posts arrive is not part of what is tested.
  std::sort(services.begin(), services.end());
  EXPECT_EQ(services, (Names{"analytics_sdk", "attribution", "engine_analytics"}));
}

}  // namespace
}  // namespace monetization_test
