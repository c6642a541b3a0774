#pragma once
// The level catalogue's operations: find the catalogue, map level names to scenes, load a level
// (through the loading scene) or the next one, and keep the progress record of unlocked levels
// and their stars in the preference store. All static; buttons reach them as the handlers
// named with the suffix _NonStatic.
#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/static_fields.h"
#include "game/session/level_request.h"

class LevelManager_LevelsGroups;

// _LevelManager_LevelsGroups: the catalogue last found, refreshed by the operations that read the
// catalogue. _instance: the component the instance operations run on.
#define VARNOK_LEVEL_MANAGER_FUNCTIONS_PUBLIC(F, K) K(engine::Ref<LevelManager_LevelsGroups>, _LevelManager_LevelsGroups, nullptr)
#define VARNOK_LEVEL_MANAGER_FUNCTIONS_PRIVATE(F, K) K(engine::Ref<LevelManager_Functions>, _instance, nullptr)
#define VARNOK_LEVEL_MANAGER_FUNCTIONS_STATICS(F, K) \
  VARNOK_LEVEL_MANAGER_FUNCTIONS_PUBLIC(F, K) VARNOK_LEVEL_MANAGER_FUNCTIONS_PRIVATE(F, K)

class LevelManager_Functions : public engine::Behaviour {
 public:
  VARNOK_STATIC_FIELDS(VARNOK_LEVEL_MANAGER_FUNCTIONS_PUBLIC)

  // A component to call the instance operations on, made (and kept across loads) on first use.
  static LevelManager_Functions* Instance();

  // The catalogue present in the loaded scenes, or a new one made from the resource.
  static LevelManager_LevelsGroups* LevelManager_LevelsGroupsFind();
  // The scene to load for a catalogue name; the name itself when no level has it.
  static std::string SceneNameFind(std::string_view LevelToLoad);
  // Index of the group of that name, as decimal text; the name unchanged when no group has it.
  static std::string GroupNumFind(std::string_view GroupNumToLoad);

  static void LoadLevel(std::string_view LevelToLoad);
  // The request for a catalogue name (or a scene name): the scene it maps to, and the name.
  static LevelRequest RequestFor(std::string_view LevelToLoad);
  // Sends the request through the loading scene, which takes it with the load.
  static void Send(const LevelRequest& request);
  static void LoadNextLevel();
  static void LoadNextByLevelNum();
  static void LoadNextByName();
  static bool IsNextLevel(bool _IsNextLevel);

  static void SetStars(int Stars);
  static void UnlockNextLevel();
  static void UnlockNextLevelByNum();
  static void UnlockNextLevelByName();
  static void UnlockLevel(std::string_view LevelName, int LevelNum);
  static void UnlockAllLevels();
  static void UnlockGroupLevels(std::string_view GroupName);
  static void ExitGame();

  // "Unlocked_" + group name + level number: present = unlocked, value = stars of the last finish.
  static std::string ProgressKey(std::string_view groupName, int levelNum);

  void OnDestroy() override;
  VARNOK_STATICS_MEMBERS();

 private:
  VARNOK_STATIC_FIELDS(VARNOK_LEVEL_MANAGER_FUNCTIONS_PRIVATE)
};
