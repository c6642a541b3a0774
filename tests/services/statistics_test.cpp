/*
 * Checks session counts, day counts and named countdown timers against a wall clock that the tests
 * set by hand. The fixture injects one stored moment as the clock; a test moves it, calls
 * Interaction, then reads the answer back from Interaction and from the keys in Prefs. A restart
 * stands for a new process: what the class holds in memory is cleared while the stored keys
 * remain. Both the restart and the new time must come before Init. The last test works on the date
 * text alone and needs no fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "game/services/statistics.h"
#include "support/world_fixture.h"

namespace {

using namespace std::chrono;
using engine::Prefs;

// Local wall clock under test control, three hours ahead of UTC so that local and UTC dates differ.
class StatisticsTest : public testsupport::WorldFixture {
 protected:
  // Three hours is enough to put the two dates apart: local 01:00 on 11 March is 22:00 UTC on 10
  // March, so a count taken from UTC dates would give 0 where the tests expect 1.
  static constexpr int64_t kOffset = 3 * 3600;

  void SetUp() override {
    WorldFixture::SetUp();
    engine::WallClock::Inject([this] { return now_; }, [](engine::WallClock::TimePoint) { return kOffset; });
  }

  // Sets the clock to a local moment; `micros` adds a fraction of a second.
  void SetLocal(int y, unsigned mo, unsigned d, int h, int mi, int s, int micros = 0) {
    const sys_days date{year{y} / month{mo} / day{d}};
    // The offset is subtracted because the clock holds UTC: local 23:00 becomes 20:00 UTC, and
    // adding kOffset back yields the local time.
    now_ = engine::WallClock::TimePoint(duration_cast<system_clock::duration>(
        date.time_since_epoch() + hours(h) + minutes(mi) + seconds(s) + microseconds(micros) - seconds(kOffset)));
  }
  void Advance(double secondsToAdd) { now_ += duration_cast<system_clock::duration>(duration<double>(secondsToAdd)); }
  // A new process: class-level state starts over, the store stays.
  void NewSession() { RestartWorld(); }

  engine::WallClock::TimePoint now_{};
};

TEST_F(StatisticsTest, FirstRunEverStoresTheMomentAndStartsTheCounts) {
  // The 0.75 s must vanish from the stored text and from the moment kept in memory, so that this
  // session and later ones count from the same instant.
  SetLocal(2024, 3, 10, 23, 0, 0, 750000);
  Interaction::Init();

  EXPECT_EQ(Prefs::GetString("stat_first_day"), "2024-03-10 23:00:00");
  EXPECT_EQ(Interaction::FormatDateTime(Interaction::FirstStart()), "2024-03-10 23:00:00");
  EXPECT_EQ(Interaction::FirstStart().time_since_epoch() % seconds(1), microseconds(0));
  EXPECT_EQ(Interaction::DayNumFromStart(), 0);
  EXPECT_EQ(Interaction::DayNumBetweenStart(), 0);
  EXPECT_EQ(Interaction::DaysFromStart(), 0.0f);
  EXPECT_EQ(Interaction::GameSession(), 1);
  EXPECT_TRUE(Prefs::HasKey("stat_last_day_start"));
  EXPECT_EQ(Prefs::GetInt("stat_last_day_start", -1), 0);
  EXPECT_EQ(Prefs::GetInt("stat_game_session"), 1);
}

struct SessionMoment {
  int y;
  unsigned mo, d;
  int h, mi;
};

TEST_F(StatisticsTest, LaterSessionsCountCalendarDaysAndWholeDaysApart) {
  struct Case {
    const char* name;
    std::vector<SessionMoment> sessions;  // the first is the first run ever
    int dayNumFromStart, dayNumBetween;
    // Whole 24-hour spans since the first run, unlike the two calendar counts: 10 March 23:00 to
    // 12 March 22:59 is 47 h 59 min, giving 1, though the date changed twice.
    float daysFromStart;
    int gameSession;
  };
  const Case cases[] = {
      {"23:00 then 01:00 the next day", {{2024, 3, 10, 23, 0}, {2024, 3, 11, 1, 0}}, 1, 1, 0.0f, 2},
      {"twice on the same day", {{2024, 3, 10, 9, 0}, {2024, 3, 10, 21, 30}}, 0, 0, 0.0f, 2},
      {"a minute short of two whole days", {{2024, 3, 10, 23, 0}, {2024, 3, 12, 22, 59}}, 2, 2, 1.0f, 2},
      {"across the end of February", {{2024, 2, 28, 12, 0}, {2024, 3, 1, 12, 0}}, 2, 2, 2.0f, 2},
      {"days between count from the previous session",
       {{2024, 3, 10, 8, 0}, {2024, 3, 12, 8, 0}, {2024, 3, 15, 7, 0}},
       5,
       3,
       4.0f,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs::DeleteAll();
    for (const SessionMoment& m : c.sessions) {
      // Init takes effect once per process, so without a restart before it the later sessions
      // would not be counted.
      NewSession();
      SetLocal(m.y, m.mo, m.d, m.h, m.mi, 0);
      Interaction::Init();
    }
    EXPECT_EQ(Interaction::DayNumFromStart(), c.dayNumFromStart);
    EXPECT_EQ(Interaction::DayNumBetweenStart(), c.dayNumBetween);
    EXPECT_EQ(Interaction::DaysFromStart(), c.daysFromStart);
    EXPECT_EQ(Interaction::GameSession(), c.gameSession);
    EXPECT_EQ(Prefs::GetInt("stat_game_session"), c.gameSession);
    // This is the day number a following session measures from: in the last case 2 is stored on 12
    // March and 5 on 15 March, and 5 - 2 gives the 3 days between.
    EXPECT_EQ(Prefs::GetInt("stat_last_day_start"), c.dayNumFromStart);
  }
}

TEST_F(StatisticsTest, SecondInitInOneProcessChangesNothing) {
  SetLocal(2024, 3, 10, 12, 0, 0);
  Interaction::Init();
  Advance(2 * 86400.0);
  Interaction::Init();

  EXPECT_EQ(Interaction::GameSession(), 1);
  EXPECT_EQ(Prefs::GetInt("stat_game_session"), 1);
  EXPECT_EQ(Interaction::DayNumFromStart(), 0);
  EXPECT_EQ(Prefs::GetInt("stat_last_day_start"), 0);
  EXPECT_EQ(Prefs::GetString("stat_first_day"), "2024-03-10 12:00:00");
}

TEST_F(StatisticsTest, CooldownRunsForItsSecondsLessTheDroppedFraction) {
  // The exact end would be 12:01:30.25, but the stored text keeps whole seconds, so 89.75 s are
  // left.
  SetLocal(2024, 3, 10, 12, 0, 0, 250000);
  Interaction::SetTimer("ads_timer", 90);
  const float left = Interaction::GetTimer("ads_timer");
  EXPECT_GT(left, 89.0f);
  EXPECT_LE(left, 90.0f);
  EXPECT_TRUE(Interaction::IsTimerActive("ads_timer"));
  EXPECT_EQ(Prefs::GetString("stat_timer_ads_timer"), "2024-03-10 12:01:30");

  Advance(89.7);  // 0.05 s before the stored end
  EXPECT_TRUE(Interaction::IsTimerActive("ads_timer"));
  Advance(0.1);
  EXPECT_FALSE(Interaction::IsTimerActive("ads_timer"));
  EXPECT_LE(Interaction::GetTimer("ads_timer"), 0.0f);
  EXPECT_TRUE(Interaction::IsTimerExist("ads_timer"));

  Interaction::SetTimer("ads_timer", 60);  // setting again overwrites the end
  EXPECT_GT(Interaction::GetTimer("ads_timer"), 59.0f);
}

TEST_F(StatisticsTest, TimersThatAreNotRunning) {
  SetLocal(2024, 3, 10, 12, 0, 0, 400000);
  struct Case {
    const char* name;
    bool set;
    float seconds;
    bool exists;
  };
  const Case cases[] = {
      {"set to zero", true, 0.0f, true},
      {"set to a negative time", true, -5.0f, true},
      {"never set", false, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("t_") + c.name;
    if (c.set) Interaction::SetTimer(name, c.seconds);
    const float left = Interaction::GetTimer(name);
    EXPECT_LE(left, 0.0f);
    EXPECT_FALSE(Interaction::IsTimerActive(name));
    EXPECT_EQ(Interaction::IsTimerExist(name), c.exists);
    // A timer that was not set has to read as just ended, within a second of zero. The bound
    // cannot hold for the negative case, which reads about -5.4.
    if (!c.set) {
      EXPECT_GT(left, -1.0f);
    }
  }
}

TEST_F(StatisticsTest, CooldownSurvivesARestartOfTheGame) {
  Prefs::Open(dataDir());
  SetLocal(2024, 3, 10, 12, 0, 0);
  Interaction::SetTimer("ads_timer", 90);
  Prefs::Close();  // the process ends

  NewSession();
  Prefs::Open(dataDir());
  Advance(30);
  const float left = Interaction::GetTimer("ads_timer");
  // No fraction was dropped this time, so 12:01:30 less 12:00:30 is a full 60 s, which is why the
  // upper bound is inclusive.
  EXPECT_GT(left, 59.0f);
  EXPECT_LE(left, 60.0f);
  EXPECT_TRUE(Interaction::IsTimerExist("ads_timer"));
  Prefs::Close();
}

TEST_F(StatisticsTest, StoredMomentsInAnotherFormAreTreatedAsAbsent) {
  // What a store written under some other system language would hold.
  Prefs::SetString("stat_first_day", "3/9/2024 11:00:00 PM");
  // Read day first, this would be five minutes ahead of the clock, so a timer found running would
  // show that the text had been accepted.
  Prefs::SetString("stat_timer_ads_timer", "10.03.2024 12:05:00");
  SetLocal(2024, 3, 10, 12, 0, 0);

  Interaction::Init();
  EXPECT_TRUE(engine::Log::Contains("first-run moment cannot be read"));
  EXPECT_EQ(Prefs::GetString("stat_first_day"), "2024-03-10 12:00:00");
  EXPECT_EQ(Interaction::DayNumFromStart(), 0);
  EXPECT_EQ(Interaction::GameSession(), 1);

  const float left = Interaction::GetTimer("ads_timer");
  EXPECT_LE(left, 0.0f);
  EXPECT_GT(left, -1.0f);
  EXPECT_TRUE(engine::Log::Contains("\"ads_timer\" holds an unreadable moment"));
}

TEST(StatisticsTextForm, OnlyTheFixedFormReadsBack) {
  struct Case {
    const char* text;
    bool readable;
  };
  // Several refused rows miss the form by one detail: 29 February in a common year, hour 24, month
  // 13, a missing zero, a trailing space, a T as separator.
  const Case cases[] = {
      {"2024-03-10 23:00:00", true},
      {"2024-02-29 00:00:59", true},
      {"1999-12-31 23:59:59", true},
      {"2023-02-29 10:00:00", false},
      {"2024-03-10 24:00:00", false},
      {"2024-13-01 10:00:00", false},
      {"2024-3-10 10:00:00", false},
      {"2024-03-10 10:00:00 ", false},
      {"2024-03-10T10:00:00", false},
      {"3/10/2024 11:00:00 PM", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = Interaction::ParseDateTime(c.text);
    ASSERT_EQ(parsed.has_value(), c.readable);
    if (parsed) {
      EXPECT_EQ(Interaction::FormatDateTime(*parsed), c.text);
    }
  }
}

}  // namespace
