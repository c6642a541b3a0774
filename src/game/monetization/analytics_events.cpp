/*
 * Turns moments of play into named events: a method gathers the level, version and similar context
 * at the moment of the call, adds its own arguments and passes the pairs to Analytics::Send. The
 * small readers at the top fetch that context from the session, the save data and the clock, and
 * keep nothing between calls. Most events go through the templated Send, which checks for repeated
 * names; IsDayNight builds its list by hand.
 */
#include "game/monetization/analytics_events.h"

#include <chrono>
#include <climits>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "game/services/runtime_helpers.h"
#include "game/services/statistics.h"
#include "game/session/game_system.h"
#include "game/session/level_session.h"
#include "game/session/save_data.h"

namespace {

// Truncation toward zero, as the events have always reported cargo and time; a value no int can
// hold reports the nearest one instead of whatever the conversion happens to give.
int32_t TruncateToInt(float v) {
  // NaN compares false with everything, so it would slip past both range checks into a cast that
  // is undefined for it.
  if (std::isnan(v)) return 0;
  // INT32_MAX has no exact float and rounds up to 2147483648, hence >=. The next float below is
  // 2147483520, which fits an int.
  if (v >= static_cast<float>(INT32_MAX)) return INT32_MAX;
  // The lower limit, minus 2147483648, is exact as a float, so no rounding is involved here.
  if (v <= static_cast<float>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

int AnalyticsEvents::LevelNum() { return LevelManager_GS::LevelManager_LevelNum; }

Analytics::Value AnalyticsEvents::LevelName() {
  return Analytics::Value(LevelManager_GS::LevelManager_LevelNameToLoad);
}

std::string AnalyticsEvents::Version() { return engine::Application::version(); }

int AnalyticsEvents::DaysFromStart() { return Interaction::DayNumFromStart(); }

double AnalyticsEvents::Time() { return GetUnixTime(); }

double AnalyticsEvents::GetUnixTime() {
  // The wall clock is kept in UTC already; the local offset would be added and taken off again.
  const auto now = engine::WallClock::Now();
  // The cast drops the fraction: 1700000000.9 s becomes 1700000000. The count goes out as a
  // double, which holds whole seconds exactly and has a ToValue overload, while a 64-bit integer
  // would be ambiguous there.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
  return static_cast<double>(seconds.count());
}

bool AnalyticsEvents::HasConnection() {
  const ListenerObject* monitor = ListenerObject::Instance();
  // Without a monitor object the answer is false, so a reported "connection" of false can mean
  // either offline or no monitor.
  return monitor && monitor->HasConnection();
}

int AnalyticsEvents::CarNum() { return SaveData::CarNum(); }

bool AnalyticsEvents::DayNight() { return SaveData::IsDayNight(); }

// Arguments alternate name and value, and their position sets the order in which the services get
// them. C++ does not fix the order in which LevelNum(), Time() and the others are evaluated, so
// none of them may depend on another having run first.
void AnalyticsEvents::LevelStart(bool isRestarted) {
  Analytics::Send("level_start", "is_level_restart", isRestarted, "level_number", LevelNum(), "level_name", LevelName(),
                  "version", Version(), "event_timestamp", Time());
}

void AnalyticsEvents::LevelRestart() {
  Analytics::Send("level_restart", "level_name", LevelName(), "level_number", LevelNum(), "version", Version(), "day",
                  DaysFromStart(), "event_timestamp", Time());
}

void AnalyticsEvents::LevelСontinue() {
  Analytics::Send("level_continue", "level_name", LevelName(), "level_number", LevelNum(), "version", Version(), "day",
                  DaysFromStart(), "event_timestamp", Time());
}

// ToValue turns the text view into an owned string, so the caller's text has to live only until
// this call returns.
void AnalyticsEvents::LevelFail(std::string_view failParam) {
  Analytics::Send("level_fail", "level_name", LevelName(), "level_number", LevelNum(), "failParam", failParam,
                  "continue", GameSystem::ContinueCount, "version", Version(), "day", DaysFromStart(),
                  "event_timestamp", Time());
}

void AnalyticsEvents::TruckReset(std::string_view reason) {
  Analytics::Send("truck_reset", "level_name", LevelName(), "level_number", LevelNum(), "reason", reason, "continue",
                  GameSystem::ContinueCount, "version", Version(), "day", DaysFromStart(), "event_timestamp", Time());
}

// Cargo and time lose their fraction: 87.9 is reported as 87, and a NaN as 0. With nine pairs the
// event stays under the limit of 11 that Send checks at compile time.
void AnalyticsEvents::LevelFinish(float cargo, float time, std::string_view result) {
  Analytics::Send("level_finish", "level_name", LevelName(), "level_number", LevelNum(), "cargo", TruncateToInt(cargo),
                  "time", TruncateToInt(time), "continue", GameSystem::ContinueCount, "result", result, "day",
                  DaysFromStart(), "version", Version(), "event_timestamp", Time());
}

void AnalyticsEvents::ContolType(std::string_view contolType) {
  Analytics::Send("contol_type", "level_name", LevelName(), "level_number", LevelNum(), "contolType", contolType, "day",
                  DaysFromStart(), "version", Version(), "event_timestamp", Time());
}

// "car_num" is the number the caller passes, not the one CarNum() reads from the save data.
void AnalyticsEvents::CarUnlock(int carNum) {
  Analytics::Send("car_unlock", "level_name", LevelName(), "level_number", LevelNum(), "car_num", carNum, "version",
                  Version(), "day", DaysFromStart(), "event_timestamp", Time());
}

void AnalyticsEvents::VideoAdsAvailable(std::string_view ad_type, std::string_view placement, std::string_view result) {
  Analytics::Send("video_ads_available", "ad_type", ad_type, "placement", placement, "result", result, "connection",
                  HasConnection(), "level_number", LevelNum(), "level_name", LevelName(), "version", Version(), "day",
                  DaysFromStart(), "event_timestamp", Time());
}

// Carries a count where VideoAdsAvailable has none, and no "event_timestamp". VideoAdsWatch sends
// the same nine names in the same order, so a change to one usually concerns both.
void AnalyticsEvents::VideoAdsStarted(std::string_view ad_type, std::string_view placement, std::string_view result,
                                      int count) {
  Analytics::Send("video_ads_started", "ad_type", ad_type, "placement", placement, "result", result, "connection",
                  HasConnection(), "level_number", LevelNum(), "level_name", LevelName(), "count", count, "version",
                  Version(), "day", DaysFromStart());
}

void AnalyticsEvents::VideoAdsWatch(std::string_view ad_type, std::string_view placement, std::string_view result,
                                    int count) {
  Analytics::Send("video_ads_watch", "ad_type", ad_type, "placement", placement, "result", result, "connection",
                  HasConnection(), "level_number", LevelNum(), "level_name", LevelName(), "count", count, "version",
                  Version(), "day", DaysFromStart());
}

void AnalyticsEvents::IsDayNight() {
  // Read once, so that the event and the log line below report the same value.
  const bool dayNight = DayNight();
  // This list does not pass through AddPair, so its names have to be kept distinct by hand. The
  // level number goes under "level" here, not "level_number" as in the other events.
  const Analytics::Parameters parameters{
      {"day", Interaction::DaysFromStart()}, {"version", Version()}, {"level", LevelNum()},
      {"level_name", LevelName()},           {"car_num", CarNum()},  {"is_day_night_enable", dayNight},
  };
  Analytics::Send("IS_DAY_NIGHT", parameters);
  // Written whatever Send did with the event, so the line appears in a replay as well, where
  // nothing is sent.
  engine::Log::Write(
      "Is_Day_Night Level = " + std::to_string(LevelNum()) + " / levelName = " + outside::ValueText(LevelName()) +
      " / isDayNight = " + (dayNight ? "True" : "False") + " / day = " + std::to_string(DaysFromStart()));
}
