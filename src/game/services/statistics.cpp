/*
 * Keeps the first-run moment, last played day, session count and cooldown ends in the save store,
 * and derives day numbers and remaining seconds from them. Init settles the first-run moment
 * before anything else, because DayNum and Days both measure from m_firstStart. Stored moments
 * pass through FormatDateTime and ParseDateTime and so lose their fraction of a second, while
 * TimeNow keeps microseconds. The timers need no Init: they work from the store and the clock.
 */
#include "game/services/statistics.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "game/session/save_data.h"

namespace {

using std::chrono::days;
using std::chrono::duration;
using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::seconds;

std::string TimerKey(std::string_view name) { return std::string(SaveKeys::kStatTimerPrefix) + std::string(name); }

// Reads `count` decimal digits at `pos`; false when any of them is not a digit.
bool Digits(std::string_view text, size_t pos, size_t count, int& out) {
  // The caller must ensure that pos + count lies within the text; ParseDateTime does so by
  // checking the length first. Signs and spaces fail too.
  out = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

// Drops the fraction towards zero, so 1.9 gives 1 and -1.9 gives -1. The limits come first because
// converting an out-of-range double to int is undefined.
int TruncateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

Interaction::DateTime Interaction::TimeNow() {
  const auto now = engine::WallClock::Now();
  const auto offset = seconds(engine::WallClock::UtcOffsetSeconds(now));
  return DateTime(duration_cast<microseconds>(now.time_since_epoch()) + offset);
}

std::string Interaction::FormatDateTime(DateTime moment) {
  const auto whole = std::chrono::floor<seconds>(moment);
  const auto day = std::chrono::floor<days>(whole);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss hms{whole - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return text;
}

std::optional<Interaction::DateTime> Interaction::ParseDateTime(std::string_view text) {
  // Exactly "yyyy-mm-dd hh:mm:ss"; anything else is not ours.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  int y, mo, d, h, mi, s;
  if (!Digits(text, 0, 4, y) || !Digits(text, 5, 2, mo) || !Digits(text, 8, 2, d) || !Digits(text, 11, 2, h) ||
      !Digits(text, 14, 2, mi) || !Digits(text, 17, 2, s))
    return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                        std::chrono::day{static_cast<unsigned>(d)}};
  // The calendar check rejects days such as 30 February before the date is converted.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return DateTime(std::chrono::local_days{ymd}) + std::chrono::hours(h) + std::chrono::minutes(mi) + seconds(s);
}

void Interaction::Init() {
  if (m_isInit) return;
  m_isInit = true;

  const std::string firstKey(SaveKeys::kStatFirstDay);
  if (!SaveDataCore::IsExist(firstKey)) {
    m_firstStart = TimeNow();
    SaveDataCore::SetString(firstKey, FormatDateTime(m_firstStart));
  }
  // Read back even when just written, so the first session counts from the same whole second as
  // later ones.
  auto first = ParseDateTime(SaveDataCore::GetString(firstKey, ""));
  if (!first) {
    // Counting from an unreadable moment would give nonsense day numbers; start the count afresh.
    engine::Log::Write("statistics: the stored first-run moment cannot be read, counting from now");
    SaveDataCore::SetString(firstKey, FormatDateTime(TimeNow()));
    first = ParseDateTime(SaveDataCore::GetString(firstKey, ""));
  }
  m_firstStart = first.value_or(std::chrono::floor<seconds>(TimeNow()));

  // Must run before SetLastDayPlay overwrites the previous day: last played on day 3 and now on
  // day 5 gives 2. A first run gives 0.
  m_dayNumBetweenStart = DayNum() - LastDayPlay();
  const int dayNum = DayNum();
  SetLastDayPlay(dayNum);
  m_dayFromStart = dayNum;
  m_daysFromStart = Days();
  SetGameSessionNum(GameSessionNum() + 1);
  m_gameSession = GameSessionNum();
}

// Counts calendar days from the midnight that began the first day: a first run at 23:50 makes
// 00:10 the next morning day 1, while Days still gives 0.
int Interaction::DayNum() {
  const auto midnight = DateTime(std::chrono::floor<days>(m_firstStart));
  return static_cast<int>(duration_cast<days>(TimeNow() - midnight).count());
}

float Interaction::Days() {
  const double totalDays = duration<double, days::period>(TimeNow() - m_firstStart).count();
  return static_cast<float>(TruncateToInt(totalDays));
}

// The stored end is rounded down to a whole second, so 2.5 seconds set at 10:00:00.7 ends at
// 10:00:03, not 10:00:03.2. Setting the same name again replaces the end.
void Interaction::SetTimer(std::string_view name, float seconds) {
  const DateTime end = TimeNow() + duration_cast<microseconds>(duration<double>(static_cast<double>(seconds)));
  SaveDataCore::SetString(TimerKey(name), FormatDateTime(end));
}

float Interaction::GetTimer(std::string_view name) {
  const DateTime now = TimeNow();
  const std::string nowText = FormatDateTime(now);
  // A missing timer falls back to the current moment cut to its whole second, so the result is
  // zero or up to a second below it, and IsTimerActive says false.
  auto end = ParseDateTime(SaveDataCore::GetString(TimerKey(name), nowText));
  if (!end) {
    engine::Log::Write("statistics: the timer \"" + std::string(name) +
                       "\" holds an unreadable moment, treated as not set");
    end = ParseDateTime(nowText);
  }
  return static_cast<float>(duration<double>(*end - now).count());
}

bool Interaction::IsTimerActive(std::string_view name) { return GetTimer(name) > 0; }

bool Interaction::IsTimerExist(std::string_view name) { return SaveDataCore::IsExist(TimerKey(name)); }

int Interaction::LastDayPlay() { return SaveDataCore::GetInt(SaveKeys::kStatLastDayStart, 0); }
void Interaction::SetLastDayPlay(int value) { SaveDataCore::SetInt(SaveKeys::kStatLastDayStart, value); }
int Interaction::GameSessionNum() { return SaveDataCore::GetInt(SaveKeys::kStatGameSession, 0); }
void Interaction::SetGameSessionNum(int value) { SaveDataCore::SetInt(SaveKeys::kStatGameSession, value); }

VARNOK_STATICS_FROM_LIST(Interaction, VARNOK_INTERACTION_STATICS)
