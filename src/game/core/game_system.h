#pragma once
// The blackboard of a level attempt: every in-level component talks to the others through these
// class-level fields. The component itself sits once in every level scene and only resets the
// flags that must not leak from the previous level.
#include <array>
#include <string>

#include "engine/core/behaviour.h"

class GameSystem : public engine::Behaviour {
 public:
  static inline float TouchSteerGS = 0;
  static inline float TouchThrottleGS = 0;
  static inline float TouchBrakeGS = 0;
  static inline int CamNumGS = 0;
  static inline int LevelFinishedGS = 0;
  static inline bool CarUnderWater = false;
  static inline int FinishCrossedGS = 0;
  static inline int YouHaveStarsGS = 0;
  static inline int NewCarUnlocked = 0;
  static inline float Timer = 0;
  static inline float playTime = 0;
  static inline int TimerTextGS = 0;
  static inline float trigerCountPercentageGS = 0;
  static inline bool GearUp = false;
  static inline bool GearDown = false;
  static inline int ControlType = 0;
  static inline int AutoTransmission = 0;
  static inline int AutoRevers = 0;
  static inline float Sensitivity = 0;
  static inline float rpmrate = 0;
  static inline bool CarLightOn = false;
  static inline float m_continueAddTime = 120;
  static inline bool IsCarStoped = false;
  static inline bool IsGameOver = false;
  static inline bool IsLevelRestarted = false;
  static inline int ContinueCount = 0;

  // Declared by the original class; nothing reads them.
  static inline int LevelFailedGS = 0;
  static inline bool ActiveControl = false;
  static inline bool LigtingOn = false;
  static inline int autoads = 0;
  static inline bool IsGameStarted = false;
  static inline std::string gios;
  static inline std::string gandr;
  static inline float hash = 0;
  // The ad service's game identifiers; per-build values come from the build settings.
  static inline std::string AndriodGameID;
  static inline std::string IOSGameID;

  static constexpr const char* carUnlockedString = "CarUnlocked_";
  static constexpr std::array<int, 8> kInitialCarPrice{0, 0, 750, 1000, 1500, 2000, 2500, 3000};
  static constexpr std::array<int, 8> kInitialCarProfit{0, 100, 125, 150, 175, 200, 250, 500};
  static inline std::array<int, 8> carPrice = kInitialCarPrice;
  static inline std::array<int, 8> carProfit = kInitialCarProfit;

  static float TrigerCountPercentageGS() { return trigerCountPercentageGS; }
  static void SetTrigerCountPercentageGS(float v) { trigerCountPercentageGS = v; }

  // Time scale 1 when shown, 0 when hidden. Nothing registers it (see the class's notes).
  static void OnHideGame(bool isGameShown);

  // Back to the class initialiser's values; tests only.
  static void ResetStatics();

  void OnCreate() override;
};
