#pragma once
// Which level is being played, and the level menu's page state: class-level fields that live for
// the whole process, read by the level scenes, the menu and the analytics.
#include <string>

#include "engine/core/static_fields.h"

// LevelManager_Page to LevelManager_SelectedButton: the level menu's page state.
// LevelManager_LevelNameToLoad: the scene of the last level request (LevelRequest::Mirror), the
// level name the analytics report; the loading scene loads from its own request, never from this.
// LevelManager_LevelNum: number of the current level in its group, from 1.
#define VARNOK_LEVEL_MANAGER_GS_STATICS(F, K)  \
  F(int, LevelManager_Page, 0)                 \
  F(int, LevelManager_MaxPages, 0)             \
  F(int, LevelManager_SpeedPageSpeed, 0)       \
  F(bool, LevelManager_OverMoveBool, false)    \
  F(int, LevelManager_SelectedButton, 0)       \
  F(std::string, LevelManager_LevelNameToLoad) \
  F(int, LevelManager_LevelNum, 0)             \
  F(std::string, LevelManager_GroupName)       \
  F(std::string, LevelManager_Argument)

class LevelManager_GS {
 public:
  VARNOK_STATIC_FIELDS(VARNOK_LEVEL_MANAGER_GS_STATICS)
  VARNOK_STATICS_MEMBERS();
};
