#include "game/core/game_system.h"

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/services/save_data.h"

VARNOK_COMPONENT(GameSystem, engine::Behaviour) {}

VARNOK_STATICS(GameSystem) {
#define VARNOK_REGISTER_STATIC(type, name, initial) s.Field(#name, &GameSystem::name);
  VARNOK_GAME_SYSTEM_FIELDS(VARNOK_REGISTER_STATIC)
  VARNOK_GAME_SYSTEM_TABLES(VARNOK_REGISTER_STATIC)
#undef VARNOK_REGISTER_STATIC
  s.Reset(&GameSystem::ResetStatics);
}

void GameSystem::OnHideGame(bool isGameShown) { engine::Time::timeScale = isGameShown ? 1.0f : 0.0f; }

void GameSystem::ResetStatics() {
#define VARNOK_RESET_STATIC(type, name, initial) name = initial;
  VARNOK_GAME_SYSTEM_FIELDS(VARNOK_RESET_STATIC)
  VARNOK_GAME_SYSTEM_TABLES(VARNOK_RESET_STATIC)
#undef VARNOK_RESET_STATIC
}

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
