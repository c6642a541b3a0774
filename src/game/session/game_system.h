#pragma once
// The blackboard of a level attempt: every in-level component talks to the others through these
// class-level fields. The component itself sits once in every level scene and only resets the
// flags that must not leak from the previous level.
#include <array>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/static_fields.h"

// Every class-level field once: type, name (the name code, scenes and the automation use) and the
// value the process starts with. The declarations, the registration and the reset for tests are
// all made from this list, so a field added here is registered and reset with no second edit.
// `LigtingOn` is written by the day-and-night cycle; `CarStranded` by the truck's recovery watch,
// once a truck that could not go on was left without a reset; the rest are described where they
// are used.
// The trucks' tables are indexed by truck number (1 to 7; entry 0 is never a chosen truck).
#define VARNOK_GAME_SYSTEM_STATICS(F, K)                \
  F(float, TouchSteerGS, 0)                             \
  F(float, TouchThrottleGS, 0)                          \
  F(float, TouchBrakeGS, 0)                             \
  F(int, CamNumGS, 0)                                   \
  F(int, LevelFinishedGS, 0)                            \
  F(bool, CarUnderWater, false)                         \
  F(bool, CarStranded, false)                           \
  F(int, FinishCrossedGS, 0)                            \
  F(int, YouHaveStarsGS, 0)                             \
  F(int, NewCarUnlocked, 0)                             \
  F(float, Timer, 0)                                    \
  F(float, playTime, 0)                                 \
  F(int, TimerTextGS, 0)                                \
  F(float, trigerCountPercentageGS, 0)                  \
  F(bool, GearUp, false)                                \
  F(bool, GearDown, false)                              \
  F(int, ControlType, 0)                                \
  F(int, AutoTransmission, 0)                           \
  F(int, AutoRevers, 0)                                 \
  F(float, Sensitivity, 0)                              \
  F(float, rpmrate, 0)                                  \
  F(bool, CarLightOn, false)                            \
  F(float, m_continueAddTime, 120)                      \
  F(bool, IsCarStoped, false)                           \
  F(bool, IsGameOver, false)                            \
  F(bool, IsLevelRestarted, false)                      \
  F(int, ContinueCount, 0)                              \
  F(bool, LigtingOn, false)                             \
  F(GameSystem::TruckTable, carPrice, kInitialCarPrice) \
  F(GameSystem::TruckTable, carProfit, kInitialCarProfit)

class GameSystem : public engine::Behaviour {
 public:
  using TruckTable = std::array<int, 8>;
  static constexpr TruckTable kInitialCarPrice{0, 0, 750, 1000, 1500, 2000, 2500, 3000};
  static constexpr TruckTable kInitialCarProfit{0, 100, 125, 150, 175, 200, 250, 500};

  VARNOK_STATIC_FIELDS(VARNOK_GAME_SYSTEM_STATICS)
  VARNOK_STATICS_MEMBERS();

  static constexpr const char* carUnlockedString = "CarUnlocked_";
  // The name the level's truck object goes by, whichever truck it is.
  static constexpr const char* kTruckName = "Truck";

  static float TrigerCountPercentageGS() { return trigerCountPercentageGS; }
  static void SetTrigerCountPercentageGS(float v) { trigerCountPercentageGS = v; }

  // Time scale 1 when shown, 0 when hidden. Nothing registers it for the platform's hide and show
  // notices, so the game does not pause through it.
  static void OnHideGame(bool isGameShown);

  void OnCreate() override;
};
