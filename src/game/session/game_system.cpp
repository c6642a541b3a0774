#include "game/session/game_system.h"

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/session/save_data.h"

VARNOK_COMPONENT(GameSystem, engine::Behaviour) {}

VARNOK_STATICS_FROM_LIST(GameSystem, VARNOK_GAME_SYSTEM_STATICS)

void GameSystem::OnHideGame(bool isGameShown) { engine::Time::timeScale = isGameShown ? 1.0f : 0.0f; }

void GameSystem::OnCreate() {
  // The statics outlive the previous level; clear what would otherwise leak into this one.
  LevelFinishedGS = 0;
  FinishCrossedGS = 0;
  CarUnderWater = false;
  CarStranded = false;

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
