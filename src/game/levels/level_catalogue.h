#pragma once
// The level catalogue: named groups of levels, each level naming the scene to load and the
// argument its scene reads. It is made once from the resource "LevelManager_LevelsGroups" and
// kept across scene loads; a second copy removes itself.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"

class LevelManager_LevelsGroups : public engine::Behaviour {
 public:
  static constexpr std::string_view kResourceName = "LevelManager_LevelsGroups";

  // One level. By convention a group named X holds the levels X1, X2, ...; the menu buttons and
  // the progress keys use that name.
  struct Object_ {
    std::string NameScene = "newScene";
    std::string Scene;  // editor-only reference to the scene asset
    std::string SceneLoadString;
    std::string Argument;
    bool UnLocked = false;
  };
  struct GroupsClass {
    std::string GroupName;
    std::vector<Object_> SceneObject_;  // level number n is entry n - 1
  };

  std::string LoadingScene;  // editor-only reference to the loading scene
  std::string LoadingScenestring;
  std::vector<GroupsClass> Groups;

  LevelManager_LevelsGroups() { Groups.reserve(1); }

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  // Marks the catalogue to survive scene loads, or removes this copy when another is already there.
  void DontDestroy();
  // Level levelNum (from 1) of the last group named groupName; nullptr when there is none.
  const Object_* GetObjectFromGroup(std::string_view groupName, int levelNum) const;
  void AddNew();
  void Remove(int index);

  // A new catalogue object made from the resource and kept across loads. Returns its component
  // even when that copy is a duplicate on its way out (it can still be read this frame); nullptr,
  // with a log line, when the resource is missing or broken.
  static LevelManager_LevelsGroups* CreateFromResource();

 private:
  bool RemoveIfDuplicate();
  bool created_ = false;  // has been through OnCreate and is the catalogue in use
};
