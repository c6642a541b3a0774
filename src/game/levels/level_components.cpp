#include "game/levels/level_components.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/core/game_system.h"
#include "game/levels/level_catalogue.h"
#include "game/levels/level_operations.h"
#include "game/levels/level_session.h"
#include "game/records/run_recorder.h"

VARNOK_COMPONENT(LevelManager_SetStarsOnEnable, engine::Behaviour) {}

VARNOK_COMPONENT(LevelManager_LoadLevelOnStart, engine::Behaviour) {
  t.Field("LevelName", &LevelManager_LoadLevelOnStart::LevelName);
}

void LevelManager_SetStarsOnEnable::OnStart() {
  // The grade of this moment: a replay stores its own grade, also a lower one.
  LevelManager_Functions::SetStars(GameSystem::YouHaveStarsGS);
  if (GameSystem::YouHaveStarsGS > 0) LevelManager_Functions::UnlockNextLevelByNum();
  RunRecorder::Finished();
}

void LevelManager_LoadLevelOnStart::OnStart() {
  // A fresh copy from the resource: if a catalogue is kept already, the copy removes itself at
  // the end of this frame, but its entries are the same and can be read until then.
  LevelManager_LevelsGroups* catalogue = LevelManager_LevelsGroups::CreateFromResource();
  if (!catalogue) {
    engine::Log::Write("LevelManager_LoadLevelOnStart: no level catalogue to find " + LevelName + " in");
    return;
  }
  bool found = false;
  for (const auto& group : catalogue->Groups)
    for (const auto& entry : group.SceneObject_)
      if (entry.NameScene == LevelName) {
        LevelManager_GS::LevelManager_LevelNameToLoad = entry.SceneLoadString;
        found = true;
      }
  if (!found) {
    engine::Log::Write("LevelManager_LoadLevelOnStart: no catalogue level is named \"" + LevelName + "\"");
    return;
  }
  if (!object().world().LoadScene(catalogue->LoadingScenestring))
    engine::Log::Write("LevelManager_LoadLevelOnStart: cannot load the loading scene \"" +
                       catalogue->LoadingScenestring + "\"");
}
