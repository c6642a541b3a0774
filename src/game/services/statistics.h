#pragma once
// Session statistics (first run, session count, day counters) and named cooldown timers that
// survive restarts. Static service; all state lives in the preference store under "stat_" keys.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/static_fields.h"

class Interaction {
 public:
  // A moment on the device's local wall clock (local civil time, not UTC).
  using DateTime = std::chrono::local_time<std::chrono::microseconds>;

  // Computes this session's statistics once per process; later calls return at once.
  static void Init();
  // The device's current local date and time; the one clock every measure here uses.
  static DateTime TimeNow();

  // Filled by Init.
  static DateTime FirstStart() { return m_firstStart; }
  static float DaysFromStart() { return m_daysFromStart; }
  static int DayNumFromStart() { return m_dayFromStart; }
  static int DayNumBetweenStart() { return m_dayNumBetweenStart; }
  static int GameSession() { return m_gameSession; }

  static constexpr bool IsEditor = false;
  static constexpr bool IsDebugDefine = false;

  // Stores the moment `seconds` from now at which the named cooldown ends (flushed at once).
  static void SetTimer(std::string_view name, float seconds);
  // Seconds until the named cooldown ends: positive while it runs, not above zero once ended or
  // when it was never set.
  static float GetTimer(std::string_view name);
  static bool IsTimerActive(std::string_view name);
  // The timer's key exists, whether or not its cooldown has ended.
  static bool IsTimerExist(std::string_view name);

  // Stored moments use one fixed text form, "yyyy-mm-dd hh:mm:ss" in local time, whole seconds,
  // so that a value written under one system language reads back under any other.
  static std::string FormatDateTime(DateTime moment);
  static std::optional<DateTime> ParseDateTime(std::string_view text);

  VARNOK_STATICS_MEMBERS();

  // Class-level state, in the order the service declares it; read it through the accessors.
#define VARNOK_INTERACTION_STATICS(F, K) \
  F(bool, m_isInit, false)               \
  K(DateTime, m_firstStart)              \
  F(float, m_daysFromStart, 0)           \
  F(int, m_dayFromStart, 0)              \
  F(int, m_dayNumBetweenStart, 0)        \
  F(int, m_gameSession, 0)
  VARNOK_STATIC_FIELDS(VARNOK_INTERACTION_STATICS)

 private:
  static float Days();
  static int DayNum();
  static int LastDayPlay();
  static void SetLastDayPlay(int value);
  static int GameSessionNum();
  static void SetGameSessionNum(int value);
};
