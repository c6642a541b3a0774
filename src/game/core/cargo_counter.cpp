#include "game/core/cargo_counter.h"

#include <algorithm>

#include <climits>
#include <string>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "game/session/game_system.h"

VARNOK_COMPONENT(TrigerCounter, engine::Behaviour) { t.Field("TrigerCount", &TrigerCounter::TrigerCount); }

VARNOK_COMPONENT(Timer_and_Cargo_Counter, engine::Behaviour) {
  t.Field("TrigerCounter", &Timer_and_Cargo_Counter::TrigerCounter)
      .Field("TrigersOnStart", &Timer_and_Cargo_Counter::TrigersOnStart)
      .Field("TrigerArraySumm", &Timer_and_Cargo_Counter::TrigerArraySumm)
      .Field("Timer", &Timer_and_Cargo_Counter::Timer)
      .Field("playTime", &Timer_and_Cargo_Counter::playTime)
      .Field("startTime", &Timer_and_Cargo_Counter::startTime);
}

// Each collider counts by itself, so a piece made of two boxes counts twice; the level's
// TrigersOnStart is set to match.
void TrigerCounter::OnTriggerEnter(engine::Collider& other) {
  if (!other.object().CompareTag(kCargoTag)) return;
  TrigerCount += 1;
  inside_.emplace_back(&other);
}

void TrigerCounter::OnTriggerLeave(engine::Collider& other) {
  if (!other.object().CompareTag(kCargoTag)) return;
  TrigerCount -= 1;
  const auto it = std::find_if(inside_.begin(), inside_.end(), [&](const auto& c) { return c.get() == &other; });
  if (it != inside_.end()) inside_.erase(it);
}

bool TrigerCounter::Holds(const engine::Collider& collider) const {
  return std::any_of(inside_.begin(), inside_.end(), [&](const auto& c) { return c.get() == &collider; });
}

int Timer_and_Cargo_Counter::StarsFor(float percentage) {
  // Written as "below the threshold" so that an undefined percentage (a level without
  // TrigersOnStart) falls through to three stars rather than none.
  if (percentage < PercentageToWin1) return 0;
  if (percentage < PercentageToWin2) return 1;
  if (percentage < PercentageToWin3) return 2;
  return 3;
}

int Timer_and_Cargo_Counter::DisplaySeconds(float timer) {
  const double rounded = engine::math::RoundHalfEven(timer);
  // A remote level time beyond what an int holds would otherwise turn into garbage on the clock.
  if (!(rounded < static_cast<double>(INT_MAX))) return INT_MAX;
  if (rounded < static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(rounded);
}

void Timer_and_Cargo_Counter::OnStart() {
  playTime = 0;
  startTime = GameSystem::Timer;
  if (!(TrigersOnStart > 0))
    engine::Log::Write("Timer_and_Cargo_Counter on " + object().Path() +
                       ": TrigersOnStart is not above 0, the cargo percentage means nothing in this level");
  for (size_t i = 0; i < TrigerCounter.size(); ++i)
    if (!TrigerCounter[i])
      engine::Log::Write("Timer_and_Cargo_Counter on " + object().Path() + ": counting volume " + std::to_string(i) +
                         " is empty and counts nothing");
}

void Timer_and_Cargo_Counter::OnTick() {
  // Taken over every frame: a continue puts new time on the shared clock.
  Timer = GameSystem::Timer;

  TrigerArraySumm = 0;
  for (const ::TrigerCounter* volume : TrigerCounter)
    if (volume) TrigerArraySumm += volume->TrigerCount;

  if (GameSystem::FinishCrossedGS != 1 && !GameSystem::IsGameOver) {
    Timer -= engine::Time::deltaTime;
    playTime += engine::Time::deltaTime;
  }
  GameSystem::Timer = Timer;
  GameSystem::playTime = playTime;

  float percentage = TrigerArraySumm / TrigersOnStart * 100.0f;
  // The pieces are still dropping into the volumes at first; the load counts as whole meanwhile.
  if (startTime - Timer < kSettleSeconds) percentage = 100;
  GameSystem::trigerCountPercentageGS = percentage;
  GameSystem::YouHaveStarsGS = StarsFor(percentage);

  // Once the time is up the display stays where it was rather than showing 0 or counting below.
  if (Timer > 0) GameSystem::TimerTextGS = DisplaySeconds(Timer);
}
