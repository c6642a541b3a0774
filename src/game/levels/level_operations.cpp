#include "game/levels/level_operations.h"

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/levels/level_catalogue.h"
#include "game/records/run_recorder.h"
#include "game/session/level_session.h"
#include "game/session/save_data.h"

using Catalogue = LevelManager_LevelsGroups;
using GS = LevelManager_GS;

VARNOK_COMPONENT(LevelManager_Functions, engine::Behaviour) {
  // Buttons bind the static operations under their handler names.
  t.Handler("LoadLevel_NonStatic", &LevelManager_Functions::LoadLevel)
      .Handler("LoadNextLevel_NonStatic", &LevelManager_Functions::LoadNextLevel)
      .Handler("SetStars_NonStatic", &LevelManager_Functions::SetStars)
      .Handler("UnlockNextLevel_NonStatic", &LevelManager_Functions::UnlockNextLevel)
      .Handler("UnlockAllLevels_NonStatic", &LevelManager_Functions::UnlockAllLevels)
      .Handler("UnlockGroupLevels_NonStatic", &LevelManager_Functions::UnlockGroupLevels)
      .Handler("ExitGame_NonStatic", &LevelManager_Functions::ExitGame);
}

VARNOK_STATICS_FROM_LIST(LevelManager_Functions, VARNOK_LEVEL_MANAGER_FUNCTIONS_STATICS)

namespace {

// The scene now loaded; empty when there is no world.
std::string LoadedSceneName() {
  engine::World* world = engine::World::Current();
  return world && world->activeScene() ? world->activeScene()->name() : std::string();
}

// Refreshes the catalogue reference every look-up goes through; nullptr when there is none.
Catalogue* RefreshCatalogue() {
  LevelManager_Functions::_LevelManager_LevelsGroups = LevelManager_Functions::LevelManager_LevelsGroupsFind();
  return LevelManager_Functions::_LevelManager_LevelsGroups;
}

// The entry whose scene is the one now loaded, with its group and index; found false when the
// loaded scene is no level of the catalogue.
struct LoadedEntry {
  const Catalogue::GroupsClass* group = nullptr;
  size_t index = 0;
  explicit operator bool() const { return group != nullptr; }
};
LoadedEntry FindLoadedEntry(const Catalogue& catalogue) {
  const std::string scene = LoadedSceneName();
  for (const auto& group : catalogue.Groups)
    for (size_t i = 0; i < group.SceneObject_.size(); ++i)
      if (group.SceneObject_[i].SceneLoadString == scene) return {&group, i};
  return {};
}

// Unlocking makes a level's key present; the value under it is the grade of its last finish, so
// an unlock never writes over a grade the player has earned.
void Unlock(const std::string& key) {
  if (!engine::Prefs::HasKey(key)) engine::Prefs::SetInt(key, 0);
}

}  // namespace

void LevelManager_Functions::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

std::string LevelManager_Functions::ProgressKey(std::string_view groupName, int levelNum) {
  return std::string(SaveKeys::kUnlockedPrefix) + std::string(groupName) + std::to_string(levelNum);
}

LevelManager_Functions* LevelManager_Functions::Instance() {
  if (_instance && !_instance->destroyed()) return _instance;
  engine::World* world = engine::World::Current();
  if (!world) return nullptr;
  _instance = world->FindObjectOfType<LevelManager_Functions>();
  if (_instance) return _instance;
  engine::Object* host = world->CreateObject("LevelManager_Functions");
  world->DontDestroyOnLoad(*host);
  _instance = host->AddComponent<LevelManager_Functions>();
  return _instance;
}

Catalogue* LevelManager_Functions::LevelManager_LevelsGroupsFind() {
  engine::World* world = engine::World::Current();
  if (!world) return nullptr;
  if (Catalogue* found = world->FindObjectOfType<Catalogue>()) return found;
  return Catalogue::CreateFromResource();
}

std::string LevelManager_Functions::SceneNameFind(std::string_view LevelToLoad) {
  std::string name(LevelToLoad);
  if (!RefreshCatalogue()) return name;
  // One pass in catalogue order; a match carries on with the scene name it gave, so an entry
  // may name another entry further down.
  for (const auto& group : _LevelManager_LevelsGroups->Groups)
    for (const auto& entry : group.SceneObject_)
      if (entry.NameScene == name) name = entry.SceneLoadString;
  return name;
}

std::string LevelManager_Functions::GroupNumFind(std::string_view GroupNumToLoad) {
  std::string result(GroupNumToLoad);
  if (!RefreshCatalogue()) return result;
  const auto& groups = _LevelManager_LevelsGroups->Groups;
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i].GroupName == GroupNumToLoad) result = std::to_string(i);  // the last of that name, as lookups do
  return result;
}

void LevelManager_Functions::LoadLevel(std::string_view LevelToLoad) { Send(RequestFor(LevelToLoad)); }

LevelRequest LevelManager_Functions::RequestFor(std::string_view LevelToLoad) {
  return LevelRequest{SceneNameFind(LevelToLoad), std::string(LevelToLoad)};
}

void LevelManager_Functions::Send(const LevelRequest& request) {
  request.Mirror();
  RunRecorder::LoadRequested(request.level);
  engine::World* world = engine::World::Current();
  if (!world || !RefreshCatalogue()) {
    engine::Log::Write("LoadLevel " + request.level + ": no level catalogue, so no loading scene to go through");
    return;
  }
  // The loading scene takes over and loads what the request names in the background.
  if (!world->LoadScene(_LevelManager_LevelsGroups->LoadingScenestring, request.ToJson()))
    engine::Log::Write("LoadLevel " + request.level + ": cannot load the loading scene \"" +
                       _LevelManager_LevelsGroups->LoadingScenestring + "\"");
}

void LevelManager_Functions::LoadNextLevel() { LoadNextByLevelNum(); }

void LevelManager_Functions::LoadNextByLevelNum() {
  if (!RefreshCatalogue()) return;
  const Catalogue::Object_* entry =
      _LevelManager_LevelsGroups->GetObjectFromGroup(GS::LevelManager_GroupName, GS::LevelManager_LevelNum + 1);
  if (!entry) {
    // The last level of a group: groups are not chained, so there is nothing to go on to.
    engine::Log::Write("load: no level after " + GS::LevelManager_GroupName +
                       std::to_string(GS::LevelManager_LevelNum));
    return;
  }
  const std::string nameScene = entry->NameScene;
  GS::LevelManager_Argument = entry->Argument;
  GS::LevelManager_LevelNum += 1;
  engine::Log::Write("load " + nameScene);
  LoadLevel(nameScene);
}

void LevelManager_Functions::LoadNextByName() {
  if (!RefreshCatalogue()) return;
  const LoadedEntry loaded = FindLoadedEntry(*_LevelManager_LevelsGroups);
  if (!loaded) return;
  const auto& levels = loaded.group->SceneObject_;
  if (loaded.index + 1 >= levels.size()) {
    engine::Log::Write("load: no level after the scene " + LoadedSceneName() + " in group " + loaded.group->GroupName);
    return;
  }
  const std::string next = levels[loaded.index + 1].SceneLoadString;
  GS::LevelManager_LevelNum = static_cast<int>(loaded.index) + 2;
  LoadLevel(next);
}

bool LevelManager_Functions::IsNextLevel(bool _IsNextLevel) {
  if (_IsNextLevel) return true;
  return RefreshCatalogue() && FindLoadedEntry(*_LevelManager_LevelsGroups);
}

void LevelManager_Functions::SetStars(int Stars) {
  // A direct write: it reaches the disk with the store's next save, at the latest when the
  // player leaves the finish menu for another scene.
  engine::Prefs::SetInt(ProgressKey(GS::LevelManager_GroupName, GS::LevelManager_LevelNum), Stars);
}

void LevelManager_Functions::UnlockNextLevel() { UnlockNextLevelByNum(); }

void LevelManager_Functions::UnlockNextLevelByNum() {
  Unlock(ProgressKey(GS::LevelManager_GroupName, GS::LevelManager_LevelNum + 1));
}

void LevelManager_Functions::UnlockNextLevelByName() {
  if (!RefreshCatalogue()) return;
  if (const LoadedEntry loaded = FindLoadedEntry(*_LevelManager_LevelsGroups))
    Unlock(ProgressKey(loaded.group->GroupName, static_cast<int>(loaded.index) + 2));
}

void LevelManager_Functions::UnlockLevel(std::string_view LevelName, int LevelNum) {
  if (!RefreshCatalogue()) return;
  for (const auto& group : _LevelManager_LevelsGroups->Groups)
    if (group.GroupName == LevelName && LevelNum <= static_cast<int>(group.SceneObject_.size()))
      Unlock(ProgressKey(group.GroupName, LevelNum));
}

void LevelManager_Functions::UnlockAllLevels() {
  if (!RefreshCatalogue()) return;
  for (const auto& group : _LevelManager_LevelsGroups->Groups)
    for (const auto& entry : group.SceneObject_) Unlock(std::string(SaveKeys::kUnlockedPrefix) + entry.NameScene);
}

void LevelManager_Functions::UnlockGroupLevels(std::string_view GroupName) {
  if (!RefreshCatalogue()) return;
  for (const auto& group : _LevelManager_LevelsGroups->Groups) {
    if (group.GroupName != GroupName) continue;
    // Every level but the last: that one still opens by finishing the one before it.
    for (size_t i = 0; i + 1 < group.SceneObject_.size(); ++i)
      Unlock(std::string(SaveKeys::kUnlockedPrefix) + group.SceneObject_[i].NameScene);
  }
}

void LevelManager_Functions::ExitGame() { engine::Application::Quit(); }
