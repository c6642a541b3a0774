#include "game/core/game_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "game/services/remote_config.h"
#include "game/session/game_system.h"

VARNOK_COMPONENT(GameManager, engine::Behaviour) {}

void GameManager::OnCreate() {
  // A level left paused or muted from the previous scene plays again.
  engine::Time::timeScale = 1;
  engine::AudioListener::volume = 1;
  GameSystem::Timer = RemoteData::GetLevelTime(m_levelTime);
  GameSystem::trigerCountPercentageGS = 100;
}

void GameManager::OnStart() {
  // Once more after every component of the scene was created, in case one of them reset it.
  GameSystem::trigerCountPercentageGS = 100;
}
