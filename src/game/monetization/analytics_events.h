#pragma once
// The catalogue of everything the game reports: one operation per event, which adds the common
// context (level, version, day, time stamp, connectivity) to what only the caller knows and hands
// the pairs, in their fixed order, to the dispatcher.
#include <string>
#include <string_view>

#include "game/monetization/analytics.h"

class AnalyticsEvents {
 public:
  // Common values, read at the moment of each event.
  static int LevelNum();
  static Analytics::Value LevelName();
  static std::string Version();
  static int DaysFromStart();  // the calendar day number since the first run (0 on that day)
  static double Time();        // GetUnixTime
  static bool HasConnection();
  static int CarNum();
  static bool DayNight();
  // Whole seconds since 1970-01-01 00:00:00 UTC.
  static double GetUnixTime();

  static void LevelStart(bool isRestarted);
  static void LevelRestart();
  // Spelled with the Cyrillic capital Es, as the event has always been named in the game's code.
  static void LevelСontinue();
  static void LevelFail(std::string_view failParam);
  // The player put a truck that could not go on back on the road: `reason` is why it was offered
  // ("overturned" or "stuck").
  static void TruckReset(std::string_view reason);
  static void LevelFinish(float cargo, float time, std::string_view result);
  static void ContolType(std::string_view contolType);
  static void CarUnlock(int carNum);
  static void VideoAdsAvailable(std::string_view ad_type, std::string_view placement, std::string_view result);
  static void VideoAdsStarted(std::string_view ad_type, std::string_view placement, std::string_view result, int count);
  static void VideoAdsWatch(std::string_view ad_type, std::string_view placement, std::string_view result, int count);
  static void IsDayNight();
};
