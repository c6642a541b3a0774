#include "game/core/game_system.h"

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/services/save_data.h"

VARNOK_COMPONENT(GameSystem, engine::Behaviour) {
}

VARNOK_STATICS(GameSystem) {
  s.Field("TouchSteerGS", &GameSystem::TouchSteerGS)
      .Field("TouchThrottleGS", &GameSystem::TouchThrottleGS)
      .Field("TouchBrakeGS", &GameSystem::TouchBrakeGS)
      .Field("CamNumGS", &GameSystem::CamNumGS)
      .Field("LevelFinishedGS", &GameSystem::LevelFinishedGS)
      .Field("CarUnderWater", &GameSystem::CarUnderWater)
      .Field("FinishCrossedGS", &GameSystem::FinishCrossedGS)
      .Field("YouHaveStarsGS", &GameSystem::YouHaveStarsGS)
      .Field("NewCarUnlocked", &GameSystem::NewCarUnlocked)
      .Field("Timer", &GameSystem::Timer)
      .Field("playTime", &GameSystem::playTime)
      .Field("TimerTextGS", &GameSystem::TimerTextGS)
      .Field("trigerCountPercentageGS", &GameSystem::trigerCountPercentageGS)
      .Field("TrigerCountPercentageGS", &GameSystem::trigerCountPercentageGS)
      .Field("GearUp", &GameSystem::GearUp)
      .Field("GearDown", &GameSystem::GearDown)
      .Field("ControlType", &GameSystem::ControlType)
      .Field("AutoTransmission", &GameSystem::AutoTransmission)
      .Field("AutoRevers", &GameSystem::AutoRevers)
      .Field("Sensitivity", &GameSystem::Sensitivity)
      .Field("rpmrate", &GameSystem::rpmrate)
      .Field("CarLightOn", &GameSystem::CarLightOn)
      .Field("m_continueAddTime", &GameSystem::m_continueAddTime)
      .Field("IsCarStoped", &GameSystem::IsCarStoped)
      .Field("IsGameOver", &GameSystem::IsGameOver)
      .Field("IsLevelRestarted", &GameSystem::IsLevelRestarted)
      .Field("ContinueCount", &GameSystem::ContinueCount)
      .Field("LevelFailedGS", &GameSystem::LevelFailedGS)
      .Field("ActiveControl", &GameSystem::ActiveControl)
      .Field("LigtingOn", &GameSystem::LigtingOn)
      .Field("autoads", &GameSystem::autoads)
      .Field("IsGameStarted", &GameSystem::IsGameStarted)
      .Field("gios", &GameSystem::gios)
      .Field("gandr", &GameSystem::gandr)
      .Field("hash", &GameSystem::hash)
      .Field("AndriodGameID", &GameSystem::AndriodGameID)
      .Field("IOSGameID", &GameSystem::IOSGameID);
  s.Reset(&GameSystem::ResetStatics);
}

void GameSystem::OnHideGame(bool isGameShown) { engine::Time::timeScale = isGameShown ? 1.0f : 0.0f; }

void GameSystem::ResetStatics() {
  TouchSteerGS = 0;
  TouchThrottleGS = 0;
  TouchBrakeGS = 0;
  CamNumGS = 0;
  LevelFinishedGS = 0;
  CarUnderWater = false;
  FinishCrossedGS = 0;
  YouHaveStarsGS = 0;
  NewCarUnlocked = 0;
  Timer = 0;
  playTime = 0;
  TimerTextGS = 0;
  trigerCountPercentageGS = 0;
  GearUp = false;
  GearDown = false;
  ControlType = 0;
  AutoTransmission = 0;
  AutoRevers = 0;
  Sensitivity = 0;
  rpmrate = 0;
  CarLightOn = false;
  m_continueAddTime = 120;
  IsCarStoped = false;
  IsGameOver = false;
  IsLevelRestarted = false;
  ContinueCount = 0;
  LevelFailedGS = 0;
  ActiveControl = false;
  LigtingOn = false;
  autoads = 0;
  IsGameStarted = false;
  gios.clear();
  gandr.clear();
  hash = 0;
  AndriodGameID.clear();
  IOSGameID.clear();
  carPrice = kInitialCarPrice;
  carProfit = kInitialCarProfit;
}

void GameSystem::OnCreate() {
  // The statics outlive the previous level; clear what would otherwise leak into this one.
  LevelFinishedGS = 0;
  FinishCrossedGS = 0;
  CarUnderWater = false;

  engine::Application::targetFrameRate = SaveData::FrameRate();
  engine::Time::timeScale = 1;

  const engine::Scene* scene = object().scene();
  const int buildIndex = scene ? scene->buildIndex() : -1;
  // Not flushed here: the engine persists it with its next save, as nothing reads it back.
  engine::Prefs::SetInt("NextLoadedLevel", buildIndex + 1);

  // Read directly, without the saved value's 0.5 default: absent means no touch steering.
  Sensitivity = SaveDataCore::GetFloat("Sensitivity", 0.0f);

  IsCarStoped = false;
  IsGameOver = false;
}
