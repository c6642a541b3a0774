#pragma once
// The blackboard of a level attempt: every in-level component talks to the others through these
// class-level fields. The component itself sits once in every level scene and only resets the
// flags that must not leak from the previous level.
#include <array>
#include <string>

#include "engine/core/behaviour.h"

// Every class-level field once: type, name (the name code, scenes and the automation use) and the
// value the process starts with. The declarations, the registration and the reset for tests are
// all made from this list, so a field added here is registered and reset with no second edit.
// `LigtingOn` is written by the day-and-night cycle; `CarStranded` by the truck's recovery watch,
// once a truck that could not go on was left without a reset; the rest are described where they
// are used.
#define VARNOK_GAME_SYSTEM_FIELDS(X)   \
  X(float, TouchSteerGS, 0)            \
  X(float, TouchThrottleGS, 0)         \
  X(float, TouchBrakeGS, 0)            \
  X(int, CamNumGS, 0)                  \
  X(int, LevelFinishedGS, 0)           \
  X(bool, CarUnderWater, false)        \
  X(bool, CarStranded, false)          \
  X(int, FinishCrossedGS, 0)           \
  X(int, YouHaveStarsGS, 0)            \
  X(int, NewCarUnlocked, 0)            \
  X(float, Timer, 0)                   \
  X(float, playTime, 0)                \
  X(int, TimerTextGS, 0)               \
  X(float, trigerCountPercentageGS, 0) \
  X(bool, GearUp, false)               \
  X(bool, GearDown, false)             \
  X(int, ControlType, 0)               \
  X(int, AutoTransmission, 0)          \
  X(int, AutoRevers, 0)                \
  X(float, Sensitivity, 0)             \
  X(float, rpmrate, 0)                 \
  X(bool, CarLightOn, false)           \
  X(float, m_continueAddTime, 120)     \
  X(bool, IsCarStoped, false)          \
  X(bool, IsGameOver, false)           \
  X(bool, IsLevelRestarted, false)     \
  X(int, ContinueCount, 0)             \
  X(bool, LigtingOn, false)

// The trucks' tables, indexed by truck number (1 to 7; entry 0 is never a chosen truck).
#define VARNOK_GAME_SYSTEM_TABLES(X)                    \
  X(GameSystem::TruckTable, carPrice, kInitialCarPrice) \
  X(GameSystem::TruckTable, carProfit, kInitialCarProfit)

class GameSystem : public engine::Behaviour {
 public:
  using TruckTable = std::array<int, 8>;
  static constexpr TruckTable kInitialCarPrice{0, 0, 750, 1000, 1500, 2000, 2500, 3000};
  static constexpr TruckTable kInitialCarProfit{0, 100, 125, 150, 175, 200, 250, 500};

#define VARNOK_DECLARE_STATIC(type, name, initial) static inline type name = initial;
  VARNOK_GAME_SYSTEM_FIELDS(VARNOK_DECLARE_STATIC)
  VARNOK_GAME_SYSTEM_TABLES(VARNOK_DECLARE_STATIC)
#undef VARNOK_DECLARE_STATIC

  static constexpr const char* carUnlockedString = "CarUnlocked_";

  static float TrigerCountPercentageGS() { return trigerCountPercentageGS; }
  static void SetTrigerCountPercentageGS(float v) { trigerCountPercentageGS = v; }

  // Time scale 1 when shown, 0 when hidden. Nothing registers it for the platform's hide and show
  // notices, so the game does not pause through it.
  static void OnHideGame(bool isGameShown);

  // Back to the values the process starts with; tests only.
  static void ResetStatics();

  void OnCreate() override;
};
