/*
 * Restores the session's class-level fields to their starting values and registers them, with that
 * reset, under their names for the engine's reflection.
 */
#include "game/levels/level_session.h"

#include "engine/core/reflection.h"

// Touches memory only: unlocks and stars sit in the preference store and outlive a reset. The
// values repeat the header's initialisers, so a new field needs its line in both places, or an old
// session's value would survive.
void LevelManager_GS::ResetStatics() {
  LevelManager_Page = 0;
  LevelManager_MaxPages = 0;
  LevelManager_SpeedPageSpeed = 0;
  LevelManager_OverMoveBool = false;
  LevelManager_SelectedButton = 0;
  LevelManager_LevelNameToLoad.clear();
  LevelManager_LevelNum = 0;
  LevelManager_GroupName.clear();
  LevelManager_Argument.clear();
}

VARNOK_STATICS(LevelManager_GS) {
  s.Field("LevelManager_Page", &LevelManager_GS::LevelManager_Page)
      .Field("LevelManager_MaxPages", &LevelManager_GS::LevelManager_MaxPages)
      .Field("LevelManager_SpeedPageSpeed", &LevelManager_GS::LevelManager_SpeedPageSpeed)
      .Field("LevelManager_OverMoveBool", &LevelManager_GS::LevelManager_OverMoveBool)
      .Field("LevelManager_SelectedButton", &LevelManager_GS::LevelManager_SelectedButton)
      .Field("LevelManager_LevelNameToLoad", &LevelManager_GS::LevelManager_LevelNameToLoad)
      .Field("LevelManager_LevelNum", &LevelManager_GS::LevelManager_LevelNum)
      .Field("LevelManager_GroupName", &LevelManager_GS::LevelManager_GroupName)
      .Field("LevelManager_Argument", &LevelManager_GS::LevelManager_Argument);
  s.Reset(&LevelManager_GS::ResetStatics);
}
