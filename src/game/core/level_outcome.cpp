#include "game/core/level_outcome.h"

#include "engine/physics/collider.h"
#include "game/core/game_system.h"

VARNOK_COMPONENT(OnFinishTriggerEnter, engine::Behaviour) {
  t.Field("m_forceFinish", &OnFinishTriggerEnter::m_forceFinish).Handler("FinishMenuDue", &OnFinishTriggerEnter::FinishMenuDue);
}

VARNOK_COMPONENT(CarUnderWaterCheck, engine::Behaviour) {}

// No filter on what enters: a cargo piece thrown over the line reaches the finish as well.
void OnFinishTriggerEnter::OnTriggerEnter(engine::Collider&) {
  if (GameSystem::FinishCrossedGS == 1) return;
  GameSystem::FinishCrossedGS = 1;
  Invoke("FinishMenuDue", kMenuDelay);
}

void OnFinishTriggerEnter::OnTick() {
  if (m_forceFinish) GameSystem::LevelFinishedGS = 1;
}

void OnFinishTriggerEnter::FinishMenuDue() { GameSystem::LevelFinishedGS = 1; }

// Never set back during the level: the water ends the attempt (see GameCanvasController).
void CarUnderWaterCheck::OnTriggerEnter(engine::Collider& other) {
  if (other.object().CompareTag(kWaterTag)) GameSystem::CarUnderWater = true;
}
