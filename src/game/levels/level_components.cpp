#include "game/levels/level_components.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/levels/level_catalogue.h"
#include "game/levels/level_operations.h"
#include "game/records/run_recorder.h"
#include "game/session/game_system.h"
#include "game/session/level_request.h"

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
  std::optional<LevelRequest> request;
  for (const auto& group : catalogue->Groups)
    for (const auto& entry : group.SceneObject_)
      if (entry.NameScene == LevelName) request = LevelRequest{entry.SceneLoadString, LevelName};
  if (!request) {
    engine::Log::Write("LevelManager_LoadLevelOnStart: no catalogue level is named \"" + LevelName + "\"");
    return;
  }
  request->Mirror();
  if (!object().world().LoadScene(catalogue->LoadingScenestring, request->ToJson()))
    engine::Log::Write("LevelManager_LoadLevelOnStart: cannot load the loading scene \"" +
                       catalogue->LoadingScenestring + "\"");
}
