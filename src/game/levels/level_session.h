#pragma once
// Which level is being played, and the level menu's page state: class-level fields that live for
// the whole process, read by the loading scene, the level scenes, the menu and the analytics.
#include <string>

class LevelManager_GS {
 public:
  // Page state of the level menu.
  static inline int LevelManager_Page = 0;
  static inline int LevelManager_MaxPages = 0;
  static inline int LevelManager_SpeedPageSpeed = 0;
  static inline bool LevelManager_OverMoveBool = false;
  static inline int LevelManager_SelectedButton = 0;

  // The scene the loading scene must load; also the level name the analytics report.
  static inline std::string LevelManager_LevelNameToLoad;
  // Number of the current level in its group, from 1.
  static inline int LevelManager_LevelNum = 0;
  static inline std::string LevelManager_GroupName;
  static inline std::string LevelManager_Argument;

  static void ResetStatics();
};
